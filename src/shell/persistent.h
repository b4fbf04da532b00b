// What persists across world setups within one load of the library: set at
// load, never reset by world setup or Quit. World setup's own values are the
// level's (shell/level.h); each kind's statics are its cast row's.
#pragma once

#include <cstdint>

#include "shell/fatal.h"

// The colour cycle behind the disco colour. Only the room changes it; its
// random start happens once per loading of the library.
struct DiscoCycle {
  float red, green, blue;  // each 0..1 once started
  float red_step, green_step, blue_step;
};
// A red component of exactly this value marks a cycle not yet started.
constexpr float kDiscoCycleNotStarted = 666.0f;
constexpr DiscoCycle kDiscoCycleAtLoad = {kDiscoCycleNotStarted, 0.0f, 0.0f, 0.07f, 0.03f, 0.04f};

// The light that the global dimming darkens by, followed every frame (a
// clock that went back counts as long enough ago).
struct DimmedLight {
  float level = 0.0f;
  std::uint32_t last_flash_ms = 0;  // the millisecond clock at the last flash's rise or end
  bool flashed = false;             // false: no rise yet
};

struct Persistent {
  float fade_value = 1.0f;     // the fade-in from black, down by 0.004 a frame to 0
  float working_level = 1.0f;  // the beat level as it is worked out
  DiscoCycle disco_cycle = kDiscoCycleAtLoad;
  float disco_light_angle = 0.0f;          // degrees about y; 2 more per drawn room, never wrapped
  float console_spin = 0.0f;               // degrees the flower has turned; one more per DrawConsole
  float text_cursor[3] = {};               // after the most recent PrintText
  int last_bound_texture = -1;             // GL name an on_draw bound last; -1 unknown
  unsigned char report_guard = 0;          // 1 once a fatal report was shown; nothing clears it
  char report_text[kReportTextSize] = {};  // the last formatted report
  int saved_x = 50, saved_y = 50;          // the window position kept in the settings
  std::uint32_t next_tick_time = 0;        // ms; the reading after which the next tick runs
  std::uint32_t texture_generation = 0;    // how many times texture names have started again from 0
  DimmedLight dimmed_light;                // the global dimming's light and its last flash
};

inline Persistent g_persistent = {};
