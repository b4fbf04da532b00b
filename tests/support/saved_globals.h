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

#include "platform/platform.h"
#include "shell/level.h"
#include "shell/persistent.h"

namespace support {

class SavedGlobals {
 public:
  SavedGlobals();
  ~SavedGlobals();
  SavedGlobals(const SavedGlobals &) = delete;
  SavedGlobals &operator=(const SavedGlobals &) = delete;

 private:
  Level level_;                                          // what world setup resets
  Persistent persistent_;                                // what outlives it
  plat::Handle window_, device_context_, gl_context_;    // the run's handles
  std::vector<std::vector<std::uint8_t>> cast_statics_;  // each cast row's kind statics
};

}  // namespace support
