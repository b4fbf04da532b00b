// Takes and puts back the plug-in's module-level values.
#include "saved_globals.h"

#include <cstring>

#include "frame/cast.h"
#include "shell/context.h"

namespace support {

SavedGlobals::SavedGlobals()
    : level_(g_level),
      persistent_(g_persistent),
      window_(g_window),
      device_context_(g_device_context),
      gl_context_(g_gl_context) {
  for (const CastMember &row : Cast()) {
    const auto *bytes = static_cast<const std::uint8_t *>(row.statics.record);
    // A row with no statics still adds an empty entry, so entry n belongs to row n.
    cast_statics_.emplace_back(bytes, bytes + row.statics.size);
  }
}

SavedGlobals::~SavedGlobals() {
  g_level = level_;
  g_persistent = persistent_;
  g_window = window_;
  g_device_context = device_context_;
  g_gl_context = gl_context_;
  std::size_t row_index = 0;
  // Entries are matched by position alone, so Cast() must give the same rows in the same order as
  // at construction.
  for (const CastMember &row : Cast()) {
    const std::vector<std::uint8_t> &saved = cast_statics_[row_index++];
    // Skips empty entries because memcpy needs valid pointers even for zero bytes.
    if (!saved.empty()) std::memcpy(row.statics.record, saved.data(), saved.size());
  }
}

}  // namespace support
