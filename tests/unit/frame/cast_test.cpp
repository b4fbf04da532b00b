// The cast table: each row spawns or loads, every kept edict has its one row,
// and the tests' saved values put back every row's statics and the level.
#include "frame/cast.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dancers/slingshot.h"
#include "hall/stage.h"
#include "saved_globals.h"
#include "shell/level.h"

namespace {

// Checks that the rows of the cast table are consistent in themselves and match the fields of
// KeptEdicts one to one, then that a SavedGlobals object undoes changes to row statics and the
// level when its scope ends.
TEST(CastTableTest, EachRowSpawnsOrLoadsAndEveryKeptEdictHasOneRow) {
  Edict* KeptEdicts::*const fields[] = {&KeptEdicts::jupiter, &KeptEdicts::slingshot,     &KeptEdicts::lone_snork,
                                        &KeptEdicts::bobafett, &KeptEdicts::martian,     &KeptEdicts::ninja,
                                        &KeptEdicts::zumlin,   &KeptEdicts::ginny,       &KeptEdicts::picture_frame,
                                        &KeptEdicts::lift};
  // Ten pointers listed must fill the whole struct, so a field added to KeptEdicts but not to this
  // list stops the build.
  static_assert(sizeof fields / sizeof fields[0] * sizeof(Edict*) == sizeof(KeptEdicts), "a field of its own");
  std::set<std::string> names;
  for (const CastMember& row : Cast()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second) << "names are unique";
    EXPECT_TRUE(row.spawn ? row.count > 0 : row.load != nullptr || row.statics.record != nullptr)
        << "a row spawns, loads instead, or holds the statics of a kind spawned later";
    EXPECT_TRUE(!row.place || row.spawn);
    EXPECT_EQ(row.statics.record == nullptr, row.statics.size == 0u);
    // Comparing the two null tests demands both or neither: statics without at_load fail, and so
    // does at_load without statics.
    EXPECT_EQ(row.statics.record == nullptr, row.at_load == nullptr) << "statics come with their values at load";
    if (row.art.model) {
      EXPECT_NE(row.art.skins[0], nullptr) << "a model comes with its skin";
    }
  }
  for (auto field : fields) {
    int rows = 0;
    // Compares pointers to members, so each row that names this field adds one; zero would leave
    // the field without a row, two would make rows share it.
    for (const CastMember& row : Cast()) rows += row.kept == field;
    EXPECT_EQ(rows, 1);
  }
}

TEST(CastTableTest, SavedValuesPutBackEveryRowsStaticsAndTheLevel) {
  const SlingShotKind slingshot = g_slingshot;
  const bool mesh_to_build = g_stage_piece.mesh_to_build;
  const std::uint32_t world_time = g_level.world_time;
  {
    // Must be built before the writes below; its destructor at the closing brace puts the old
    // values back, ahead of the checks.
    support::SavedGlobals saved;
    g_slingshot.orbit_yaw += 17.0f;
    g_stage_piece.mesh_to_build = !mesh_to_build;
    g_level.world_time += 1234;
    g_level.view_origin[2] = 99.0f;
  }
  EXPECT_EQ(g_slingshot.orbit_yaw, slingshot.orbit_yaw);
  EXPECT_EQ(g_stage_piece.mesh_to_build, mesh_to_build);
  EXPECT_EQ(g_level.world_time, world_time);
  EXPECT_NE(g_level.view_origin[2], 99.0f);
}

}  // namespace
