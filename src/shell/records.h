// The host's visualization records: the header and the one module record,
// laid out as the host's published interface has them.
#pragma once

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
