// Takes and puts back the plug-in's module-level values.
#include "saved_globals.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "assets/skin.h"
#include "entities/draw.h"
#include "frame/beat.h"
#include "frame/cast.h"
#include "frame/compose.h"
#include "overlays/font.h"
#include "overlays/screens.h"
#include "shell/display.h"
#include "shell/level.h"
#include "shell/plugin.h"
#include "shell/settings.h"

namespace support {

namespace {

template <typename T, std::size_t N>
void CopyArray(const T (&from)[N], T (&to)[N]) {
  std::copy(std::begin(from), std::end(from), std::begin(to));
}

}  // namespace

SavedGlobals::SavedGlobals()
    : level_(g_level),
      window_(g_window),
      device_context_(g_device_context),
      gl_context_(g_gl_context),
      next_tick_time_(g_next_tick_time),
      saved_x_(g_saved_x),
      saved_y_(g_saved_y),
      report_guard_(g_report_guard),
      display_flags_(g_display_flags),
      overlay_flags_(g_overlay_flags),
      fade_value_(g_fade_value),
      dimmed_light_(g_dimmed_light),
      working_level_(g_working_level),
      last_bound_texture_(g_last_bound_texture),
      texture_name_counter_(g_texture_name_counter),
      disco_light_angle_(g_disco_light_angle),
      disco_cycle_(g_disco_cycle),
      chrome_texture_(g_chrome_texture),
      console_spin_(g_console_spin),
      smoke_(g_smoke) {
  for (const CastMember& row : Cast()) {
    const auto* bytes = static_cast<const std::uint8_t*>(row.statics.record);
    cast_statics_.emplace_back(bytes, bytes + row.statics.size);
  }
  CopyArray(g_report_text, report_text_);
  CopyArray(g_text_cursor, text_cursor_);
}

SavedGlobals::~SavedGlobals() {
  g_level = level_;
  g_window = window_;
  g_device_context = device_context_;
  g_gl_context = gl_context_;
  g_next_tick_time = next_tick_time_;
  g_saved_x = saved_x_;
  g_saved_y = saved_y_;
  g_report_guard = report_guard_;
  CopyArray(report_text_, g_report_text);
  g_display_flags = display_flags_;
  g_overlay_flags = overlay_flags_;
  g_fade_value = fade_value_;
  g_dimmed_light = dimmed_light_;
  g_working_level = working_level_;
  g_last_bound_texture = last_bound_texture_;
  g_texture_name_counter = texture_name_counter_;
  g_disco_light_angle = disco_light_angle_;
  g_disco_cycle = disco_cycle_;
  g_chrome_texture = chrome_texture_;
  g_console_spin = console_spin_;
  CopyArray(text_cursor_, g_text_cursor);
  g_smoke = smoke_;
  std::size_t row_index = 0;
  for (const CastMember& row : Cast()) {
    const std::vector<std::uint8_t>& saved = cast_statics_[row_index++];
    if (!saved.empty()) std::memcpy(row.statics.record, saved.data(), saved.size());
  }
}

}  // namespace support
