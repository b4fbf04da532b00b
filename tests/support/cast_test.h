// The fixture of a test of one member of the cast or one hall piece: a fresh plug-in on the
// fake platform with the world's art as its files, the edict tables, the
// libraries and the texture names empty before and after each test, and the
// plug-in's globals put back after it. A kind's test sets its own statics in
// its SetUp, after calling this one's.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "assets/kvx.h"
#include "assets/md2.h"
#include "assets/skin.h"
#include "entities/edict.h"
#include "fake_platform.h"
#include "saved_globals.h"
#include "world_art.h"

namespace support {

class CastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    EmptyTables();
  }
  void TearDown() override { EmptyTables(); }

  static void EmptyTables() {
    ResetEdictLists();
    ResetSkinLibrary();
    ResetCMD2Library();
    ResetModelLibraries();
    ResetTextureNameCounter();
  }

  // An edict in use that holds nothing else, for operations called directly.
  static Edict BlankEdict() {
    Edict e;
    std::memset(static_cast<void*>(&e), 0, sizeof e);
    e.inuse = 1;
    return e;
  }

  SavedGlobals saved_;
  fake::State* fake_ = nullptr;
};

}  // namespace support
