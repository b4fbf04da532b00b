// The plug-in's module-level values that tests change: taken when a
// SavedGlobals is made and put back when it goes, so that a fixture holding
// one as a member leaves the next test the values it found.
//
//   class MyTest : public ::testing::Test {
//     support::SavedGlobals saved_;  // restored after TearDown
//   };
//
// The tables and libraries (edicts, skins, CMD2s, Parts) are not copied:
// tests empty them with their Reset functions.
#pragma once

#include <cstdint>
#include <vector>

#include "entities/smoke.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "shell/level.h"
#include "hall/room.h"
#include "platform/platform.h"
#include "shell/fatal.h"

namespace support {

class SavedGlobals {
 public:
  SavedGlobals();
  ~SavedGlobals();
  SavedGlobals(const SavedGlobals&) = delete;
  SavedGlobals& operator=(const SavedGlobals&) = delete;

 private:
  // The level: world time, camera, disco colour, beat level, kept edicts, director.
  Level level_;
  // Shell: window handles, the tick time, settings, report.
  plat::Handle window_, device_context_, gl_context_;
  std::uint32_t next_tick_time_;
  int saved_x_, saved_y_;
  unsigned char report_guard_;
  char report_text_[kReportTextSize];
  // Frame: toggles, fade, the working level.
  std::uint32_t display_flags_, overlay_flags_;
  float fade_value_;
  DimmedLight dimmed_light_;
  float working_level_;
  // Entities and assets: the last bound texture and the texture name counter.
  int last_bound_texture_;
  std::int32_t texture_name_counter_;
  // Hall: the colour cycle, the light's angle, the chrome texture.
  float disco_light_angle_;
  DiscoCycle disco_cycle_;
  int chrome_texture_;
  // Overlays: the console's spin and the text cursor.
  float console_spin_;
  float text_cursor_[3];
  // Kind statics: the smoke's, and each row's of the cast.
  SmokeKind smoke_;
  std::vector<std::vector<std::uint8_t>> cast_statics_;
};

}  // namespace support
