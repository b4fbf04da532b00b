// What the statically linked C and C++ runtime leaves behind at FreeLibrary.
// In MinGW's win32 thread model each runtime mutex is a semaphore that is
// never closed; the one of the exception frames' table is made while the DLL
// attaches, so each LoadLibrary and FreeLibrary leaked one handle. The link
// wraps the runtime's CreateSemaphoreW (-Wl,--wrap=_imp__CreateSemaphoreW@16)
// so that its semaphores are known, and the DLL's detach closes them. The
// plug-in's own code makes none.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/win32/win32.h"

namespace {

using CreateSemaphoreFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCWSTR);

constexpr int kMaxKept = 64;
HANDLE g_semaphores[kMaxKept];
volatile LONG g_kept = 0;

}  // namespace

// The import's own pointer, and the one every reference of the DLL now reads.
extern "C" CreateSemaphoreFn g_real_create_semaphore asm("___real__imp__CreateSemaphoreW@16");

static HANDLE WINAPI KeptSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG most, LPCWSTR name) {
  const HANDLE semaphore = g_real_create_semaphore(attributes, initial, most, name);
  const LONG slot = InterlockedIncrement(&g_kept) - 1;
  if (semaphore && slot < kMaxKept) g_semaphores[slot] = semaphore;
  return semaphore;
}

extern "C" CreateSemaphoreFn g_wrapped_create_semaphore asm("___wrap__imp__CreateSemaphoreW@16");
CreateSemaphoreFn g_wrapped_create_semaphore = KeptSemaphore;

// The DLL's entry. As the loader attaches the DLL, before any export can be
// called, it installs the backend, as the other hosts do first. Its detach
// runs before the runtime's own, whose few locks are uncontended then and so
// never wait on a semaphore.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) plat::win32::Install();
  // At process exit (reserved set) the system takes every handle anyway.
  if (reason == DLL_PROCESS_DETACH && !reserved) {
    const LONG kept = g_kept < kMaxKept ? g_kept : kMaxKept;
    for (LONG i = 0; i < kept; ++i) CloseHandle(g_semaphores[i]);
    g_kept = 0;
  }
  return TRUE;
}
