// The host's visualization records and the plug-in's four entries.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int kVisHeaderVersion = 0x101;
constexpr int kSoundBytes = 576;

struct VisModule;

// Header record: found through winampVisGetHeader.
struct VisHeader {
  int version;                       // 0x101
  const char* description;           // "Quorvane - Glimmerax"
  VisModule* (*get_module)(int index);
};

// Module record. Its 32-bit layout is the host's published interface.
struct VisModule {
  const char* description;           // "Glimmerax"; also the settings section
  plat::Handle parent_window;        // host: owner of the start-up message boxes
  plat::Handle library_instance;     // host: the library's instance handle
  int sample_rate;                   // host; not read
  int channel_count;                 // host; not read
  int latency_ms;                    // 15
  int delay_ms;                      // 15, between frames
  int spectrum_channels;             // 2
  int waveform_channels;             // 2
  unsigned char spectrum_data[2][kSoundBytes];  // host, before each Render
  unsigned char waveform_data[2][kSoundBytes];  // host, before each Render
  void (*config)(VisModule* module);
  int (*init)(VisModule* module);
  int (*render)(VisModule* module);
  void (*quit)(VisModule* module);
  void* user_data;                   // never used
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(void*) == 4);
static_assert(__builtin_offsetof(VisModule, description) == 0);
static_assert(__builtin_offsetof(VisModule, parent_window) == 4);
static_assert(__builtin_offsetof(VisModule, library_instance) == 8);
static_assert(__builtin_offsetof(VisModule, sample_rate) == 12);
static_assert(__builtin_offsetof(VisModule, channel_count) == 16);
static_assert(__builtin_offsetof(VisModule, latency_ms) == 20);
static_assert(__builtin_offsetof(VisModule, delay_ms) == 24);
static_assert(__builtin_offsetof(VisModule, spectrum_channels) == 28);
static_assert(__builtin_offsetof(VisModule, waveform_channels) == 32);
static_assert(__builtin_offsetof(VisModule, spectrum_data) == 36);
static_assert(__builtin_offsetof(VisModule, waveform_data) == 1188);
static_assert(__builtin_offsetof(VisModule, config) == 2340);
static_assert(__builtin_offsetof(VisModule, init) == 2344);
static_assert(__builtin_offsetof(VisModule, render) == 2348);
static_assert(__builtin_offsetof(VisModule, quit) == 2352);
static_assert(__builtin_offsetof(VisModule, user_data) == 2356);
static_assert(sizeof(VisModule) == 2360);
static_assert(__builtin_offsetof(VisHeader, description) == 4);
static_assert(__builtin_offsetof(VisHeader, get_module) == 8);
static_assert(sizeof(VisHeader) == 12);
#endif

// The library's one export. Undecorated, cdecl.
extern "C" VisHeader* winampVisGetHeader();

VisModule* GetModule(int index);
void Config(VisModule* module);
int Init(VisModule* module);
int Render(VisModule* module);
void Quit(VisModule* module);

// Clock values of Render.
extern std::uint32_t g_world_time;       // ms; changed only by world setup and the 50 ms tick
extern std::uint32_t g_next_tick_time;   // ms; the reading after which the next tick runs
extern float g_animation_phase;          // MD2 key-frame blend, 0 after world setup
