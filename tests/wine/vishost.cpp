// vishost: plays the media player's part for Glimmerax.dll under Wine.
//
//   vishost <dll> normal <outdir> [--bars] [--art] [--screens] [--refuse D,...] [--modes D,...]
//   vishost <dll> fatal <outdir> <expected box text> none|plugin [--refuse D,...] [--modes D,...]
//
// "normal" runs the plug-in twice in one loaded library: header and module
// checks, the about box, Init, window checks, Render at the module's delay with
// sound data, keys posted to the plug-in's window, screenshots, Esc, Quit and
// plugin.ini read back. --bars expects the spectrum bars where the free camera
// sees them (an empty hall); --art expects the hall itself on screen;
// --screens expects F1 to show the help text and F4 the console backdrop.
// "fatal" expects exactly one error box with the given text (\n for a line
// feed), owned by no window or by the plug-in's window, in the first run and
// none in the second.
// "cycles" runs Init, Render with F1 to F8 and Esc, and Quit <count> times in
// one loaded library and checks that handles, GDI and USER objects and
// private bytes do not grow, nothing of the plug-in's is left and Config works
// between runs. "loads" loads the library, runs it for half a second and
// frees it <count> times, then loads and frees it alone as often, and checks
// that private bytes and handles stay flat. "hostgl" draws frames of the
// host's own GL around Render and checks that they land in its context.
// "elsewhere" calls Quit on another thread than Init's, while that thread
// pumps and while it blocks, then runs the plug-in on the main thread.
// "soak" renders random sound for <minutes> (30 by hand) and
// checks that memory stays flat. "threads" runs the plug-in <runs> times in
// each thread mode (below) in one loaded library. An entry that does not return within 20 s is
// reported with the stacks of the host's threads.
// The host records the DLL's window, display-mode and pixel-format calls;
// --refuse makes it refuse display modes of the given depths itself, and
// --modes names the depths the DLL must then ask for, in order.
//
// Prints one "ok - ..." or "not ok - ..." line per check and exits 0 only
// when every check passed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <psapi.h>
#include <GL/gl.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "shell/plugin.h"  // kSoundBytes

// The host's side of the published visualization interface.
struct HostModule {
  const char* description;
  HWND parent_window;
  HINSTANCE library_instance;
  int sample_rate;
  int channel_count;
  int latency_ms;
  int delay_ms;
  int spectrum_channels;
  int waveform_channels;
  unsigned char spectrum_data[2][kSoundBytes];
  unsigned char waveform_data[2][kSoundBytes];
  void (*config)(HostModule*);
  int (*init)(HostModule*);
  int (*render)(HostModule*);
  void (*quit)(HostModule*);
  void* user_data;
};
static_assert(offsetof(HostModule, spectrum_data) == 36);
static_assert(offsetof(HostModule, waveform_data) == 1188);
static_assert(offsetof(HostModule, config) == 2340);
static_assert(offsetof(HostModule, user_data) == 2356);

struct HostHeader {
  int version;
  const char* description;
  HostModule* (*get_module)(int index);
};
static_assert(sizeof(HostHeader) == 12);

using GetHeaderFn = HostHeader* (*)();

static constexpr const char* kClassName = "RiroruZiv";
static constexpr const char* kTitle = "Quorvane - Glimmerax";
static constexpr const char* kErrorCaption = "Plug-In: ERROR";
static constexpr int kWidth = 640;
static constexpr int kHeight = 480;

// ---------------------------------------------------------------- checks

static int g_passed = 0;
static int g_failed = 0;

static bool Check(bool ok, const char* format, ...) __attribute__((format(printf, 2, 3)));
// While set, a check that passes is neither printed nor counted.
static bool g_quiet_checks = false;

static bool Check(bool ok, const char* format, ...) {
  if (ok && g_quiet_checks) return true;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::printf("%s - %s\n", ok ? "ok" : "not ok", text);
  std::fflush(stdout);
  (ok ? g_passed : g_failed)++;
  return ok;
}

static std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

static std::string Unescaped(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (s[0] == '\\' && s[1] == 'n') {
      out += '\n';
      ++s;
    } else {
      out += *s;
    }
  }
  return out;
}

// ---------------------------------------------------------------- message boxes

// A box seen by the watcher thread: its caption and its text.
struct Box {
  std::string caption;
  std::string text;
  HWND owner;
};

static CRITICAL_SECTION g_box_lock;
static std::vector<Box> g_boxes;
static volatile LONG g_watching = 1;

static BOOL CALLBACK FindStaticText(HWND child, LPARAM out) {
  char cls[32] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") != 0) return TRUE;
  char text[2048] = {};
  GetWindowTextA(child, text, sizeof text);
  if (!text[0]) return TRUE;
  *reinterpret_cast<std::string*>(out) = text;
  return FALSE;
}

struct WatchState {
  std::vector<HWND> closing;  // boxes recorded and told to close
};

static BOOL CALLBACK WatchWindow(HWND window, LPARAM state_ptr) {
  auto& state = *reinterpret_cast<WatchState*>(state_ptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  char cls[32] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (std::strcmp(cls, "#32770") != 0) return TRUE;
  if (std::find(state.closing.begin(), state.closing.end(), window) != state.closing.end()) return TRUE;

  Box box;
  box.owner = GetWindow(window, GW_OWNER);
  char caption[256] = {};
  GetWindowTextA(window, caption, sizeof caption);
  box.caption = caption;
  EnumChildWindows(window, FindStaticText, reinterpret_cast<LPARAM>(&box.text));
  EnterCriticalSection(&g_box_lock);
  g_boxes.push_back(box);
  LeaveCriticalSection(&g_box_lock);
  std::printf("# box \"%s\": \"%s\"\n", box.caption.c_str(), Escaped(box.text).c_str());
  std::fflush(stdout);
  state.closing.push_back(window);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return TRUE;
}

// Finds every message box of this process, records it and closes it with OK.
static DWORD WINAPI BoxWatcher(LPVOID) {
  WatchState state;
  while (InterlockedCompareExchange(&g_watching, 1, 1)) {
    EnumWindows(WatchWindow, reinterpret_cast<LPARAM>(&state));
    state.closing.erase(std::remove_if(state.closing.begin(), state.closing.end(),
                                       [](HWND w) { return !IsWindow(w); }),
                        state.closing.end());
    Sleep(10);
  }
  return 0;
}

static std::vector<Box> Boxes() {
  EnterCriticalSection(&g_box_lock);
  std::vector<Box> copy = g_boxes;
  LeaveCriticalSection(&g_box_lock);
  return copy;
}

// ---------------------------------------------------------------- hangs

// An entry that does not return within the limit is a hang: the watchdog
// prints every thread's stack (winedbg's "bt all" on this process) into the
// log and ends the host, instead of leaving a bare timeout to the script.
static constexpr DWORD kHangMs = 20000;
static volatile LONG g_entry_started = 0;  // GetTickCount() when the entry began; 0: none running
static const char* volatile g_entry_name = "";

// winedbg's "bt all" covers every process of the prefix: keeps the blocks
// of this one ("Backtracing for thread 0024 in process 0020 ...").
static void PrintOwnStacks(const std::string& text) {
  char own[32];
  std::snprintf(own, sizeof own, " in process %04lx ", static_cast<unsigned long>(GetCurrentProcessId()));
  bool keep = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.rfind("Backtracing for thread ", 0) == 0) keep = line.find(own) != std::string::npos;
    if (keep) std::printf("# %s\n", line.c_str());
    start = end + 1;
  }
}

static void ReportHang() {
  std::printf("not ok - %s has not returned after %lu ms; the stacks of the host's threads:\n", g_entry_name,
              static_cast<unsigned long>(kHangMs));
  std::fflush(stdout);
  char command[128];
  std::snprintf(command, sizeof command, "winedbg --command \"bt all\" %lu",
                static_cast<unsigned long>(GetCurrentProcessId()));
  // Into a file, not a pipe: while winedbg is attached this process is
  // stopped and could not read a pipe that filled up.
  char temp[MAX_PATH], path[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  GetTempFileNameA(temp, "vis", 0, path);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = out;
  PROCESS_INFORMATION pi = {};
  if (CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(out);
    std::string text;
    if (std::FILE* f = std::fopen(path, "rb")) {
      char buffer[4096];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, got);
      std::fclose(f);
    }
    PrintOwnStacks(text);
  } else {
    CloseHandle(out);
    std::printf("# winedbg could not be started (error %lu)\n", static_cast<unsigned long>(GetLastError()));
  }
  DeleteFileA(path);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
}

static DWORD WINAPI HangWatcher(LPVOID) {
  for (;;) {
    Sleep(100);
    const DWORD started = static_cast<DWORD>(InterlockedCompareExchange(&g_entry_started, 0, 0));
    // Signed: the start mark may lie a millisecond ahead (its low bit is set).
    if (started && static_cast<LONG>(GetTickCount() - started) > static_cast<LONG>(kHangMs)) ReportHang();
  }
}

struct EntryCall {
  explicit EntryCall(const char* name) {
    g_entry_name = name;
    InterlockedExchange(&g_entry_started, static_cast<LONG>(GetTickCount() | 1));
  }
  ~EntryCall() { InterlockedExchange(&g_entry_started, 0); }
};

static int Guarded(const char* name, int (*entry)(HostModule*), HostModule* m) {
  EntryCall call(name);
  return entry(m);
}
static void Guarded(const char* name, void (*entry)(HostModule*), HostModule* m) {
  EntryCall call(name);
  entry(m);
}

// ---------------------------------------------------------------- sound data

// Silence: no spectrum, waveform samples at 0.
static void FillConstant(HostModule* m, unsigned char spectrum, unsigned char waveform) {
  std::memset(m->spectrum_data, spectrum, sizeof m->spectrum_data);
  std::memset(m->waveform_data, waveform, sizeof m->waveform_data);
}

// A synthetic beat at 120 per minute: a bass hit every 500 ms that falls away,
// the higher bands following it more softly, and a sine whose loudness follows
// the hit. Waveform bytes are signed samples.
static void FillBeat(HostModule* m, DWORD ms) {
  const double phase = (ms % 500) / 500.0;
  const double hit = std::exp(-6.0 * phase);
  for (int ch = 0; ch < 2; ++ch) {
    for (int i = 0; i < kSoundBytes; ++i) {
      const double band = i < 2 ? 1.0 : 0.6 / (1.0 + i * 0.1);
      m->spectrum_data[ch][i] = static_cast<unsigned char>(std::min(255.0, 250.0 * hit * band + 8.0));
      const double sample = 100.0 * (0.3 + 0.7 * hit) * std::sin(i * 0.05 + ms * 0.01);
      m->waveform_data[ch][i] = static_cast<unsigned char>(static_cast<signed char>(std::lround(sample)));
    }
  }
}

// ---------------------------------------------------------------- frames and messages

static HWND PluginWindow() { return FindWindowA(kClassName, nullptr); }

enum class Sound { kBeat, kSilence, kLoud, kStairs, kRandom };

// Spectrum bytes of the ten bars for kStairs: 0, 25, ..., 225.
static constexpr int kStairStep = 25;

static void FillStairs(HostModule* m) {
  FillConstant(m, 0, 0x00);
  for (int ch = 0; ch < 2; ++ch)
    for (int i = 0; i < 10; ++i) m->spectrum_data[ch][i] = static_cast<unsigned char>(i * kStairStep);
}

// Random bytes in every band and sample, the same sequence every run.
static std::mt19937 g_random(20240);
static void FillRandom(HostModule* m) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& channel : m->spectrum_data)
    for (auto& b : channel) b = static_cast<unsigned char>(byte(g_random));
  for (auto& channel : m->waveform_data)
    for (auto& b : channel) b = static_cast<unsigned char>(byte(g_random));
}

static void FillSound(HostModule* m, Sound sound) {
  switch (sound) {
    case Sound::kBeat: FillBeat(m, GetTickCount()); break;
    case Sound::kSilence: FillConstant(m, 0, 0x00); break;      // waveform at the middle line
    case Sound::kLoud: FillConstant(m, 255, 0x7F); break;       // loudest band, top sample
    case Sound::kStairs: FillStairs(m); break;
    case Sound::kRandom: FillRandom(m); break;
  }
}

// Dispatches the thread's messages; true once the quit message came.
static bool PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return false;
}

// Time spent in Render, for the log.
static double g_render_seconds = 0;
static int g_render_calls = 0;

// Renders up to `frames` frames at the module's delay, pumping messages
// before each; returns true when the plug-in posted its quit message.
static bool RunFrames(HostModule* m, int frames, Sound sound) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  for (int i = 0; i < frames; ++i) {
    if (PumpMessages()) return true;
    FillSound(m, sound);
    QueryPerformanceCounter(&start);
    Guarded("Render", m->render, m);
    QueryPerformanceCounter(&end);
    g_render_seconds += static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    ++g_render_calls;
    Sleep(static_cast<DWORD>(m->delay_ms));
  }
  return PumpMessages();
}

// Pumps without rendering for `ms`; true when the quit message came.
static bool WaitForQuit(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    if (PumpMessages()) return true;
    Sleep(5);
  } while (GetTickCount() - start < ms);
  return false;
}

static void PostKey(HWND window, WPARAM key) {
  PostMessageA(window, WM_KEYDOWN, key, 0x00000001);
}

// ---------------------------------------------------------------- screenshots

struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first

  int R(int x, int y) const { return (pixels[y * width + x] >> 16) & 0xFF; }
  int G(int x, int y) const { return (pixels[y * width + x] >> 8) & 0xFF; }
  int B(int x, int y) const { return pixels[y * width + x] & 0xFF; }
};

static std::string g_outdir;
static DWORD g_main_thread = GetCurrentThreadId();

static void WriteBmp(const Shot& shot, const std::string& path) {
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  const DWORD bytes = static_cast<DWORD>(shot.pixels.size() * 4);
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + bytes;
  info.biSize = sizeof info;
  info.biWidth = shot.width;
  info.biHeight = -shot.height;  // top-down
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(&file, sizeof file, 1, f);
  std::fwrite(&info, sizeof info, 1, f);
  std::fwrite(shot.pixels.data(), 1, bytes, f);
  std::fclose(f);
}

// BitBlt of the screen into a 32-bit DIB, kept as <outdir>\<name>.bmp.
static Shot Capture(const char* name) {
  PumpMessages();
  Sleep(150);  // let the X server show the last swap
  Shot shot;
  HDC screen = GetDC(nullptr);
  shot.width = GetDeviceCaps(screen, HORZRES);
  shot.height = GetDeviceCaps(screen, VERTRES);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = shot.width;
  bi.bmiHeader.biHeight = -shot.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, shot.width, shot.height, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  shot.pixels.assign(p, p + static_cast<std::size_t>(shot.width) * shot.height);
  for (auto& px : shot.pixels) px &= 0x00FFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!g_outdir.empty()) WriteBmp(shot, g_outdir + "\\" + name + ".bmp");
  return shot;
}

static bool PureGreen(const Shot& s, int x, int y) { return s.R(x, y) <= 40 && s.B(x, y) <= 40 && s.G(x, y) >= 200; }
static bool Greenish(const Shot& s, int x, int y) {
  return s.G(x, y) >= s.R(x, y) + 50 && s.G(x, y) >= s.B(x, y) + 50;
}
static bool Reddish(const Shot& s, int x, int y) {
  return s.R(x, y) >= s.G(x, y) + 50 && s.R(x, y) >= s.B(x, y) + 50;
}

static int CountNonBlack(const Shot& s) {
  int n = 0;
  for (auto px : s.pixels)
    if (((px >> 16) & 0xFF) > 24 || ((px >> 8) & 0xFF) > 24 || (px & 0xFF) > 24) ++n;
  return n;
}

// The waveform line runs along the bottom from eye-space x 3.4 (column 529)
// to the right edge. For each column, the row of its pure green pixel in the
// bottom strip; returns the number of columns that have one and their median row.
struct Line {
  int columns = 0;
  int median_row = -1;
};
static constexpr int kWaveLeft = 532, kWaveRight = 636, kWaveTop = 440;

static Line FindWaveform(const Shot& s) {
  Line line;
  std::vector<int> rows;
  if (s.width < kWidth || s.height < kHeight) return line;
  for (int x = kWaveLeft; x < kWaveRight; ++x)
    for (int y = kHeight - 1; y >= kWaveTop; --y)
      if (PureGreen(s, x, y)) {
        rows.push_back(y);
        break;
      }
  line.columns = static_cast<int>(rows.size());
  if (!rows.empty()) {
    std::sort(rows.begin(), rows.end());
    line.median_row = rows[rows.size() / 2];
  }
  return line;
}

// The ten bars and their pane, as the free camera at (0, 40, 0) sees them:
// columns 298 to 342, base at row 280.
struct Bars {
  int green = 0, red = 0;
  int top_row = kHeight;  // highest row of a green or red bar pixel
};
static constexpr int kBarsLeft = 285, kBarsRight = 356, kBarsTop = 220, kBarsBottom = 300;

// Where bar i's top edge lies for spectrum byte v, seen from (0, 40, 0) at the
// run's projection: the bars stand at depth 159.24, their base at height 13.2,
// 1.6 + 12 v / 192 world units tall, 2.8 wide from x = -14.
static constexpr double kBarsDepth = 159.24;
static int BarColumn(int i) {
  const double x = -14.0 + 2.8 * (i + 0.5);
  return static_cast<int>(320.0 + 320.0 * (4.0 * x / kBarsDepth) / 5.1999957);
}
static double BarTopRow(int v) {
  const double height = 0.4 * (4.0 + 30.0 * v * 0.0052083335);
  return 240.0 - 240.0 * (13.2 + height - 40.0) / kBarsDepth;
}

// A bar's pixel, under the grey pane or not: red or green well above blue.
static bool BarPixel(const Shot& s, int x, int y) { return std::max(s.R(x, y), s.G(x, y)) >= s.B(x, y) + 50; }

// The highest bar pixel in a column of the bars' area, or -1.
static int BarTop(const Shot& s, int x) {
  for (int y = kBarsTop; y < kBarsBottom; ++y)
    if (BarPixel(s, x, y)) return y;
  return -1;
}

// Grey pane pixels (neither black nor a bar) in the bars' area.
static int PanePixels(const Shot& s) {
  int n = 0;
  for (int y = kBarsTop; y < kBarsBottom; ++y)
    for (int x = kBarsLeft; x < kBarsRight; ++x)
      if (!BarPixel(s, x, y) && std::min({s.R(x, y), s.G(x, y), s.B(x, y)}) >= 40) ++n;
  return n;
}

static Bars FindBars(const Shot& s) {
  Bars bars;
  if (s.width < kWidth || s.height < kHeight) return bars;
  for (int y = kBarsTop; y < kBarsBottom; ++y)
    for (int x = kBarsLeft; x < kBarsRight; ++x) {
      const bool g = Greenish(s, x, y), r = Reddish(s, x, y);
      bars.green += g;
      bars.red += r;
      if ((g || r) && y < bars.top_row) bars.top_row = y;
    }
  return bars;
}

// ---------------------------------------------------------------- text screens

// The help list's nine lines at depth 5 from the free camera: rows 112 to
// 256, from column 64; the first seven lie over the sky above the walls.
static constexpr int kHelpLeft = 60, kHelpRight = 420, kHelpTop = 108, kHelpBottom = 222;

static int CountGreenish(const Shot& s, int x0, int y0, int x1, int y1) {
  int n = 0;
  if (s.width < kWidth || s.height < kHeight) return n;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Greenish(s, x, y);
  return n;
}

// Pixels green in s that were not in base.
static int CountNewGreenish(const Shot& s, const Shot& base, int x0, int y0, int x1, int y1) {
  int n = 0;
  if (s.width < kWidth || s.height < kHeight || base.width < kWidth || base.height < kHeight) return n;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Greenish(s, x, y) && !Greenish(base, x, y);
  return n;
}

// Of the pixels green in shown and not in base, those still green in s.
static int CountStillGreenish(const Shot& s, const Shot& shown, const Shot& base, int x0, int y0, int x1, int y1) {
  int n = 0;
  if (s.width < kWidth || s.height < kHeight) return n;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Greenish(shown, x, y) && !Greenish(base, x, y) && Greenish(s, x, y);
  return n;
}

// A pixel left at the cleared black, or one that anything drew on: the
// console's darkened sky is a step of blue above black at 16 bits.
static bool Cleared(const Shot& s, int x, int y) { return s.R(x, y) + s.G(x, y) + s.B(x, y) == 0; }
static bool Lit(const Shot& s, int x, int y) { return !Cleared(s, x, y); }

// Offsets of the pixels of the blocks black in both shots, over the upper
// two thirds (below lie the heads-up lines). Whole blocks, so that the thin
// black lines between the floor's tiles do not count as sky.
static constexpr int kSkyTop = 40, kSkyBottom = 320, kSkyBlock = 8;
static constexpr std::size_t kMinSkyPixels = 1500;
static constexpr int kSkySearches = 40;  // each about 1.5 s of frames
static constexpr int kSkySearchFrames = 30;
static constexpr int kSkyShotsApart = 30;
static constexpr int kScreenAttempts = 3;
static std::vector<int> BlackInBoth(const Shot& a, const Shot& b) {
  std::vector<int> at;
  if (a.width < kWidth || b.width < kWidth) return at;
  for (int y0 = kSkyTop; y0 + kSkyBlock <= kSkyBottom; y0 += kSkyBlock)
    for (int x0 = 0; x0 + kSkyBlock <= kWidth; x0 += kSkyBlock) {
      bool sky = true;
      for (int y = y0; y < y0 + kSkyBlock && sky; ++y)
        for (int x = x0; x < x0 + kSkyBlock && sky; ++x) sky = Cleared(a, x, y) && Cleared(b, x, y);
      if (!sky) continue;
      for (int y = y0; y < y0 + kSkyBlock; ++y)
        for (int x = x0; x < x0 + kSkyBlock; ++x) at.push_back(y * kWidth + x);
    }
  return at;
}
static int LitAmong(const Shot& s, const std::vector<int>& at) {
  if (s.width < kWidth) return 0;
  int n = 0;
  for (int i : at) n += Lit(s, i % kWidth, i / kWidth);
  return n;
}

// F1 shows the help list and hides it again; F4 puts the console backdrop
// behind the hall, drawn afresh every frame, and takes it away again.
static void CheckScreens(HostModule* m, HWND window) {
  // The hall itself has green (the floor's tiles, the Martian, the bars):
  // the help's pixels are those green with F1 that were not green before.
  RunFrames(m, 12, Sound::kSilence);
  const Shot plain = Capture("run1-plain");
  if (window) PostKey(window, VK_F1);
  RunFrames(m, 12, Sound::kSilence);
  const Shot help = Capture("run1-f1-help");
  const int green = CountNewGreenish(help, plain, kHelpLeft, kHelpTop, kHelpRight, kHelpBottom);
  Check(green >= 600, "run 1: F1 shows the help text over the hall (%d pixels green that were not, of %d green)",
        green, CountGreenish(help, kHelpLeft, kHelpTop, kHelpRight, kHelpBottom));
  // Each line where it belongs: the first at rows 112-128 from column 64, 9 glyphs long.
  const int first_line = CountNewGreenish(help, plain, 60, 110, 160, 130),
            after_first = CountNewGreenish(help, plain, 160, 110, 400, 126);
  Check(first_line >= 100 && after_first * 5 < first_line,
        "run 1: \"Commands:\" on the first help line (%d newly green, %d after it)", first_line, after_first);
  if (window) PostKey(window, VK_F1);
  RunFrames(m, 12, Sound::kSilence);
  const Shot off = Capture("run1-f1-off");
  const int still = CountStillGreenish(off, help, plain, kHelpLeft, kHelpTop, kHelpRight, kHelpBottom);
  Check(still * 5 < green, "run 1: F1 again hides the help (%d of its %d pixels still green)", still, green);

  // Where the hall leaves sky: pixels black in two shots a few frames apart
  // (the stanza's camera moves). F4 must show the backdrop there, drawn
  // afresh every frame, and F4 again must clear it to black.
  // The first stanzas' cameras look at the hall from close by; go on until
  // a stanza's view leaves some sky (within the first cycle's first minute).
  // The stanzas change on the real clock: a cut between the shots can move
  // the hall over the sky found. A cut lands in one try at most; F4 that
  // does not work fails every try.
  std::vector<int> sky;
  int backdrop = 0, kept = 0, lit_after = 0;
  for (int attempt = 0; attempt < kScreenAttempts; ++attempt) {
    sky.clear();
    for (int tries = 0; tries < kSkySearches && sky.size() < kMinSkyPixels; ++tries) {
      RunFrames(m, kSkySearchFrames, Sound::kSilence);
      const Shot first = Capture("run1-sky-search");
      // Far enough apart that the moving camera has carried the hall's own
      // dark texels elsewhere: what stays cleared in both is sky.
      RunFrames(m, kSkyShotsApart, Sound::kSilence);
      sky = BlackInBoth(first, Capture("run1-plain-again"));
    }
    if (window) PostKey(window, VK_F4);
    RunFrames(m, 12, Sound::kSilence);
    const Shot console = Capture("run1-f4-console");
    RunFrames(m, 6, Sound::kSilence);
    const Shot later = Capture("run1-f4-later");
    backdrop = LitAmong(console, sky), kept = LitAmong(later, sky);
    if (window) PostKey(window, VK_F4);
    RunFrames(m, 12, Sound::kSilence);
    lit_after = LitAmong(Capture("run1-f4-off"), sky);
    const int n = static_cast<int>(sky.size());
    if (backdrop * 10 >= n * 9 && kept * 10 >= n * 9 && lit_after * 5 < n) break;
  }
  Check(sky.size() >= kMinSkyPixels && backdrop * 10 >= static_cast<int>(sky.size()) * 9 &&
            kept * 10 >= static_cast<int>(sky.size()) * 9,
        "run 1: F4 shows the backdrop where the hall left black sky, and six frames later still (%d and %d of %d "
        "pixels)",
        backdrop, kept, static_cast<int>(sky.size()));
  Check(sky.size() >= kMinSkyPixels && lit_after * 5 < static_cast<int>(sky.size()),
        "run 1: F4 again clears to black (%d of %d sky pixels lit)", lit_after, static_cast<int>(sky.size()));
}

// ---------------------------------------------------------------- plug-in state

static bool ClassRegistered(HINSTANCE instance) {
  WNDCLASSA wc;
  return GetClassInfoA(instance, kClassName, &wc) != 0;
}

static bool CursorShowing() {
  CURSORINFO ci = {};
  ci.cbSize = sizeof ci;
  return GetCursorInfo(&ci) && (ci.flags & CURSOR_SHOWING);
}

static DEVMODEA CurrentMode() {
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  return mode;
}

static std::string ModeText(const DEVMODEA& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%lux%lux%lu", static_cast<unsigned long>(m.dmPelsWidth),
                static_cast<unsigned long>(m.dmPelsHeight), static_cast<unsigned long>(m.dmBitsPerPel));
  return text;
}

// The window and its class as the display set-up makes them.
static void CheckWindow(const char* run, HWND window, HINSTANCE instance) {
  char title[128] = {};
  GetWindowTextA(window, title, sizeof title);
  Check(std::strcmp(title, kTitle) == 0, "%s: window title \"%s\"", run, title);
  RECT r = {};
  GetWindowRect(window, &r);
  Check(r.left == 0 && r.top == 0 && r.right == kWidth && r.bottom == kHeight,
        "%s: window at (0, 0) 640 x 480 (is %ld,%ld %ldx%ld)", run, r.left, r.top, r.right - r.left,
        r.bottom - r.top);
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  const LONG exstyle = GetWindowLongA(window, GWL_EXSTYLE);
  Check((style & WS_POPUP) && !(style & (WS_CAPTION | WS_THICKFRAME | WS_CHILD)) && (style & WS_VISIBLE),
        "%s: visible borderless popup (style 0x%08lx)", run, static_cast<unsigned long>(style));
  Check((exstyle & WS_EX_TOPMOST) != 0, "%s: topmost (exstyle 0x%08lx)", run, static_cast<unsigned long>(exstyle));
  Check(GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(), "%s: window belongs to the host's thread",
        run);
  Check(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)) == instance,
        "%s: window of the library instance", run);
  const DWORD cls = GetClassLongA(window, GCL_STYLE);
  Check(cls == (CS_HREDRAW | CS_VREDRAW | CS_OWNDC), "%s: class style 0x%lx", run, static_cast<unsigned long>(cls));
  Check(GetClassLongPtrA(window, GCLP_HICON) == 0 && GetClassLongPtrA(window, GCLP_HCURSOR) == 0 &&
            GetClassLongPtrA(window, GCLP_HBRBACKGROUND) == 0,
        "%s: class without icon, cursor or brush", run);
  Check(GetForegroundWindow() == window, "%s: foreground window", run);
  Check(GetFocus() == window, "%s: keyboard focus", run);
}

// Esc ends the run through the quit message; Quit closes everything, and the
// window's destruction posts one more quit message, which the host drains.
static void EndRun(const char* run, HostModule* m, HWND window, bool expect_cursor_hidden_before) {
  if (expect_cursor_hidden_before) Check(!CursorShowing(), "%s: cursor hidden while running", run);
  bool quit = false;
  if (window) {
    PostKey(window, VK_ESCAPE);
    quit = RunFrames(m, 40, Sound::kBeat);
  }
  Check(quit, "%s: Esc posts the quit message", run);
  Guarded("Quit", m->quit, m);
  Check(!IsWindow(window), "%s: Quit destroys the window", run);
  Check(!ClassRegistered(m->library_instance), "%s: Quit unregisters the class", run);
  Check(CursorShowing(), "%s: cursor shown after Quit", run);
  Check(WaitForQuit(200), "%s: the window's destruction posts the quit message", run);
}

// ---------------------------------------------------------------- the DLL's system calls

// The window, display-mode and pixel-format calls the DLL makes, with their
// arguments, recorded by replacing the entries of the DLL's import table with
// ours, which record and then call the system's.
struct ClassCall {
  UINT style;
  bool has_proc;
  int class_extra, window_extra;
  HINSTANCE instance;
  HICON icon;
  HCURSOR cursor;
  HBRUSH background;
  std::string menu, name;
  bool has_menu;
};
struct ModeCall {
  bool has_mode;
  DWORD size, fields, width, height, bits;
  DWORD flags;
  LONG result;
};
struct WindowCall {
  DWORD exstyle, style;
  std::string class_name, title;
  int x, y, width, height;
  HWND parent;
  HMENU menu;
  HINSTANCE instance;
  LPVOID param;
};
struct FormatCall {
  PIXELFORMATDESCRIPTOR pfd;
  int format;  // ChoosePixelFormat's result, or SetPixelFormat's index
};

struct SystemCalls {
  std::vector<std::string> order;  // names in the order made
  std::vector<ClassCall> classes;
  std::vector<ModeCall> modes;
  std::vector<WindowCall> windows;
  std::vector<FormatCall> chosen, set;
};
static SystemCalls g_sys;

using RegisterClassFn = ATOM(WINAPI*)(const WNDCLASSA*);
using ChangeDisplayFn = LONG(WINAPI*)(DEVMODEA*, DWORD);
using CreateWindowFn = HWND(WINAPI*)(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                     LPVOID);
using ChooseFormatFn = int(WINAPI*)(HDC, const PIXELFORMATDESCRIPTOR*);
using SetFormatFn = BOOL(WINAPI*)(HDC, int, const PIXELFORMATDESCRIPTOR*);

// Depths the host refuses itself (DISP_CHANGE_BADMODE without asking the
// system), as current Windows refuses 16 bits; and the depths the DLL is
// expected to ask for, in order, the last one accepted unless all are refused.
static std::vector<DWORD> g_refused_bits;
static std::vector<DWORD> g_expected_bits = {16};

// Handles the system's display-mode change itself keeps (Wine keeps some per
// change), counted apart from the plug-in's own while the cycles run.
static bool g_count_mode_handles = false;
static LONG g_mode_handles = 0;
static DWORD CountHandles();

static RegisterClassFn g_register_class = nullptr;
static ChangeDisplayFn g_change_display = nullptr;
static CreateWindowFn g_create_window = nullptr;
static ChooseFormatFn g_choose_format = nullptr;
static SetFormatFn g_set_format = nullptr;

static std::string Text(LPCSTR s) {
  // Class names may be atoms (a pointer below 0x10000).
  return (s && reinterpret_cast<ULONG_PTR>(s) >= 0x10000) ? std::string(s) : std::string("#atom");
}

static ATOM WINAPI RecordRegisterClass(const WNDCLASSA* wc) {
  g_sys.order.push_back("RegisterClassA");
  g_sys.classes.push_back({wc->style, wc->lpfnWndProc != nullptr, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                           wc->hIcon, wc->hCursor, wc->hbrBackground, Text(wc->lpszMenuName),
                           Text(wc->lpszClassName), wc->lpszMenuName != nullptr});
  return g_register_class(wc);
}

static LONG WINAPI RecordChangeDisplay(DEVMODEA* mode, DWORD flags) {
  g_sys.order.push_back("ChangeDisplaySettingsA");
  ModeCall call = {mode != nullptr, 0, 0, 0, 0, 0, flags, 0};
  if (mode) {
    call.size = mode->dmSize;
    call.fields = mode->dmFields;
    call.width = mode->dmPelsWidth;
    call.height = mode->dmPelsHeight;
    call.bits = mode->dmBitsPerPel;
  }
  const bool refused = mode && (mode->dmFields & DM_BITSPERPEL) &&
                       std::find(g_refused_bits.begin(), g_refused_bits.end(), mode->dmBitsPerPel) !=
                           g_refused_bits.end();
  const DWORD handles_before = g_count_mode_handles ? CountHandles() : 0;
  call.result = refused ? DISP_CHANGE_BADMODE : g_change_display(mode, flags);
  if (g_count_mode_handles) g_mode_handles += static_cast<LONG>(CountHandles()) - static_cast<LONG>(handles_before);
  g_sys.modes.push_back(call);
  return call.result;
}

static HWND WINAPI RecordCreateWindow(DWORD exstyle, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                                      int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                      LPVOID param) {
  g_sys.order.push_back("CreateWindowExA");
  g_sys.windows.push_back({exstyle, style, Text(class_name), title ? title : "", x, y, width, height, parent, menu,
                           instance, param});
  return g_create_window(exstyle, class_name, title, style, x, y, width, height, parent, menu, instance, param);
}

static int WINAPI RecordChooseFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  g_sys.order.push_back("ChoosePixelFormat");
  const int format = g_choose_format(dc, pfd);
  g_sys.chosen.push_back({*pfd, format});
  return format;
}

static BOOL WINAPI RecordSetFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
  g_sys.order.push_back("SetPixelFormat");
  g_sys.set.push_back({pfd ? *pfd : PIXELFORMATDESCRIPTOR{}, format});
  return g_set_format(dc, format, pfd);
}

// Points every entry of `module`'s import table that holds `real` at `ours`;
// returns how many it changed.
static int PatchImport(HMODULE module, ULONG_PTR real, ULONG_PTR ours) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress || !real) return 0;
  int patched = 0;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
    for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk); thunk->u1.Function; ++thunk) {
      if (thunk->u1.Function != real) continue;
      DWORD old = 0;
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &old);
      thunk->u1.Function = ours;
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, old, &old);
      ++patched;
    }
  }
  return patched;
}

template <typename Fn>
static bool Hook(HMODULE dll, const char* system_dll, const char* name, Fn ours, Fn* real) {
  *real = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA(system_dll), name)));
  return PatchImport(dll, reinterpret_cast<ULONG_PTR>(*real), reinterpret_cast<ULONG_PTR>(ours)) > 0;
}

static void RecordSystemCalls(HMODULE dll) {
  const bool all = Hook(dll, "user32.dll", "RegisterClassA", RecordRegisterClass, &g_register_class) &&
                   Hook(dll, "user32.dll", "ChangeDisplaySettingsA", RecordChangeDisplay, &g_change_display) &&
                   Hook(dll, "user32.dll", "CreateWindowExA", RecordCreateWindow, &g_create_window) &&
                   Hook(dll, "gdi32.dll", "ChoosePixelFormat", RecordChooseFormat, &g_choose_format) &&
                   Hook(dll, "gdi32.dll", "SetPixelFormat", RecordSetFormat, &g_set_format);
  Check(all, "the DLL imports RegisterClassA, ChangeDisplaySettingsA, CreateWindowExA, ChoosePixelFormat and "
             "SetPixelFormat, and the host records them");
}

static std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// The pixel format the display set-up describes: 16 colour bits (8 red, 8
// green, 8 blue asked for), 16 depth bits, double-buffered RGBA in the main
// plane, every other field 0.
static bool IsRequestedFormat(const PIXELFORMATDESCRIPTOR& p, BYTE colour_bits) {
  PIXELFORMATDESCRIPTOR want = {};
  want.nSize = 40;
  want.nVersion = 1;
  want.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  want.iPixelType = PFD_TYPE_RGBA;
  want.cColorBits = colour_bits;
  want.cRedBits = want.cGreenBits = want.cBlueBits = 8;
  want.cDepthBits = 16;
  want.iLayerType = PFD_MAIN_PLANE;
  return std::memcmp(&p, &want, sizeof want) == 0;
}

static std::string FormatText(const PIXELFORMATDESCRIPTOR& p) {
  char text[200];
  std::snprintf(text, sizeof text,
                "size %u version %u flags 0x%lx type %u colour %u (r%u g%u b%u a%u) depth %u stencil %u accum %u "
                "aux %u layer %u",
                p.nSize, p.nVersion, static_cast<unsigned long>(p.dwFlags), p.iPixelType, p.cColorBits, p.cRedBits,
                p.cGreenBits, p.cBlueBits, p.cAlphaBits, p.cDepthBits, p.cStencilBits, p.cAccumBits, p.cAuxBuffers,
                p.iLayerType);
  return text;
}

// What Init asked of the system, in its order, with the arguments the display set-up asks for.
static std::string Bits(const std::vector<DWORD>& bits) {
  std::string out;
  for (DWORD b : bits) {
    if (!out.empty()) out += ',';
    out += std::to_string(b);
  }
  return out;
}

// The display-mode calls of Init: 640 x 480 at the expected depths in order,
// each with the display set-up's record and CDS_FULLSCREEN; all refused but the last,
// which is accepted when `accepted`.
static void CheckModeCalls(const char* run, bool accepted) {
  std::vector<DWORD> asked;
  bool records = true, results = true;
  for (std::size_t i = 0; i < g_sys.modes.size() && g_sys.modes[i].has_mode; ++i) {
    const ModeCall& c = g_sys.modes[i];
    asked.push_back(c.bits);
    records &= c.size == sizeof(DEVMODEA) && c.fields == (DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL) &&
               c.width == 640 && c.height == 480 && c.flags == CDS_FULLSCREEN;
    const bool last = i + 1 == g_expected_bits.size();
    results &= (last && accepted) ? c.result == DISP_CHANGE_SUCCESSFUL : c.result != DISP_CHANGE_SUCCESSFUL;
  }
  Check(asked == g_expected_bits && records && results,
        "%s: ChangeDisplaySettingsA(size %u, 640x480 fields 0x%lx, CDS_FULLSCREEN) at depths %s (expected %s, %s)",
        run, static_cast<unsigned>(sizeof(DEVMODEA)),
        static_cast<unsigned long>(DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL), Bits(asked).c_str(),
        Bits(g_expected_bits).c_str(), accepted ? "the last one accepted" : "all refused");
}

// What Init asked of the system, in its order, with the arguments the display set-up asks for.
static void CheckInitCalls(const char* run, HINSTANCE instance, HWND window) {
  std::vector<std::string> order_want = {"RegisterClassA"};
  for (std::size_t i = 0; i < g_expected_bits.size(); ++i) order_want.push_back("ChangeDisplaySettingsA");
  for (const char* name : {"CreateWindowExA", "ChoosePixelFormat", "SetPixelFormat"}) order_want.push_back(name);
  Check(g_sys.order == order_want, "%s: Init calls %s", run, Joined(g_sys.order).c_str());

  if (Check(g_sys.classes.size() == 1, "%s: one RegisterClassA", run)) {
    const ClassCall& c = g_sys.classes[0];
    Check(c.style == (CS_HREDRAW | CS_VREDRAW | CS_OWNDC) && c.has_proc && c.class_extra == 0 &&
              c.window_extra == 0 && c.instance == instance && !c.icon && !c.cursor && !c.background &&
              !c.has_menu && c.name == kClassName,
          "%s: RegisterClassA(style 0x%x, extra %d/%d, instance %s, icon %p, cursor %p, brush %p, menu %s, \"%s\")",
          run, c.style, c.class_extra, c.window_extra, c.instance == instance ? "the DLL's" : "other",
          static_cast<void*>(c.icon), static_cast<void*>(c.cursor), static_cast<void*>(c.background),
          c.has_menu ? c.menu.c_str() : "none", c.name.c_str());
  }
  CheckModeCalls(run, true);
  if (Check(g_sys.windows.size() == 1, "%s: one CreateWindowExA", run)) {
    const WindowCall& c = g_sys.windows[0];
    Check(c.exstyle == WS_EX_TOPMOST && c.class_name == kClassName && c.title == kTitle && c.style == WS_POPUP &&
              c.x == 0 && c.y == 0 && c.width == kWidth && c.height == kHeight && !c.parent && !c.menu &&
              c.instance == instance && !c.param,
          "%s: CreateWindowExA(0x%lx, \"%s\", \"%s\", 0x%lx, %d, %d, %d, %d, parent %p, menu %p, %s instance, %p)",
          run, static_cast<unsigned long>(c.exstyle), c.class_name.c_str(), c.title.c_str(),
          static_cast<unsigned long>(c.style), c.x, c.y, c.width, c.height, static_cast<void*>(c.parent),
          static_cast<void*>(c.menu), c.instance == instance ? "the DLL's" : "another", c.param);
  }
  if (Check(g_sys.chosen.size() == 1 && g_sys.set.size() == 1, "%s: one ChoosePixelFormat and one SetPixelFormat",
            run)) {
    const FormatCall& chosen = g_sys.chosen[0];
    const FormatCall& set = g_sys.set[0];
    Check(IsRequestedFormat(chosen.pfd, static_cast<BYTE>(g_expected_bits.back())),
          "%s: ChoosePixelFormat asks for %s", run, FormatText(chosen.pfd).c_str());
    Check(chosen.format > 0 && set.format == chosen.format && std::memcmp(&set.pfd, &chosen.pfd, sizeof set.pfd) == 0,
          "%s: SetPixelFormat with the chosen index %d (%d) and the same description", run, chosen.format,
          set.format);
  }

  // The format the window's device context has, as the system describes it.
  HDC dc = GetDC(window);
  const int format = GetPixelFormat(dc);
  PIXELFORMATDESCRIPTOR pfd = {};
  if (format > 0) DescribePixelFormat(dc, format, sizeof pfd, &pfd);
  ReleaseDC(window, dc);
  const DWORD want = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  // At 16 bits the format is exactly the one asked for; at more, the colour
  // depth of the mode (an alpha plane, if the system adds one, is held at 1
  // by the DLL).
  const int bits = static_cast<int>(g_expected_bits.back());
  const bool depth_ok = bits == 16 ? pfd.cColorBits == 16 && pfd.cAlphaBits == 0 && pfd.cDepthBits == 16
                                   : pfd.cColorBits >= 24 && pfd.cDepthBits >= 16;
  Check(format > 0 && (pfd.dwFlags & want) == want && pfd.iPixelType == PFD_TYPE_RGBA && depth_ok,
        "%s: the window's pixel format %d for %d bits: %s", run, format, bits, FormatText(pfd).c_str());
}

// What Quit asked: the registry's display mode back (no mode, no flags).
static void CheckQuitCalls(const char* run) {
  const bool restored = !g_sys.modes.empty() && !g_sys.modes.back().has_mode && g_sys.modes.back().flags == 0;
  Check(restored && g_sys.modes.size() == g_expected_bits.size() + 1,
        "%s: Quit calls ChangeDisplaySettingsA(NULL, 0) once (%u calls in all)", run,
        static_cast<unsigned>(g_sys.modes.size()));
}

// ---------------------------------------------------------------- scenarios

struct Loaded {
  HMODULE dll = nullptr;
  HostHeader* header = nullptr;
  HostModule* module = nullptr;
};

static bool Load(const char* path, HWND parent, Loaded* out) {
  out->dll = LoadLibraryA(path);
  if (!Check(out->dll != nullptr, "LoadLibrary %s (error %lu)", path, out->dll ? 0ul : GetLastError())) return false;
  auto get_header = reinterpret_cast<GetHeaderFn>(reinterpret_cast<void (*)()>(GetProcAddress(out->dll, "winampVisGetHeader")));
  if (!Check(get_header != nullptr, "winampVisGetHeader exported")) return false;
  out->header = get_header();
  if (!Check(out->header != nullptr, "header record")) return false;
  Check(out->header->version == 0x101, "header version 0x%x", out->header->version);
  Check(out->header->description && std::strcmp(out->header->description, kTitle) == 0, "header description \"%s\"",
        out->header->description ? out->header->description : "(none)");
  RecordSystemCalls(out->dll);
  out->module = out->header->get_module(0);
  if (!Check(out->module != nullptr, "GetModule(0) gives the module")) return false;
  Check(out->header->get_module(1) == nullptr && out->header->get_module(-1) == nullptr,
        "GetModule(1) and GetModule(-1) give none");
  HostModule* m = out->module;
  Check(m->description && std::strcmp(m->description, "Glimmerax") == 0, "module description \"%s\"",
        m->description ? m->description : "(none)");
  Check(m->latency_ms == 15 && m->delay_ms == 15 && m->spectrum_channels == 2 && m->waveform_channels == 2,
        "module latency %d, delay %d, channels %d/%d", m->latency_ms, m->delay_ms, m->spectrum_channels,
        m->waveform_channels);
  if (!Check(m->config && m->init && m->render && m->quit, "module entries filled")) return false;
  m->parent_window = parent;
  m->library_instance = out->dll;
  m->sample_rate = 44100;
  m->channel_count = 2;
  return true;
}

static std::string SettingsFile(const char* dll_path) {
  std::string path(dll_path);
  const auto slash = path.rfind('\\');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "plugin.ini";
}

static void Normal(const char* dll_path, HWND parent, bool bars, bool art, bool screens) {
  const std::string ini = SettingsFile(dll_path);
  // A position elsewhere: the window must still sit at (0, 0), and 0, 0 comes back.
  WritePrivateProfileStringA("Glimmerax", "Screen_x", "123", ini.c_str());
  WritePrivateProfileStringA("Glimmerax", "Screen_y", "77", ini.c_str());

  Loaded lib;
  if (!Load(dll_path, parent, &lib)) return;
  HostModule* m = lib.module;
  const DEVMODEA before = CurrentMode();

  // The about box, while not running.
  Guarded("Config", m->config, m);
  {
    const auto boxes = Boxes();
    const bool one = boxes.size() == 1;
    Check(one && boxes[0].caption == kTitle && boxes[0].text.rfind("Glimmerax ", 0) == 0 &&
              boxes[0].text.find("MinGW-w64") != std::string::npos,
          "Config shows the about box \"%s\" naming the plug-in and its version first, then the credits (\"%s\")", one ? boxes[0].caption.c_str() : "",
          one ? Escaped(boxes[0].text.substr(0, 40)).c_str() : "");
    Check(!PluginWindow() && !ClassRegistered(lib.dll), "Config opens no window");
  }

  // Run 1.
  g_sys = SystemCalls();
  Check(Guarded("Init", m->init, m) == 0, "run 1: Init returns 0");
  HWND window = PluginWindow();
  Check(window != nullptr, "run 1: window of class RiroruZiv");
  if (window) CheckWindow("run 1", window, lib.dll);
  if (window) CheckInitCalls("run 1", lib.dll, window);
  const DEVMODEA during = CurrentMode();
  Check(during.dmPelsWidth == 640 && during.dmPelsHeight == 480 && during.dmBitsPerPel == g_expected_bits.back(),
        "run 1: display mode 640x480x%lu (is %s)", static_cast<unsigned long>(g_expected_bits.back()),
        ModeText(during).c_str());

  // Past the fade-in, with the beat playing.
  Check(!RunFrames(m, 270, Sound::kBeat), "run 1: 270 frames with the beat, no quit");
  Shot beat = Capture("run1-beat");
  const int lit = CountNonBlack(beat);
  if (art)
    Check(lit >= kWidth * kHeight / 5, "run 1: the hall fills the screen (%d lit pixels)", lit);
  else
    Check(lit >= 200, "run 1: picture not black (%d lit pixels)", lit);

  RunFrames(m, 12, Sound::kSilence);
  Shot quiet = Capture("run1-silence");
  Line wave = FindWaveform(quiet);
  Check(wave.columns < 20, "run 1: no waveform line before F3 (%d columns)", wave.columns);
  if (bars) {
    Bars b = FindBars(quiet);
    Check(b.green >= 40 && b.red < 10 && b.top_row >= 270,
          "run 1: silence shows ten low green bars (%d green, %d red, top row %d)", b.green, b.red, b.top_row);
    const int pane = PanePixels(quiet);
    Check(pane >= 800, "run 1: the glass pane covers the bars (%d pane pixels)", pane);
  }

  if (bars) {
    // Each bar follows its own band: 0, 25, ..., 225.
    RunFrames(m, 12, Sound::kStairs);
    Shot stairs = Capture("run1-stairs");
    std::string found;
    bool all = true;
    for (int i = 0; i < 10; ++i) {
      const int top = BarTop(stairs, BarColumn(i));
      const double want = BarTopRow(i * kStairStep);
      all &= top >= 0 && std::fabs(top - want) <= 2.0;
      char item[32];
      std::snprintf(item, sizeof item, "%s%d/%.0f", i ? " " : "", top, want);
      found += item;
    }
    Check(all, "run 1: ten bars as tall as their bands (top rows found/expected: %s)", found.c_str());
    const int x0 = BarColumn(0), x9 = BarColumn(9), base = 279;
    Check(Greenish(stairs, x0, base) && Reddish(stairs, x9, base),
          "run 1: the silent band's bar green, the loud band's red (%02x%02x%02x, %02x%02x%02x)", stairs.R(x0, base),
          stairs.G(x0, base), stairs.B(x0, base), stairs.R(x9, base), stairs.G(x9, base), stairs.B(x9, base));
  }

  if (window) PostKey(window, VK_F3);
  RunFrames(m, 12, Sound::kSilence);
  wave = FindWaveform(Capture("run1-f3-silence"));
  Check(wave.columns >= 80 && wave.median_row >= 470 && wave.median_row <= 475,
        "run 1: F3 shows the silent waveform at row 472 (%d columns, row %d)", wave.columns, wave.median_row);

  RunFrames(m, 12, Sound::kLoud);
  Shot loud = Capture("run1-f3-loud");
  wave = FindWaveform(loud);
  Check(wave.columns >= 80 && wave.median_row >= 462 && wave.median_row <= 468,
        "run 1: the loudest samples raise the line to row 465 (%d columns, row %d)", wave.columns,
        wave.median_row);
  if (bars) {
    Bars b = FindBars(loud);
    Check(b.red >= 300 && b.green < 30 && b.top_row <= 262,
          "run 1: loud bands show tall red bars (%d red, %d green, top row %d)", b.red, b.green, b.top_row);
  }

  if (window) PostKey(window, VK_F6);
  RunFrames(m, 12, Sound::kLoud);
  Shot off = Capture("run1-f6");
  wave = FindWaveform(off);
  Check(wave.columns < 20, "run 1: F6 hides the waveform (%d columns)", wave.columns);
  if (bars) {
    Bars b = FindBars(off);
    Check(b.red + b.green < 10, "run 1: F6 hides the bars (%d red, %d green)", b.red, b.green);
  }
  if (window) PostKey(window, VK_F6);
  Check(!RunFrames(m, 20, Sound::kBeat), "run 1: F3 and F6 do not end the run");
  if (screens) CheckScreens(m, window);

  EndRun("run 1", m, window, true);
  CheckQuitCalls("run 1");
  Check(GetPrivateProfileIntA("Glimmerax", "Screen_x", -1, ini.c_str()) == 0 &&
            GetPrivateProfileIntA("Glimmerax", "Screen_y", -1, ini.c_str()) == 0,
        "run 1: plugin.ini holds Screen_x 0, Screen_y 0 (%d, %d)",
        static_cast<int>(GetPrivateProfileIntA("Glimmerax", "Screen_x", -1, ini.c_str())),
        static_cast<int>(GetPrivateProfileIntA("Glimmerax", "Screen_y", -1, ini.c_str())));
  const DEVMODEA after = CurrentMode();
  Check(ModeText(after) == ModeText(before), "run 1: display mode restored (%s)", ModeText(after).c_str());

  // Run 2 in the same loaded library: a new class, window and context; the
  // world is rebuilt (the waveform is off again) and there is no fade.
  g_sys = SystemCalls();
  Check(Guarded("Init", m->init, m) == 0, "run 2: Init returns 0");
  HWND window2 = PluginWindow();
  Check(window2 != nullptr && ClassRegistered(lib.dll), "run 2: class registered again and window made");
  if (window2) CheckWindow("run 2", window2, lib.dll);
  if (window2) CheckInitCalls("run 2", lib.dll, window2);
  Check(!RunFrames(m, 30, Sound::kBeat), "run 2: 30 frames, no quit");
  Shot second = Capture("run2-beat");
  const int lit2 = CountNonBlack(second);
  Check(lit2 >= (art ? kWidth * kHeight / 5 : 200), "run 2: picture not black without a fade (%d lit pixels)", lit2);
  wave = FindWaveform(second);
  Check(wave.columns < 20, "run 2: waveform off again after world setup (%d columns)", wave.columns);
  if (bars) {
    Bars b = FindBars(second);
    Check(b.green + b.red >= 40, "run 2: bars on screen (%d green, %d red)", b.green, b.red);
  }
  EndRun("run 2", m, window2, true);
  CheckQuitCalls("run 2");
  Check(Boxes().size() == 1, "no box but the about box in either run (%u boxes in all)", static_cast<unsigned>(Boxes().size()));

  Check(FreeLibrary(lib.dll) != 0, "FreeLibrary");
}

static void Fatal(const char* dll_path, HWND parent, const std::string& expected, bool owned_by_plugin) {
  Loaded lib;
  if (!Load(dll_path, parent, &lib)) return;
  HostModule* m = lib.module;
  const DEVMODEA before = CurrentMode();

  // Run 1: one box with the first message, closed by the host; the quit
  // message is posted and Init still returns 0 with its window made.
  g_sys = SystemCalls();
  Check(Guarded("Init", m->init, m) == 0, "run 1: Init returns 0 after the error");
  // A box owned by no window comes from the refused display mode.
  CheckModeCalls("run 1", owned_by_plugin);
  auto boxes = Boxes();
  Check(boxes.size() == 1, "run 1: exactly one box (%u)", static_cast<unsigned>(boxes.size()));
  if (!boxes.empty()) {
    Check(boxes[0].caption == kErrorCaption, "run 1: box caption \"%s\"", boxes[0].caption.c_str());
    Check(boxes[0].text == expected, "run 1: box text \"%s\" (expected \"%s\")", Escaped(boxes[0].text).c_str(),
          Escaped(expected).c_str());
  }
  HWND window = PluginWindow();
  Check(window != nullptr, "run 1: the window is still made");
  if (!boxes.empty()) {
    if (owned_by_plugin)
      Check(window && boxes[0].owner == window, "run 1: box owned by the plug-in's window");
    else
      Check(boxes[0].owner == nullptr, "run 1: box owned by no window (none existed yet)");
  }
  Check(WaitForQuit(300), "run 1: the report posts the quit message");
  Guarded("Quit", m->quit, m);
  Check(!IsWindow(window) && !ClassRegistered(lib.dll), "run 1: Quit destroys the window and unregisters the class");
  Check(WaitForQuit(200), "run 1: the window's destruction posts the quit message");
  Check(ModeText(CurrentMode()) == ModeText(before), "run 1: display mode back to %s", ModeText(before).c_str());

  // Run 2: the guard keeps every later report silent.
  Check(Guarded("Init", m->init, m) == 0, "run 2: Init returns 0");
  HWND window2 = PluginWindow();
  Check(window2 != nullptr, "run 2: window made");
  Check(!RunFrames(m, 30, Sound::kBeat), "run 2: no quit message while running");
  Check(Boxes().size() == 1, "run 2: no box (%u in all)", static_cast<unsigned>(Boxes().size()));
  Check(IsWindow(window2) != 0, "run 2: the window stays open");
  Capture("fatal-run2");
  EndRun("run 2", m, window2, false);
  Check(Boxes().size() == 1, "run 2: still one box after Quit");
  Check(ModeText(CurrentMode()) == ModeText(before), "run 2: display mode %s", ModeText(before).c_str());

  Check(FreeLibrary(lib.dll) != 0, "FreeLibrary");
}

// ---------------------------------------------------------------- one process over time

// What the process holds: kernel handles, GDI and USER objects, private bytes.
// Wine leaves some of these calls unimplemented; there the handles are
// counted in the system's handle table, USER objects stand for the process's
// windows, and GDI objects cannot be counted (checked on Windows by hand).
struct Resources {
  DWORD handles = 0, gdi = 0, user = 0;
  bool gdi_known = false, user_known = false;
  SIZE_T private_bytes = 0;
};

struct HandleEntry {
  USHORT pid, creator;
  UCHAR type, attributes;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};

static DWORD HandlesInSystemTable() {
  using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  constexpr ULONG kSystemHandleInformation = 16;
  const auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  std::vector<ULONG_PTR> buffer(1 << 18);
  ULONG length = 0;
  if (query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size() * sizeof buffer[0]), &length) != 0)
    return 0;
  const ULONG count = static_cast<ULONG>(buffer[0]);
  const auto* entries = reinterpret_cast<const HandleEntry*>(&buffer[1]);
  DWORD mine = 0;
  for (ULONG i = 0; i < count; ++i) mine += entries[i].pid == GetCurrentProcessId();
  return mine;
}

static BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<DWORD*>(count);
  return TRUE;
}
static BOOL CALLBACK CountOwnWindow(HWND window, LPARAM count) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<DWORD*>(count);
  EnumChildWindows(window, CountChild, count);
  return TRUE;
}

static DWORD CountHandles() {
  DWORD handles = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &handles) || handles == 0) handles = HandlesInSystemTable();
  return handles;
}

static Resources Measure() {
  Resources r;
  r.handles = CountHandles();
  SetLastError(0);
  r.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  r.gdi_known = GetLastError() != ERROR_CALL_NOT_IMPLEMENTED && r.gdi != 0;
  SetLastError(0);
  r.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  r.user_known = GetLastError() != ERROR_CALL_NOT_IMPLEMENTED && r.user != 0;
  if (!r.user_known) {
    r.user = 0;
    EnumWindows(CountOwnWindow, reinterpret_cast<LPARAM>(&r.user));
  }
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  // The commit charge: the private bytes (Wine leaves PrivateUsage at 0).
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) r.private_bytes = pmc.PagefileUsage;
  return r;
}

// Growth allowed over the second half of the cycles, after the first half
// has warmed up the heaps and the GL driver. Under Wine the commit charge of
// the whole cast's runs still climbs there, by more the more picture data a
// run uploads (about 170 KiB a cycle with a 7 MB pack, 230 to 275 KiB with
// the 13 MB one), where the same runs natively (player_cycles, 10 against 40
// runs) keep their peak resident size flat: a leak of one of the larger
// pictures or models a cycle does not fit.
static constexpr DWORD kHandleSlack = 3, kGuiSlack = 2;
static constexpr SIZE_T kPrivateSlackPerCycle = 384 * 1024;
// Wine's heap grows in steps (1.7 to 2.5 MB seen, once each, at a time that
// moves with the load); a leak grows between every two samples (1 KiB a frame
// is about 1 MB between samples of a 3.5-minute soak).
static constexpr SIZE_T kSoakSlack = 2048 * 1024;  // growth allowed after the warm-up in small steps
static constexpr SIZE_T kSoakStep = 4096 * 1024;   // or in one step
static constexpr SIZE_T kSoakFlat = 256 * 1024;    // growth between two samples that counts as none
static constexpr double kSoakWarmUpMinutes = 2.4;  // the first cycle (115 s) and the second's start
static constexpr int kLeastWarmUpCycles = 2;
static constexpr DWORD kStuckLimitMs = 10000;

// A window on a thread of its own that never dispatches its messages, as a
// busy player's window would be: anything Init or Quit sends to every window
// (the display-change broadcast) must not wait for it.
static HANDLE g_stuck_release = nullptr;
static DWORD WINAPI StuckWindowThread(LPVOID ready) {
  CreateWindowExA(0, "VisHostMain", "stuck", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 100, 50, nullptr, nullptr,
                  GetModuleHandleA(nullptr), nullptr);
  SetEvent(static_cast<HANDLE>(ready));
  WaitForSingleObject(g_stuck_release, INFINITE);
  return 0;
}

// Init, Render with the keys F1 to F8 and Esc, Quit, `cycles` times in one
// loaded library, with the about box between runs.
static void Cycles(const char* dll_path, HWND parent, int cycles) {
  Loaded lib;
  if (!Load(dll_path, parent, &lib)) return;
  HostModule* m = lib.module;
  const DEVMODEA before = CurrentMode();

  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_stuck_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE stuck = CreateThread(nullptr, 0, StuckWindowThread, ready, 0, nullptr);
  WaitForSingleObject(ready, 5000);

  g_count_mode_handles = true;
  const int warm_up = std::max(kLeastWarmUpCycles, cycles / 2);
  Resources base, worst;
  bool windows_gone = true, classes_gone = true, modes_back = true, quits = true, inits = true, boxes_ok = true;
  DWORD slowest_init = 0, slowest_quit = 0, stuck_init = 0, stuck_quit = 0;
  std::size_t boxes = Boxes().size();
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    Guarded("Config", m->config, m);
    WaitForQuit(50);  // the watcher closes the box
    boxes_ok &= Boxes().size() == boxes + 1 && Boxes().back().caption == kTitle;
    boxes = Boxes().size();

    DWORD t = GetTickCount();
    inits &= Guarded("Init", m->init, m) == 0;
    slowest_init = std::max(slowest_init, GetTickCount() - t);
    HWND window = PluginWindow();
    RunFrames(m, 10, Sound::kRandom);
    for (WPARAM key = VK_F1; key <= VK_F8; ++key) {
      if (window) PostKey(window, key);
      RunFrames(m, 3, Sound::kRandom);
    }
    if (window) PostKey(window, VK_ESCAPE);
    quits &= RunFrames(m, 40, Sound::kRandom);
    t = GetTickCount();
    Guarded("Quit", m->quit, m);
    slowest_quit = std::max(slowest_quit, GetTickCount() - t);
    WaitForQuit(100);  // the window's destruction posts one more quit message

    if (cycle == 1) {
      // The stuck window only for the first cycle: the messages queued for
      // it are its thread's, not the plug-in's, and go when it ends.
      SetEvent(g_stuck_release);
      WaitForSingleObject(stuck, 2000);
      stuck_init = slowest_init;
      stuck_quit = slowest_quit;
      slowest_init = slowest_quit = 0;
    }
    windows_gone &= !IsWindow(window) && !PluginWindow();
    classes_gone &= !ClassRegistered(lib.dll);
    modes_back &= ModeText(CurrentMode()) == ModeText(before);
    Resources now = Measure();
    now.handles -= static_cast<DWORD>(g_mode_handles);
    std::printf("# cycle %d: %lu handles (and %ld kept by the display-mode changes), %s GDI objects, %lu %s, %lu KiB private, Render %.3f ms a call\n", cycle,
                static_cast<unsigned long>(now.handles), static_cast<long>(g_mode_handles),
                now.gdi_known ? std::to_string(now.gdi).c_str() : "?",
                static_cast<unsigned long>(now.user), now.user_known ? "USER objects" : "windows",
                static_cast<unsigned long>(now.private_bytes / 1024), 1000.0 * g_render_seconds / g_render_calls);
    std::fflush(stdout);
    if (cycle == warm_up) base = worst = now;
    if (cycle > warm_up) {
      worst.handles = std::max(worst.handles, now.handles);
      worst.gdi = std::max(worst.gdi, now.gdi);
      worst.user = std::max(worst.user, now.user);
      worst.private_bytes = std::max(worst.private_bytes, now.private_bytes);
    }
  }
  Check(inits, "%d cycles: every Init returns 0", cycles);
  Check(quits, "%d cycles: Esc posts the quit message in every cycle", cycles);
  Check(boxes_ok, "%d cycles: Config shows the about box between runs", cycles);
  Check(windows_gone && classes_gone, "%d cycles: no window or class of the plug-in left after any Quit", cycles);
  Check(modes_back, "%d cycles: the display mode %s after every Quit", cycles, ModeText(before).c_str());
  // The display-mode change is broadcast to every top-level window; Wine
  // waits a while for one whose thread does not answer, then goes on.
  Check(stuck_init < kStuckLimitMs && stuck_quit < kStuckLimitMs,
        "%d cycles: Init and Quit return while another thread's window pumps no messages (%lu and %lu ms; "
        "%lu and %lu ms at most without it)",
        cycles, static_cast<unsigned long>(stuck_init), static_cast<unsigned long>(stuck_quit),
        static_cast<unsigned long>(slowest_init), static_cast<unsigned long>(slowest_quit));
  if (cycles > warm_up) {
    Check(worst.handles <= base.handles + kHandleSlack,
          "cycles %d to %d: handles, but those the display-mode changes keep, stay at %lu (at most %lu)", warm_up,
          cycles,
          static_cast<unsigned long>(base.handles), static_cast<unsigned long>(worst.handles));
    if (base.gdi_known)
      Check(worst.gdi <= base.gdi + kGuiSlack, "cycles %d to %d: GDI objects stay at %lu (at most %lu)", warm_up, cycles,
            static_cast<unsigned long>(base.gdi), static_cast<unsigned long>(worst.gdi));
    else
      std::printf("# %d cycles: GDI objects cannot be counted here (GetGuiResources is not implemented)\n", cycles);
    Check(worst.user <= base.user + kGuiSlack, "cycles %d to %d: %s stay at %lu (at most %lu)", warm_up, cycles,
          base.user_known ? "USER objects" : "the process's windows", static_cast<unsigned long>(base.user),
          static_cast<unsigned long>(worst.user));
    Check(worst.private_bytes <= base.private_bytes + kPrivateSlackPerCycle * static_cast<SIZE_T>(cycles - warm_up),
          "cycles %d to %d: private bytes stay at %lu KiB (at most %lu KiB)", warm_up, cycles,
          static_cast<unsigned long>(base.private_bytes / 1024), static_cast<unsigned long>(worst.private_bytes / 1024));
  }
  g_count_mode_handles = false;
  Check(FreeLibrary(lib.dll) != 0, "FreeLibrary");
}

// The process's handles in the system's table, by value, with their types.
static std::map<USHORT, std::string> OwnHandles() {
  using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  using ObjectFn = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
  const auto object = reinterpret_cast<ObjectFn>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQueryObject")));
  std::map<USHORT, std::string> out;
  if (!query || !object) return out;
  std::vector<ULONG_PTR> buffer(1 << 18);
  ULONG length = 0;
  if (query(16, buffer.data(), static_cast<ULONG>(buffer.size() * sizeof buffer[0]), &length) != 0) return out;
  const ULONG count = static_cast<ULONG>(buffer[0]);
  const auto* entries = reinterpret_cast<const HandleEntry*>(&buffer[1]);
  for (ULONG i = 0; i < count; ++i) {
    if (entries[i].pid != GetCurrentProcessId()) continue;
    std::vector<ULONG_PTR> info(256);
    std::string type = "?";
    // ObjectTypeInformation: a UNICODE_STRING with the type's name first.
    if (object(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(entries[i].handle)), 2, info.data(),
               static_cast<ULONG>(info.size() * sizeof info[0]), nullptr) == 0) {
      struct CountedText {
        USHORT length, capacity;
        const WCHAR* buffer;
      };
      const auto* name = reinterpret_cast<const CountedText*>(info.data());
      type.clear();
      for (USHORT c = 0; c < name->length / 2; ++c) type += static_cast<char>(name->buffer[c]);
    }
    out[entries[i].handle] = type;
  }
  return out;
}

// The types of the handles in `now` that were not in `before`.
static std::string NewHandleTypes(const std::map<USHORT, std::string>& before,
                                  const std::map<USHORT, std::string>& now) {
  std::string types;
  for (const auto& [handle, type] : now)
    if (!before.count(handle)) types += (types.empty() ? "" : ", ") + type;
  return types.empty() ? "none" : types;
}

// Growth allowed from the first load and unload cycle to the last: Wine's
// own heaps and the GL driver's still settle; a run's libraries (35 MB with
// the pack) do not fit.
static constexpr SIZE_T kLoadsSlack = 8 * 1024 * 1024;
static constexpr DWORD kLoadsRenderMs = 500;

// The classic player's way: LoadLibrary, Init, half a second of Render, Quit
// and FreeLibrary, `cycles` times in one process; then LoadLibrary and
// FreeLibrary alone as often. Memory and handles must stay flat.
static void Loads(const char* dll_path, HWND parent, int cycles) {
  // The player imports winmm itself; Wine's winmm leaves registry keys open
  // each time it is unloaded, which would hide the plug-in's own count.
  const HMODULE winmm = LoadLibraryA("winmm.dll");
  Resources first, last;
  bool inits = true, loads = true;
  g_count_mode_handles = true;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    Loaded lib;
    g_quiet_checks = true;
    const bool loaded = Load(dll_path, parent, &lib);
    g_quiet_checks = false;
    if (!loaded) {
      loads = false;
      break;
    }
    HostModule* m = lib.module;
    inits &= Guarded("Init", m->init, m) == 0;
    RunFrames(m, static_cast<int>(kLoadsRenderMs / static_cast<DWORD>(m->delay_ms)), Sound::kRandom);
    Guarded("Quit", m->quit, m);
    WaitForQuit(100);  // the window's destruction posts one more quit message
    loads &= FreeLibrary(lib.dll) != 0;
    loads &= GetModuleHandleA(dll_path) == nullptr;
    Resources now = Measure();
    now.handles -= static_cast<DWORD>(g_mode_handles);
    std::printf("# load cycle %d: %lu handles (and %ld kept by the display-mode changes), %lu KiB private\n", cycle,
                static_cast<unsigned long>(now.handles), static_cast<long>(g_mode_handles),
                static_cast<unsigned long>(now.private_bytes / 1024));
    std::fflush(stdout);
    if (cycle == 1) first = now;
    last = now;
  }
  g_count_mode_handles = false;
  Check(loads, "%d load cycles: every LoadLibrary and FreeLibrary succeeds, and the DLL is gone after each", cycles);
  Check(inits, "%d load cycles: every Init returns 0", cycles);
  Check(last.private_bytes <= first.private_bytes + kLoadsSlack,
        "load cycles 1 to %d: private bytes from %lu KiB to %lu KiB (at most %lu KiB more)", cycles,
        static_cast<unsigned long>(first.private_bytes / 1024), static_cast<unsigned long>(last.private_bytes / 1024),
        static_cast<unsigned long>(kLoadsSlack / 1024));
  Check(last.handles <= first.handles + kHandleSlack,
        "load cycles 1 to %d: handles, but those the display-mode changes keep, from %lu to %lu", cycles,
        static_cast<unsigned long>(first.handles), static_cast<unsigned long>(last.handles));

  // LoadLibrary and FreeLibrary alone.
  const DWORD before = CountHandles();
  const auto table_before = OwnHandles();
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    HMODULE dll = LoadLibraryA(dll_path);
    if (dll) FreeLibrary(dll);
  }
  const DWORD after = CountHandles();
  Check(after <= before + kHandleSlack, "%d LoadLibrary and FreeLibrary alone: handles from %lu to %lu (new: %s)",
        cycles, static_cast<unsigned long>(before), static_cast<unsigned long>(after),
        NewHandleTypes(table_before, OwnHandles()).c_str());
  if (winmm) FreeLibrary(winmm);
}

// One run of `minutes` with Render at the module's delay and random sound:
// memory sampled each tenth of the run must stay flat after the first.
static void Soak(const char* dll_path, HWND parent, double minutes) {
  Loaded lib;
  if (!Load(dll_path, parent, &lib)) return;
  HostModule* m = lib.module;
  Check(Guarded("Init", m->init, m) == 0, "soak: Init returns 0");
  const DWORD total = static_cast<DWORD>(minutes * 60000.0);
  const DWORD start = GetTickCount();
  constexpr int kSamples = 10;
  std::vector<SIZE_T> samples;
  bool quit = false;
  while (!quit && GetTickCount() - start < total) {
    quit = RunFrames(m, 20, Sound::kRandom);
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= total / kSamples * (samples.size() + 1)) {
      samples.push_back(Measure().private_bytes);
      std::printf("# soak %.1f min: %lu KiB private, Render %.3f ms a call over %d calls\n", elapsed / 60000.0,
                  static_cast<unsigned long>(samples.back() / 1024), 1000.0 * g_render_seconds / g_render_calls,
                  g_render_calls);
      std::fflush(stdout);
    }
  }
  Check(!quit, "soak: no quit message in %.1f minutes", minutes);
  // The stanzas of the first cycle each bring the driver views of their own,
  // and the second cycle's start one more step (Wine's, about 1.7 MB, at a
  // time that moves with the load); from the first sample after the warm-up
  // on it must stay.
  const std::size_t warm = static_cast<std::size_t>(kSoakWarmUpMinutes / minutes * kSamples);
  if (Check(samples.size() >= warm + 2, "soak: %u memory samples, %u of them after %.1f minutes of warm-up",
            static_cast<unsigned>(samples.size()), static_cast<unsigned>(samples.size() - std::min(warm, samples.size())),
            kSoakWarmUpMinutes)) {
    // After the warm-up: a growth of at most kSoakSlack in all, or a single
    // step of at most kSoakStep with no growth between every other two samples.
    int steps = 0;
    SIZE_T largest = 0;
    for (std::size_t i = warm + 1; i < samples.size(); ++i) {
      const SIZE_T grown = samples[i] > samples[i - 1] ? samples[i] - samples[i - 1] : 0;
      if (grown > kSoakFlat) ++steps;
      largest = std::max(largest, grown);
    }
    const SIZE_T most = *std::max_element(samples.begin() + static_cast<std::ptrdiff_t>(warm), samples.end());
    const SIZE_T grown_in_all = most - samples[warm];
    Check(grown_in_all <= kSoakSlack || (steps <= 1 && largest <= kSoakStep),
          "soak: private bytes flat: %lu KiB after the warm-up, %lu KiB at the end, %d steps, the largest %lu KiB",
          static_cast<unsigned long>(samples[warm] / 1024), static_cast<unsigned long>(samples.back() / 1024), steps,
          static_cast<unsigned long>(largest / 1024));
  }
  HWND window = PluginWindow();
  if (window) PostKey(window, VK_ESCAPE);
  Check(RunFrames(m, 40, Sound::kRandom), "soak: Esc posts the quit message");
  Guarded("Quit", m->quit, m);
  WaitForQuit(100);
  Check(FreeLibrary(lib.dll) != 0, "FreeLibrary");
}

// ---------------------------------------------------------------- the host's own GL

// A small window of the host's with a GL context of its own, as a host that
// draws its own picture beside the plug-in's would have.
struct HostGL {
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC context = nullptr;
};

static HostGL MakeHostGL(int left) {
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "VisHostGL";
  RegisterClassA(&wc);  // fails harmlessly once registered
  HostGL h;
  h.window = CreateWindowExA(0, "VisHostGL", "host GL", WS_POPUP | WS_VISIBLE, left, 0, 16, 16, nullptr, nullptr,
                             wc.hInstance, nullptr);
  h.dc = GetDC(h.window);
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 16;
  SetPixelFormat(h.dc, ChoosePixelFormat(h.dc, &pfd), &pfd);
  h.context = wglCreateContext(h.dc);
  return h;
}

static void FreeHostGL(HostGL& h) {
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(h.context);
  ReleaseDC(h.window, h.dc);
  DestroyWindow(h.window);
}

// One frame of the host's, drawn into whatever context is current as a host
// that trusts its own to be: a red that no neighbouring frame has. True when
// its own back buffer holds it, read back with its own context made current.
static bool HostFrameLands(const HostGL& h, int frame) {
  const int red = 16 * (frame % 15) + 8;
  glClearColor(static_cast<float>(red) / 255.0f, 0.5f, 0.25f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  const bool current = wglGetCurrentContext() == h.context && wglGetCurrentDC() == h.dc;
  wglMakeCurrent(h.dc, h.context);
  GLubyte pixel[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  return current && std::abs(static_cast<int>(pixel[0]) - red) <= 8;
}

static constexpr int kHostFrames = 90;

struct HostGLRun {
  HostModule* m;
  int landed = 0;
};

// Render and the host's frame after it, kHostFrames times, on the calling
// thread with a window and context of the host's own current.
static void HostFrames(HostGLRun& run, int left) {
  HostGL h = MakeHostGL(left);
  wglMakeCurrent(h.dc, h.context);
  for (int frame = 0; frame < kHostFrames; ++frame) {
    FillSound(run.m, Sound::kRandom);
    Guarded("Render", run.m->render, run.m);
    run.landed += HostFrameLands(h, frame);
    Sleep(static_cast<DWORD>(run.m->delay_ms));
  }
  FreeHostGL(h);
}

static DWORD WINAPI HostFramesThread(LPVOID arg) {
  HostFrames(*static_cast<HostGLRun*>(arg), 40);
  return 0;
}

// A host drawing GL of its own around Render: on the thread of Init, and on
// a second thread while the first pumps. Every frame of the host's lands in
// its own context.
static void HostOwnGL(const char* dll_path, HWND parent) {
  Loaded lib;
  if (!Load(dll_path, parent, &lib)) return;
  HostModule* m = lib.module;

  HostGL main_gl = MakeHostGL(0);
  wglMakeCurrent(main_gl.dc, main_gl.context);
  Check(Guarded("Init", m->init, m) == 0, "host GL: Init returns 0");
  Check(wglGetCurrentContext() == main_gl.context && wglGetCurrentDC() == main_gl.dc,
        "host GL: after Init the host's own context is current again");
  FreeHostGL(main_gl);
  HostGLRun same{m};
  HostFrames(same, 0);
  Check(same.landed == kHostFrames, "host GL: Render on the thread of Init: %d of %d host frames land in the host's context",
        same.landed, kHostFrames);

  HostGLRun other{m};
  HANDLE thread = CreateThread(nullptr, 0, HostFramesThread, &other, 0, nullptr);
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, kHangMs, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) PumpMessages();
  CloseHandle(thread);
  Check(other.landed == kHostFrames, "host GL: Render on a second thread: %d of %d host frames land in the host's context",
        other.landed, kHostFrames);
  HWND window = PluginWindow();
  if (window) PostKey(window, VK_ESCAPE);
  Check(RunFrames(m, 40, Sound::kRandom), "host GL: Esc posts the quit message");
  Guarded("Quit", m->quit, m);
  WaitForQuit(100);
  Check(FreeLibrary(lib.dll) != 0, "FreeLibrary");
}

// ---------------------------------------------------------------- Quit from elsewhere

// The thread of Init, the window's: Init, some frames with its messages
// pumped, then either pumping on or blocked until released, and pumping
// until the window is gone.
struct WindowThread {
  HostModule* m = nullptr;
  bool block = false;
  bool ends = false;  // once released, the thread ends without pumping again
  HANDLE ready = nullptr, release = nullptr;
  int init_result = -1;
  HWND window = nullptr;
  bool window_gone = false, cursor_showing = false;
};

static constexpr int kWindowGoneTries = 2000;  // of 5 ms each

static DWORD WINAPI WindowThreadRun(LPVOID arg) {
  auto& t = *static_cast<WindowThread*>(arg);
  t.init_result = Guarded("Init", t.m->init, t.m);
  t.window = PluginWindow();
  RunFrames(t.m, 20, Sound::kBeat);
  SetEvent(t.ready);
  if (t.block) WaitForSingleObject(t.release, INFINITE);
  if (t.ends) return 0;
  for (int i = 0; i < kWindowGoneTries && IsWindow(t.window); ++i) {
    PumpMessages();
    Sleep(5);
  }
  t.window_gone = !IsWindow(t.window);
  t.cursor_showing = CursorShowing();
  PumpMessages();  // the window's destruction posted a quit message here
  return 0;
}

// A host whose interface thread stops the visualization: Init, its pump and
// Render on a thread of their own, Quit on the main thread, first while that
// thread pumps, then while it is blocked; then a run on the main thread.
static void QuitElsewhere(const char* dll_path, HWND parent) {
  Loaded lib;
  if (!Load(dll_path, parent, &lib)) return;
  HostModule* m = lib.module;
  const DEVMODEA before = CurrentMode();
  struct Case {
    const char* how;
    bool block, ends;
  };
  for (const Case c : {Case{"while the window's thread pumps", false, false},
                       Case{"while the window's thread blocks", true, false},
                       Case{"and the window's thread ends without pumping again", true, true}}) {
    const char* how = c.how;
    const bool block = c.block;
    WindowThread t;
    t.m = m;
    t.block = block;
    t.ends = c.ends;
    t.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    t.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, WindowThreadRun, &t, 0, nullptr);
    WaitForSingleObject(t.ready, kHangMs);
    Guarded("Quit", m->quit, m);  // a Quit that hangs is reported with the stacks
    Check(ModeText(CurrentMode()) == ModeText(before), "Quit %s: the display mode %s at once", how,
          ModeText(CurrentMode()).c_str());
    if (!block) {
      bool hidden = false;
      for (int i = 0; i < kWindowGoneTries && !hidden; ++i) {
        hidden = !IsWindow(t.window) || !IsWindowVisible(t.window);
        if (!hidden) Sleep(5);
      }
      Check(hidden, "Quit %s: the window is hidden", how);
    }
    SetEvent(t.release);
    WaitForSingleObject(thread, kHangMs);
    CloseHandle(thread);
    CloseHandle(t.ready);
    CloseHandle(t.release);
    Check(t.init_result == 0 && t.window != nullptr, "Quit %s: Init on that thread returned 0 with a window", how);
    if (c.ends) {
      // The system destroys an ended thread's windows; the class stays.
      Check(!IsWindow(t.window), "Quit %s: the window goes with its thread", how);
      continue;
    }
    Check(t.window_gone, "Quit %s: the window's thread destroys the window", how);
    Check(!ClassRegistered(lib.dll), "Quit %s: the class is unregistered", how);
    Check(t.cursor_showing, "Quit %s: the cursor shows again", how);
  }

  // The main thread runs the plug-in next, as usual.
  const std::size_t boxes = Boxes().size();
  Check(Guarded("Init", m->init, m) == 0, "after Quit from elsewhere: Init on the main thread returns 0");
  HWND window = PluginWindow();
  Check(window != nullptr && IsWindowVisible(window), "after Quit from elsewhere: the new window shows");
  RunFrames(m, 20, Sound::kBeat);
  // A second Init without Quit: the error box and 1; the run goes on.
  Check(Guarded("Init", m->init, m) == 1, "a second Init without Quit returns 1");
  WaitForQuit(200);  // the watcher closes the box
  Check(Boxes().size() == boxes + 1 && Boxes().back().text == "Error registering window class" &&
            Boxes().back().caption == kTitle,
        "a second Init without Quit shows \"Error registering window class\"");
  Check(PluginWindow() == window && IsWindowVisible(window), "a second Init without Quit leaves the run's window");
  if (window) PostKey(window, VK_ESCAPE);
  Check(RunFrames(m, 40, Sound::kBeat), "after Quit from elsewhere: Esc posts the quit message");
  Guarded("Quit", m->quit, m);
  WaitForQuit(100);
  Check(Boxes().size() == boxes + 1, "after Quit from elsewhere: no other error box (%d shown)",
        static_cast<int>(Boxes().size() - boxes));
  Check(!IsWindow(window) && !ClassRegistered(lib.dll), "after Quit from elsewhere: Quit destroys the window and class");
  Check(FreeLibrary(lib.dll) != 0, "FreeLibrary");
}

// ---------------------------------------------------------------- thread modes

// Hosts other than the classic player call the entries from several threads.
//   split:   Init, the message pump and Quit on the main thread, Render on a second thread;
//   moving:  Render first on the main thread, then on a second thread, then on a
//            third while the second still lives;
//   offmain: the whole run, pump included, on a thread other than the main one
//            (the classic player's visualization thread).
// Each mode runs `runs` times in one loaded library: the hall on screen, F1's
// help (the first run, past the first stanza), Esc ending the run, and the
// handles and memory flat over the runs after the first.
enum class ThreadMode { kSplit, kMoving, kOffMain };

// A thread of the host's that calls Render at the module's delay while told
// to, and waits, alive, in between. The host keeps it for all its runs: under
// Wine each run drawn from a new thread leaves up to 1.5 MiB behind after the
// thread ends, and a bare program that only draws a new window's context from
// a new thread per run shows the same (flat when it draws from one thread).
struct Renderer {
  HostModule* m = nullptr;
  HANDLE thread = nullptr;
  HANDLE go = nullptr;
  volatile LONG state = 0;  // 0 idle, 1 rendering, 2 told to stop, 3 told to end
  volatile LONG sound = static_cast<LONG>(Sound::kBeat);
  double seconds = 0;  // of this run
  int calls = 0;
};

static DWORD WINAPI RenderLoop(LPVOID arg) {
  auto& r = *static_cast<Renderer*>(arg);
  LARGE_INTEGER frequency, start, stop;
  QueryPerformanceFrequency(&frequency);
  for (;;) {
    WaitForSingleObject(r.go, INFINITE);
    if (InterlockedCompareExchange(&r.state, 0, 0) == 3) return 0;
    while (InterlockedCompareExchange(&r.state, 0, 0) == 1) {
      FillSound(r.m, static_cast<Sound>(InterlockedCompareExchange(&r.sound, 0, 0)));
      QueryPerformanceCounter(&start);
      Guarded("Render", r.m->render, r.m);
      QueryPerformanceCounter(&stop);
      r.seconds += static_cast<double>(stop.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
      ++r.calls;
      Sleep(static_cast<DWORD>(r.m->delay_ms));
    }
    InterlockedExchange(&r.state, 0);
  }
}

static void StartRenderer(Renderer& r, HostModule* m) {
  r.m = m;
  if (!r.thread) {
    r.go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    r.thread = CreateThread(nullptr, 0, RenderLoop, &r, 0, nullptr);
  }
  InterlockedExchange(&r.state, 1);
  SetEvent(r.go);
}
static void StopRenderer(Renderer& r) {
  if (!r.thread) return;
  InterlockedCompareExchange(&r.state, 2, 1);
  while (InterlockedCompareExchange(&r.state, 0, 0) != 0) Sleep(1);
}
static void EndRenderer(Renderer& r) {
  if (!r.thread) return;
  StopRenderer(r);
  InterlockedExchange(&r.state, 3);
  SetEvent(r.go);
  WaitForSingleObject(r.thread, 5000);
  CloseHandle(r.thread);
  CloseHandle(r.go);
  r.thread = r.go = nullptr;
}

// Render's time per call in each mode, over all of its runs.
struct RenderTime {
  double seconds = 0;
  int calls = 0;
  void Add(double s, int n) {
    seconds += s;
    calls += n;
  }
  double Ms() const { return calls ? 1000.0 * seconds / calls : 0.0; }
};

// The thread that runs the host's part of one run, and where Render runs now.
struct ThreadRun {
  ThreadMode mode;
  HostModule* m;
  Renderer* renderer = nullptr;  // rendering in the background, or none: the host's thread renders
  RenderTime* time;
  Sound sound = Sound::kBeat;
};

// Goes on for `ms`: the host's thread pumps, and renders itself when no other
// thread does. True once the quit message came.
static bool Advance(ThreadRun& run, DWORD ms) {
  const DWORD start = GetTickCount();
  if (!run.renderer) {
    const double before = g_render_seconds;
    const int calls = g_render_calls;
    bool quit = false;
    while (!quit && GetTickCount() - start < ms) quit = RunFrames(run.m, 1, run.sound);
    run.time->Add(g_render_seconds - before, g_render_calls - calls);
    return quit;
  }
  InterlockedExchange(&run.renderer->sound, static_cast<LONG>(run.sound));
  return WaitForQuit(ms);
}

static const char* ModeName(ThreadMode mode) {
  switch (mode) {
    case ThreadMode::kSplit: return "split";
    case ThreadMode::kMoving: return "moving";
    case ThreadMode::kOffMain: return "offmain";
  }
  return "?";
}

// The first stanza lasts 15 s from the first tick, half a second after Init.
static constexpr DWORD kPastFirstStanzaMs = 16000;
static constexpr DWORD kShortRunMs = 1000;

// One run on the calling thread (the host's): Init, Render where the mode
// puts it, the hall, F1 in the first run, Esc, Quit. True when it ran whole.
static bool ThreadModeRun(ThreadMode mode, HostModule* m, int index, RenderTime* time, bool art, bool screens,
                          Renderer& first, Renderer& second) {
  char run_name[48];
  std::snprintf(run_name, sizeof run_name, "%s run %d", ModeName(mode), index);
  const DWORD init_at = GetTickCount();
  if (!Check(Guarded("Init", m->init, m) == 0, "%s: Init returns 0", run_name)) return false;
  HWND window = PluginWindow();
  if (!Check(window != nullptr && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(),
             "%s: the window belongs to the thread of Init (%s thread)", run_name,
             GetCurrentThreadId() == g_main_thread ? "the main" : "another"))
    return false;

  ThreadRun run{mode, m, nullptr, time};
  first.seconds = second.seconds = 0;
  first.calls = second.calls = 0;
  const DWORD run_ms = index == 1 ? kPastFirstStanzaMs : kShortRunMs;
  bool quit = false;
  if (mode == ThreadMode::kSplit) {
    StartRenderer(first, m);
    run.renderer = &first;
    quit = Advance(run, run_ms);
  } else if (mode == ThreadMode::kMoving) {
    // A third of the run on the host's own thread, a third on a second
    // thread, then on a third one while the second stays alive, idle.
    quit = Advance(run, run_ms / 3);
    StartRenderer(first, m);
    run.renderer = &first;
    quit = quit || Advance(run, run_ms / 3);
    StopRenderer(first);
    StartRenderer(second, m);
    run.renderer = &second;
    quit = quit || Advance(run, run_ms - 2 * (run_ms / 3));
  } else {
    quit = Advance(run, run_ms);
  }
  Check(!quit, "%s: no quit message while running", run_name);

  char shot_name[48];
  std::snprintf(shot_name, sizeof shot_name, "%s-run%d", ModeName(mode), index);
  const Shot hall = Capture(shot_name);
  const int lit = CountNonBlack(hall);
  const int least = art ? kWidth * kHeight / 5 : 200;
  Check(lit >= least, "%s: the hall on screen %.1f s after Init%s (%d lit pixels, at least %d)", run_name,
        (GetTickCount() - init_at) / 1000.0, index == 1 ? ", past the first stanza" : "", lit, least);

  if (index == 1 && screens) {
    run.sound = Sound::kSilence;
    Advance(run, 300);
    std::snprintf(shot_name, sizeof shot_name, "%s-run%d-before-f1", ModeName(mode), index);
    const Shot before = Capture(shot_name);
    PostKey(window, VK_F1);
    Advance(run, 400);
    std::snprintf(shot_name, sizeof shot_name, "%s-run%d-f1-help", ModeName(mode), index);
    const int help = CountNewGreenish(Capture(shot_name), before, kHelpLeft, kHelpTop, kHelpRight, kHelpBottom);
    Check(help >= 600, "%s: F1 shows the help text (%d pixels green that were not)", run_name, help);
    PostKey(window, VK_F1);
    run.sound = Sound::kBeat;
  }

  PostKey(window, VK_ESCAPE);
  quit = Advance(run, 2000);
  Check(quit, "%s: Esc posts the quit message to the thread that pumps the window's messages", run_name);
  StopRenderer(first);
  StopRenderer(second);
  time->Add(first.seconds + second.seconds, first.calls + second.calls);
  if (mode != ThreadMode::kOffMain)
    Check(first.calls > 0 && (mode != ThreadMode::kMoving || second.calls > 0),
          "%s: Render called from %s (%d and %d calls there)", run_name,
          mode == ThreadMode::kMoving ? "the host's thread, then two others" : "a second thread", first.calls,
          second.calls);
  Guarded("Quit", m->quit, m);
  WaitForQuit(100);  // the window's destruction posts one more quit message
  Check(!IsWindow(window) && !PluginWindow() && !ClassRegistered(m->library_instance),
        "%s: Quit destroys the window and unregisters the class", run_name);
  return quit;
}

struct ThreadModeArgs {
  ThreadMode mode;
  HostModule* m;
  int runs;
  bool art, screens;
  RenderTime time;
  std::vector<Resources> after;  // measured after each run
  Renderer first, second;        // the host's render threads, kept for all runs
};

static void ThreadModeRuns(ThreadModeArgs& a) {
  for (int i = 1; i <= a.runs; ++i) {
    if (!ThreadModeRun(a.mode, a.m, i, &a.time, a.art, a.screens, a.first, a.second)) break;
    Resources now = Measure();
    now.handles -= static_cast<DWORD>(g_mode_handles);
    a.after.push_back(now);
    std::printf("# %s run %d: %lu handles, %lu %s, %lu KiB private\n", ModeName(a.mode), i,
                static_cast<unsigned long>(now.handles), static_cast<unsigned long>(now.user),
                now.user_known ? "USER objects" : "windows", static_cast<unsigned long>(now.private_bytes / 1024));
    std::fflush(stdout);
  }
}

static DWORD WINAPI ThreadModeHost(LPVOID arg) {
  ThreadModeRuns(*static_cast<ThreadModeArgs*>(arg));
  return 0;
}

static void ThreadModes(const char* dll_path, HWND parent, ThreadMode mode, int runs, bool art, bool screens) {
  Loaded lib;
  if (!Load(dll_path, parent, &lib)) return;
  g_count_mode_handles = true;
  ThreadModeArgs a{mode, lib.module, runs, art, screens, {}, {}, {}, {}};
  if (mode == ThreadMode::kOffMain) {
    HANDLE host = CreateThread(nullptr, 0, ThreadModeHost, &a, 0, nullptr);
    WaitForSingleObject(host, INFINITE);
    CloseHandle(host);
  } else {
    ThreadModeRuns(a);
  }
  EndRenderer(a.first);
  EndRenderer(a.second);
  Check(static_cast<int>(a.after.size()) == runs, "%s: %d runs in a row in one process (%d ran whole)",
        ModeName(mode), runs, static_cast<int>(a.after.size()));
  // Flat after the warm-up runs: the first (long) run and the first short
  // ones warm the heaps and the driver up. Under Wine the commit charge of
  // these short runs still swings by up to 2 MiB from run to run, up and
  // down; a context left undeleted (all its textures) costs 8 MiB a run.
  constexpr std::size_t warm = 3;
  constexpr SIZE_T kSwing = 3 * 1024 * 1024;
  if (a.after.size() > warm) {
    const Resources& base = a.after[warm - 1];
    DWORD handles = 0, user = 0;
    SIZE_T bytes = 0;
    for (std::size_t i = warm; i < a.after.size(); ++i) {
      handles = std::max(handles, a.after[i].handles);
      user = std::max(user, a.after[i].user);
      bytes = std::max(bytes, a.after[i].private_bytes);
    }
    const int later = static_cast<int>(a.after.size() - warm);
    Check(handles <= base.handles + kHandleSlack && user <= base.user + kGuiSlack,
          "%s runs %d to %d: handles stay at %lu (at most %lu), windows at %lu (at most %lu)", ModeName(mode),
          static_cast<int>(warm),
          static_cast<int>(a.after.size()), static_cast<unsigned long>(base.handles),
          static_cast<unsigned long>(handles), static_cast<unsigned long>(base.user),
          static_cast<unsigned long>(user));
    Check(bytes <= base.private_bytes + kSwing + kPrivateSlackPerCycle * static_cast<SIZE_T>(later),
          "%s runs %d to %d: private bytes stay at %lu KiB (at most %lu KiB)", ModeName(mode), static_cast<int>(warm),
          static_cast<int>(a.after.size()), static_cast<unsigned long>(base.private_bytes / 1024),
          static_cast<unsigned long>(bytes / 1024));
  }
  g_count_mode_handles = false;
  std::printf("# %s: Render %.3f ms a call over %d calls\n", ModeName(mode), a.time.Ms(), a.time.calls);
  std::fflush(stdout);
  Check(FreeLibrary(lib.dll) != 0, "FreeLibrary");
}

// The host's own window: owner of the start-up boxes, as the player's main window is.
static HWND MakeParentWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "VisHostMain";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "VisHostMain", "vishost", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vishost <dll> normal <outdir> [--bars] [--art] [--screens] [--refuse D,...] [--modes D,...]\n"
                         "       vishost <dll> fatal <outdir> <expected text> none|plugin [--refuse D,...] "
                         "[--modes D,...]\n"
                         "       vishost <dll> cycles <outdir> <count>\n"
                         "       vishost <dll> loads <outdir> <count>\n"
                         "       vishost <dll> hostgl <outdir>\n"
                         "       vishost <dll> elsewhere <outdir>\n"
                         "       vishost <dll> soak <outdir> <minutes>\n"
                         "       vishost <dll> threads <outdir> split|moving|offmain|all <runs> [--art] [--screens]\n");
    return 2;
  }
  // --refuse D,D...: depths the host refuses; --modes D,D...: the depths the
  // DLL is expected to ask for (default 16).
  for (int i = 4; i + 1 < argc; ++i) {
    const bool refuse = std::strcmp(argv[i], "--refuse") == 0, modes = std::strcmp(argv[i], "--modes") == 0;
    if (!refuse && !modes) continue;
    std::vector<DWORD> bits;
    for (const char* p = argv[i + 1]; *p;) {
      char* end = nullptr;
      bits.push_back(std::strtoul(p, &end, 10));
      p = *end == ',' ? end + 1 : end + std::strlen(end);
    }
    (refuse ? g_refused_bits : g_expected_bits) = bits;
  }
  const char* dll = argv[1];
  const std::string scenario = argv[2];
  g_outdir = argv[3];
  CreateDirectoryA(g_outdir.c_str(), nullptr);

  InitializeCriticalSection(&g_box_lock);
  HANDLE watcher = CreateThread(nullptr, 0, BoxWatcher, nullptr, 0, nullptr);
  CloseHandle(CreateThread(nullptr, 0, HangWatcher, nullptr, 0, nullptr));
  HWND parent = MakeParentWindow();

  if (scenario == "normal") {
    bool bars = false, art = false, screens = false;
    for (int i = 4; i < argc; ++i) {
      bars |= std::strcmp(argv[i], "--bars") == 0;
      art |= std::strcmp(argv[i], "--art") == 0;
      screens |= std::strcmp(argv[i], "--screens") == 0;
    }
    Normal(dll, parent, bars, art, screens);
  } else if (scenario == "elsewhere") {
    QuitElsewhere(dll, parent);
  } else if (scenario == "hostgl") {
    HostOwnGL(dll, parent);
  } else if (scenario == "loads" && argc >= 5) {
    Loads(dll, parent, std::atoi(argv[4]));
  } else if (scenario == "cycles" && argc >= 5) {
    Cycles(dll, parent, std::atoi(argv[4]));
  } else if (scenario == "threads" && argc >= 6) {
    const std::string mode = argv[4];
    bool art = false, screens = false;
    for (int i = 6; i < argc; ++i) {
      art |= std::strcmp(argv[i], "--art") == 0;
      screens |= std::strcmp(argv[i], "--screens") == 0;
    }
    const ThreadMode modes[] = {ThreadMode::kSplit, ThreadMode::kMoving, ThreadMode::kOffMain};
    bool known = false;
    for (ThreadMode mo : modes)
      if (mode == ModeName(mo) || mode == "all") {
        ThreadModes(dll, parent, mo, std::atoi(argv[5]), art, screens);
        known = true;
      }
    if (!known) {
      std::fprintf(stderr, "vishost: unknown thread mode %s\n", mode.c_str());
      return 2;
    }
  } else if (scenario == "soak" && argc >= 5) {
    Soak(dll, parent, std::atof(argv[4]));
  } else if (scenario == "fatal" && argc >= 6) {
    Fatal(dll, parent, Unescaped(argv[4]), std::strcmp(argv[5], "plugin") == 0);
  } else {
    std::fprintf(stderr, "vishost: unknown scenario %s\n", scenario.c_str());
    return 2;
  }

  InterlockedExchange(&g_watching, 0);
  WaitForSingleObject(watcher, 2000);
  DestroyWindow(parent);
  if (g_render_calls > 0)
    std::printf("# Render: %.3f ms a call on average over %d calls\n", 1000.0 * g_render_seconds / g_render_calls,
                g_render_calls);
  std::printf("# vishost %s: %d ok, %d not ok\n", scenario.c_str(), g_passed, g_failed);
  std::fflush(stdout);
  return g_failed == 0 ? 0 : 1;
}
