// The articulated model: the reader, the Model and Part libraries with their
// messages, refusal of broken and looping files, and the drawing with its
// bounded random walk.
#include "assets/kvx.h"
#include "entities/kvx_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "asset_files.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "fake_platform.h"
#include "glrec.h"
#include "shell/fatal.h"
#include "shell/persistent.h"

namespace {

using assetfiles::Bytes;
using assetfiles::KVXPart;
using assetfiles::KVXTriangle;

// Fifteen consecutive values from base to base + 14, so a value that was read tells which stored
// float it came from. The first nine become the corners and the last six the texture coordinates:
// Triangle(100) gives 108 for corner[2][2] and 114 for st[5].
KVXTriangle Triangle(float base) {
  KVXTriangle t{};
  for (int i = 0; i < 15; ++i) t.v[i] = base + static_cast<float>(i);
  return t;
}

// The smallest complete record: tagged as the root, with a mesh of its own named after the Part
// and one triangle. Tests change single fields of it, so whatever a test does not set is valid.
KVXPart Root(const std::string& name) {
  KVXPart p;
  p.name = name;
  p.link = 'R';
  p.mesh_tag = 'M';
  p.mesh = name + "_mesh";
  p.triangles = {Triangle(0)};
  return p;
}

// Differs from a root record only in the link tag and the father's name, so a child has its own
// mesh and triangle too. The father must stand earlier in the file to be found.
KVXPart Child(const std::string& name, const std::string& father) {
  KVXPart p = Root(name);
  p.link = 'N';
  p.father = father;
  return p;
}

// The generator's next n draws after this seed (it is left seeded elsewhere:
// seed it again before use).
std::vector<int> DrawsAfterSeed(std::uint32_t seed, int n) {
  SeedRandom(seed);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(Random());
  return out;
}

// The first seed whose next n draws satisfy the test.
std::uint32_t SeedWhere(int n, const std::function<bool(const std::vector<int>&)>& test) {
  // There is no upper limit: a condition that no seed meets would never return. Each trial reseeds
  // the shared generator, so on return it stands n draws past the seed found, and the caller has
  // to seed again.
  for (std::uint32_t seed = 1;; ++seed)
    if (test(DrawsAfterSeed(seed, n))) return seed;
}

// Mirrors the drawing's own threshold: the 328 values 0 to 327 turn an axis, about one draw in a
// hundred when draws run from 0 to 32767.
bool Turns(int draw) { return draw <= 327; }

// The libraries, the report guard and the call recorder are global, so they are put back before
// each test, and the first two again after it. Otherwise Parts of one test would be found by name
// in the next.
class KVXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &fake::Install();
    glrec::Reset();
    g_persistent.report_guard = 0;
    ResetModelLibraries();
  }
  void TearDown() override {
    ResetModelLibraries();
    g_persistent.report_guard = 0;
  }

  // The file name is the same each time, so a second load in a test overwrites the first file. The
  // libraries and edict_ are not emptied here: Parts add up over several loads unless the test
  // resets them.
  int Load(const Bytes& file) {
    const std::string path = root_.Write("ginny.kvx", file);
    return LoadKVX(path.c_str(), &edict_);
  }
  int Load(const std::vector<KVXPart>& parts) { return Load(assetfiles::EncodeKVX(parts)); }

  // Copies the texts in the order shown, so one comparison checks the number, the order and the
  // wording of the messages.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& b : fake_->boxes) texts.push_back(b.text);
    return texts;
  }

  fake::State* fake_ = nullptr;
  Edict edict_{};
  assetfiles::TempRoot root_;
};

TEST_F(KVXTest, ReadsPartsLinksMeshesAndTracks) {
  KVXPart hips = Root("Hips");
  hips.offset[0] = 1;
  hips.offset[1] = 2;
  hips.offset[2] = 3;
  // A different number on each axis, so that a mix-up of axes shows. The file stores the limits in
  // the order x, z, y, which is why slot 1 is checked against kAboutZ below.
  hips.rotation_min[0] = -10;  // about x
  hips.rotation_min[1] = -20;  // about z
  hips.rotation_min[2] = -30;  // about y
  hips.rotation_max[0] = 11;
  hips.rotation_max[1] = 21;
  hips.rotation_max[2] = 31;
  hips.triangles = {Triangle(0), Triangle(100)};
  hips.tracks = {{}, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}}};
  // The names of father and brother differ in case from the records they mean, since links must be
  // found without regard to case.
  KVXPart left = Child("LeftLeg", "hips");
  KVXPart right = Child("RightLeg", "Hips");
  right.brother_tag = 'S';
  right.brother = "leftleg";
  // With this tag the Part ends without a model (-1), even though the record still carries a mesh
  // name from Root.
  right.mesh_tag = 'E';
  ASSERT_EQ(Load({hips, left, right}), 1);
  EXPECT_TRUE(fake_->boxes.empty());

  EXPECT_EQ(g_part_library.count, 3);
  Part* p_hips = FindPart("HIPS");
  Part* p_left = FindPart("leftleg");
  Part* p_right = FindPart("RightLeg");
  ASSERT_TRUE(p_hips && p_left && p_right);
  EXPECT_EQ(edict_.root_part, p_hips);
  EXPECT_EQ(p_hips->name, "Hips");
  EXPECT_EQ(p_hips->father, nullptr);
  EXPECT_EQ(p_hips->children[0], p_left);
  EXPECT_EQ(p_hips->children[1], p_right);
  EXPECT_EQ(p_hips->children[2], nullptr);
  EXPECT_EQ(p_left->father, p_hips);
  EXPECT_EQ(p_right->brother, p_left);
  EXPECT_EQ(p_left->brother, nullptr);

  EXPECT_EQ(p_hips->offset[2], 3.0f);
  EXPECT_EQ(p_hips->rotation_min[kAboutX], -10.0f);
  EXPECT_EQ(p_hips->rotation_min[kAboutZ], -20.0f);
  EXPECT_EQ(p_hips->rotation_max[kAboutY], 31.0f);
  EXPECT_EQ(p_hips->rotation[0], 0.0f);
  // A new Part starts at angle 0 with a step of +0.7 on all three axes. The drawing tests below
  // count from this state.
  for (float step : p_hips->rotation_step) EXPECT_EQ(step, 0.7f);

  ASSERT_EQ(p_hips->model, FindModel("hips_MESH"));
  const Model* mesh = g_model_library[p_hips->model].model;
  ASSERT_EQ(mesh->num_tris, 2);
  // Float 8 of the second triangle: corner 2, coordinate 2 is 2 * 3 + 2, and 100 + 8 is 108. The
  // last float, number 14, ends in st[5] as 114.
  EXPECT_EQ(mesh->triangles[1].corner[2][2], 108.0f);
  EXPECT_EQ(mesh->triangles[1].st[5], 114.0f);
  EXPECT_EQ(p_right->model, -1);
  EXPECT_NE(p_left->model, p_hips->model);

  EXPECT_TRUE(p_hips->tracks[0].empty());  // a key count of 0
  ASSERT_EQ(p_hips->tracks[1].size(), 2u);
  // The nine floats of a key fill three rows of three, so v[2][0] is the seventh.
  EXPECT_EQ(p_hips->tracks[1][0].v[2][0], 7.0f);
  EXPECT_EQ(p_hips->tracks[1][1].v[0][0], 9.0f);
  EXPECT_TRUE(p_hips->tracks[2].empty());
}

TEST_F(KVXTest, PartsNamingOneMeshShareOneModel) {
  KVXPart a = Root("a");
  a.mesh = "shared";
  KVXPart b = Child("b", "a");
  b.mesh = "SHARED";
  // The mesh name is already known, so these triangles must be passed over and not stored. At 60
  // bytes each, a wrong skip would leave the reader in the middle of them when it looks for the
  // tracks.
  b.triangles.assign(1000, Triangle(50));  // 60000 bytes, skipped
  b.tracks = {{{1, 1, 1, 1, 1, 1, 1, 1, 1}}};                // read after the skip
  ASSERT_EQ(Load({a, b}), 1);
  EXPECT_EQ(g_model_library.count, 1);
  EXPECT_EQ(FindPart("a")->model, 0);
  EXPECT_EQ(FindPart("b")->model, 0);
  EXPECT_EQ(g_model_library[0].model->num_tris, 1);
  // Corner 0 comes from Triangle(0) and not from Triangle(50): the first Part to name a mesh
  // supplies its geometry.
  EXPECT_EQ(g_model_library[0].model->triangles[0].corner[0][0], 0.0f);
  EXPECT_EQ(FindPart("b")->tracks[0].size(), 1u);
}

// A father has eight child slots. The ninth child is still loaded and can be found by name, but it
// gets no father, and neither the return value nor a message tells of it.
TEST_F(KVXTest, ANinthChildIsNotLinked) {
  std::vector<KVXPart> parts = {Root("father")};
  for (int i = 0; i < 9; ++i) parts.push_back(Child("c" + std::to_string(i), "father"));
  ASSERT_EQ(Load(parts), 1);
  Part* father = FindPart("father");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(father->children[i], FindPart(("c" + std::to_string(i)).c_str()));
  EXPECT_EQ(FindPart("c8")->father, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
}

// A missing brother is not an error, unlike a missing father, which puts up a message.
TEST_F(KVXTest, UnknownBrotherIsNoneSilently) {
  KVXPart p = Root("solo");
  p.brother_tag = 'S';
  p.brother = "nobody";
  ASSERT_EQ(Load({p}), 1);
  EXPECT_EQ(FindPart("solo")->brother, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
}

TEST_F(KVXTest, UnknownBrotherClearsAnEarlierBrother) {
  ASSERT_EQ(Load({Root("left"), Child("right", "left")}), 1);
  Part* left = FindPart("left");
  Part* right = FindPart("right");
  // A brother is first set and seen to be in place, so that the null pointer checked at the end
  // can only come from the failed lookup.
  PartSetBrother("right", "LEFT");
  ASSERT_EQ(right->brother, left);
  PartSetBrother("Right", "nobody");
  EXPECT_EQ(right->brother, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
}

TEST_F(KVXTest, LaterPartOfTheSameNameLinksTheEarlierOne) {
  KVXPart torso = Root("Torso");
  KVXPart arm = Child("Arm", "Torso");
  KVXPart other = Child("Other", "Torso");
  KVXPart arm_again = Root("ARM");
  // Neither the root tag nor the child tag, so this record asks for no father and only the brother
  // link is put to the test.
  arm_again.link = '-';
  arm_again.brother_tag = 'S';
  arm_again.brother = "other";
  ASSERT_EQ(Load({torso, arm, other, arm_again}), 1);
  // A search by name gives the first match. The brother named in record 3 is therefore set on
  // record 1, the earlier Arm, and record 3 itself keeps none.
  EXPECT_EQ(FindPart("arm"), &g_part_library[1]);
  EXPECT_EQ(g_part_library[1].brother, FindPart("Other"));
  EXPECT_EQ(g_part_library[3].brother, nullptr);
}

// True when the Part can be reached from itself through child links.
bool OnALoop(const Part* start) {
  // The search begins with the children and not with start itself; otherwise every Part would seem
  // to be on a loop.
  std::vector<const Part*> open(std::begin(start->children), std::end(start->children));
  std::vector<const Part*> seen;
  while (!open.empty()) {
    const Part* p = open.back();
    open.pop_back();
    if (!p) continue;
    if (p == start) return true;
    // Parts already visited are passed over. This ends the search when there is a loop that does
    // not run through start, and keeps shared subtrees from being walked once for each path.
    if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
    seen.push_back(p);
    open.insert(open.end(), std::begin(p->children), std::end(p->children));
  }
  return false;
}

TEST_F(KVXTest, FilesThatWouldLoopAreRefusedWithoutRunningAway) {
  struct Case {
    const char* name;
    std::vector<KVXPart> parts;
  };
  // The Part already has its name when its father is looked up, so the search finds the Part
  // itself.
  KVXPart self = Root("Self");
  self.link = 'N';
  self.father = "SELF";
  KVXPart root_again = Child("a", "B");  // names the root: a would be its grandchild's child
  std::vector<Case> cases = {
      {"its own father", {self}},
      {"father and child", {Root("A"), Child("B", "A"), root_again}},
      // b links B below C as well; c would then put C below B, its own child.
      {"through a second father", {Root("A"), Child("B", "A"), Child("C", "A"), Child("b", "C"), Child("c", "B")}},
  };
  // The library keeps what the last case loaded, and the checks after the loop read it. The case
  // with the second father must therefore stay last in the list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetModelLibraries();
    edict_ = Edict{};
    // Only the offending link is refused: the load itself succeeds and the Parts remain.
    ASSERT_EQ(Load(c.parts), 1);
    for (int i = 0; i < g_part_library.count; ++i) EXPECT_FALSE(OnALoop(&g_part_library[i])) << g_part_library[i].name;
    glrec::Reset();
    // Drawing starts from every Part and not just from the root, because a refused link can leave
    // Parts that the root does not reach. A depth of 1 afterwards shows that each push had its
    // pop.
    for (int i = 0; i < g_part_library.count; ++i) DrawPart(&edict_, &g_part_library[i]);
    EXPECT_EQ(glrec::ModelviewDepth(), 1);
  }
  // B has both fathers; C stays a child of A only.
  Part* a = FindPart("A");
  Part* b = FindPart("B");
  Part* c = FindPart("C");
  EXPECT_EQ(a->children[0], b);
  EXPECT_EQ(a->children[1], c);
  EXPECT_EQ(c->children[0], b);
  EXPECT_EQ(b->children[0], nullptr);
}

TEST_F(KVXTest, ALaterPartOfTheSameNameGivesTheEarlierASecondFather) {
  // Arms shared by two shoulders: the second "Arm" record links the first
  // Arm below the right shoulder too, and the arm is drawn under both.
  KVXPart right_arm = Child("ARM", "RightShoulder");
  // Another mesh name than the first Arm's. The record gets its own Part, but by name its father
  // link goes to the first Arm.
  right_arm.mesh = "other_mesh";
  ASSERT_EQ(Load({Root("Body"), Child("LeftShoulder", "Body"), Child("RightShoulder", "Body"), Child("Arm", "LeftShoulder"),
                  right_arm}),
            1);
  EXPECT_TRUE(Boxes().empty());
  Part* arm = FindPart("Arm");
  EXPECT_EQ(FindPart("LeftShoulder")->children[0], arm);
  EXPECT_EQ(FindPart("RightShoulder")->children[0], arm);
  EXPECT_EQ(arm->father, FindPart("RightShoulder"));  // the last link sets it
  // The unnamed fifth record stays unlinked; the arm is drawn twice.
  glrec::Reset();
  DrawPart(&edict_, edict_.root_part);
  // One glBegin for each mesh drawn: Body, LeftShoulder, Arm, RightShoulder and Arm again make
  // five.
  EXPECT_EQ(glrec::Count("glBegin"), 5);
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
}

TEST_F(KVXTest, ASubtreeSharedAtEveryLevelDrawsWithinItsBound) {
  // Forty levels of two Parts, each Part a child of both Parts of the level
  // above: 2^40 paths from the root. The drawing stops at its bound.
  std::vector<KVXPart> parts = {Root("L0a")};
  KVXPart b0 = Child("L0b", "L0a");
  parts.push_back(b0);
  // Two records on level 0 and four on each of the other 39 levels make 158 Parts. They must all
  // fit in the Part library, or the load below would return 0.
  constexpr int kLevels = 40;
  for (int level = 1; level < kLevels; ++level) {
    const std::string up = "L" + std::to_string(level - 1);
    const std::string here = "L" + std::to_string(level);
    parts.push_back(Child(here + "a", up + "a"));
    parts.push_back(Child(here + "b", up + "a"));
    parts.push_back(Child(here + "A", up + "b"));  // the same Parts again, below the other father
    parts.push_back(Child(here + "B", up + "b"));
  }
  ASSERT_EQ(Load(parts), 1);
  EXPECT_EQ(FindPart("L39a")->children[0], nullptr);
  // L1a was linked below L0a first and below L0b later. Both keep it as a child, but the father
  // pointer holds the last link.
  EXPECT_EQ(FindPart("L1a")->father, FindPart("L0b"));
  glrec::Reset();
  DrawPart(&edict_, edict_.root_part);
  // The bound is reached exactly, and stopping there must still unwind the matrix stack through
  // all open levels, as the depth of 1 shows.
  EXPECT_EQ(glrec::Count("glBegin"), kMaxDrawnParts);
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
}

TEST_F(KVXTest, ZeroPartsLoadAndLeaveTheRootUnset) {
  Part sentinel{};
  // A pointer that is not null, so that a load which clears the root can be told from one that
  // leaves it alone.
  edict_.root_part = &sentinel;
  ASSERT_EQ(Load(assetfiles::KVXHeader(0)), 1);
  EXPECT_EQ(edict_.root_part, &sentinel);
  EXPECT_EQ(g_part_library.count, 0);
}

TEST_F(KVXTest, TheLastRootTagGivesTheRoot) {
  Part sentinel{};
  edict_.root_part = &sentinel;
  // Each root tag overwrites the pointer, so the order in the file decides: first replaces the
  // sentinel, then second replaces first.
  ASSERT_EQ(Load({Root("first"), Root("second")}), 1);
  EXPECT_EQ(edict_.root_part, FindPart("second"));
}

TEST_F(KVXTest, FatherNotYetReadIsReported) {
  // Links are made while reading, and only Parts read so far can be found. Neck comes after Head,
  // so Head stays without a father, a message is shown and the load goes on to succeed.
  ASSERT_EQ(Load({Child("Head", "Neck"), Root("Neck")}), 1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"PartSetFather: No father part with such name Neck  \n"}));
  EXPECT_EQ(FindPart("Head")->father, nullptr);
}

TEST_F(KVXTest, LinkMessagesKeepTheirSpacing) {
  // The library is empty, so the Part to be linked is missing as well as the father. The message
  // names the Part, which shows that it is looked up first.
  PartSetFather("ghost", "anything");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"PartSetFather: No part with such name ghost  \n"}));
  // The guard is cleared so that the first message cannot influence whether the second one
  // appears.
  g_persistent.report_guard = 0;
  fake_->boxes.clear();
  PartSetBrother("ghost", "anything");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"PartSetBrother: No part with such name ghost?  \n"}));
}

TEST_F(KVXTest, FullPartLibraryStopsTheReader) {
  // One slot is left free: the file's first Part takes it, and its second finds the library full.
  for (int i = 0; i < kMaxParts - 1; ++i) ASSERT_NE(SpawnPart(), nullptr);
  EXPECT_EQ(Load({Root("last"), Root("none")}), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"SpawnPart: Part library is full. Quitting.\n"}));
  EXPECT_EQ(g_part_library.count, kMaxParts);
  EXPECT_NE(FindPart("last"), nullptr);  // what was made stays
  EXPECT_EQ(SpawnPart(), nullptr);
}

TEST_F(KVXTest, FullModelLibraryLeavesThePartWithoutMesh) {
  // Fills every model slot with a different name, checking that indices are handed out in order
  // from 0. The library holds the models from here on; the test does not delete them.
  for (int i = 0; i < kMaxModels; ++i) ASSERT_EQ(SpawnModel(("m" + std::to_string(i)).c_str(), new Model), i);
  EXPECT_EQ(FindModel("M255"), 255);
  ASSERT_EQ(Load({Root("body")}), 1);
  // A full model library costs the Part its mesh but does not stop the load, whereas a full Part
  // library ends it with 0.
  EXPECT_EQ(FindPart("body")->model, -1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"SpawnModel: Model library is full. Quitting.\n"}));
}

TEST_F(KVXTest, BrokenFilesAreRefused) {
  struct Case {
    const char* name;
    Bytes file;
  };
  KVXPart negative = Root("n");
  // The announced count is set apart from the triangles stored, so the file says -1 while one
  // triangle follows.
  negative.triangle_count = -1;
  KVXPart beyond = Root("n");
  beyond.triangle_count = 0x7FFFFFFF;
  KVXPart shared_beyond = Child("m", "n");
  // The same mesh name as the first Part's, so the triangles would be skipped and not read. The
  // skip needs its own check against the end of the file.
  shared_beyond.mesh = "n_mesh";
  shared_beyond.triangle_count = 1000;
  KVXPart bad_tag = Root("n");
  bad_tag.mesh_tag = 'X';
  KVXPart too_many_tracks = Root("n");
  too_many_tracks.tracks.assign(65, {});  // all 65 stored, each without keys
  const Bytes good = assetfiles::EncodeKVX({Root("n")});
  // Overwrites the 16 header bytes of a good file and keeps its body, so that nothing but the
  // header can be the cause of the refusal.
  auto with_header = [&](Bytes header) {
    Bytes file = good;
    std::copy(header.begin(), header.end(), file.begin());
    return file;
  };
  std::vector<Case> cases = {
      {"wrong magic", with_header(assetfiles::KVXHeader(1, "KoVEx"))},
      {"wrong version", with_header(assetfiles::KVXHeader(1, "KoVEX", "0B"))},
      {"short header", Bytes(good.begin(), good.begin() + 15)},
      {"negative triangle count", assetfiles::EncodeKVX({negative})},
      {"triangle count beyond the file", assetfiles::EncodeKVX({beyond})},
      {"shared mesh count beyond the file", assetfiles::EncodeKVX({Root("n"), shared_beyond})},
      {"mesh tag neither M nor E", assetfiles::EncodeKVX({bad_tag})},
      {"65 tracks", assetfiles::EncodeKVX({too_many_tracks})},
      {"more Parts announced than stored", with_header(assetfiles::KVXHeader(2))},
      {"huge Part count", with_header(assetfiles::KVXHeader(0x7FFFFFFF))},
  };
  // Every cut of a good file is refused too.
  for (std::size_t size = 16; size < good.size(); ++size)
    cases.push_back({"cut", Bytes(good.begin(), good.begin() + size)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused file can leave behind the Parts read before the fault, so each case begins with
    // empty libraries.
    ResetModelLibraries();
    EXPECT_EQ(Load(c.file), 0);
  }
  // The reader refuses without a message; the return value of 0 is all the caller gets.
  EXPECT_TRUE(fake_->boxes.empty());
  ResetModelLibraries();
  EXPECT_EQ(LoadKVX("c:/Glimmerax/gfx/none.kvx", &edict_), 0);
}

TEST_F(KVXTest, SixtyFourTracksAreTaken) {
  KVXPart p = Root("n");
  // The largest number of tracks accepted, one below the refused case above. The last one is
  // checked to show that all 64 were stored.
  p.tracks.assign(64, {{0, 0, 0, 0, 0, 0, 0, 0, 0}});
  ASSERT_EQ(Load({p}), 1);
  EXPECT_EQ(FindPart("n")->tracks[63].size(), 1u);
}

// A key count is one unsigned byte: up to 255 keys in a track.
TEST_F(KVXTest, KeyCountsUpTo255AreRead) {
  // From 128 on the top bit of the byte is set. Read as a signed byte, 128 would become -128 and
  // 255 would become -1, and the keys would be lost.
  for (int keys : {127, 128, 200, 255}) {
    SCOPED_TRACE(keys);
    ResetModelLibraries();
    KVXPart p = Root("n");
    p.tracks.resize(2);
    // The first float numbers the key and the ninth is 1, so the last key shows both that none was
    // dropped and that all nine floats were read.
    for (int k = 0; k < keys; ++k) p.tracks[0].push_back({static_cast<float>(k), 0, 0, 0, 0, 0, 0, 0, 1});
    p.tracks[1] = {{7, 7, 7, 7, 7, 7, 7, 7, 7}};
    ASSERT_EQ(Load({p, Child("after", "n")}), 1);
    const Part* n = FindPart("n");
    ASSERT_EQ(n->tracks[0].size(), static_cast<std::size_t>(keys));
    EXPECT_EQ(n->tracks[0].back().v[0][0], static_cast<float>(keys - 1));
    EXPECT_EQ(n->tracks[0].back().v[2][2], 1.0f);
    ASSERT_EQ(n->tracks[1].size(), 1u);
    EXPECT_EQ(n->tracks[1][0].v[1][1], 7.0f);
    ASSERT_NE(FindPart("after"), nullptr);  // the file read on past the track
    EXPECT_EQ(FindPart("after")->father, n);
  }
  EXPECT_TRUE(fake_->boxes.empty());
}

// ---- Drawing

class DrawPartTest : public KVXTest {
 protected:
  // A Part with a one-triangle mesh, corner 0 at (1, 0, 0).
  Part* MeshPart(const char* name) {
    Part* p = SpawnPart();
    p->name = name;
    Model* m = new Model;
    m->num_tris = 1;
    m->triangles.push_back({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}});
    p->model = SpawnModel(name, m);
    for (int a = 0; a < 3; ++a) {
      // Wide enough that short tests never meet a limit: at 0.7 a step, 128 steps from 0 reach
      // 89.6 and only the next would pass 90.
      p->rotation_min[a] = -90;
      p->rotation_max[a] = 90;
    }
    return p;
  }
  // Seeds the generator so that no Part turns at random in the next n draws.
  void SeedWithoutTurns(int n) {
    // The search leaves the generator past these draws, so the seed it finds is set once more. For
    // n, count three draws for each Part with a mesh in every drawing.
    SeedRandom(SeedWhere(n, [](const std::vector<int>& d) {
      for (int x : d)
        if (Turns(x)) return false;
      return true;
    }));
  }
};

TEST_F(DrawPartTest, RotationOutsideTheLimitsNeverMoves) {
  Part* p = MeshPart("stuck");
  p->rotation_min[kAboutX] = 5;
  p->rotation_max[kAboutX] = 10;
  SeedWithoutTurns(30);
  // The angle starts at 0, outside 5 to 10. The step to 0.7 is also outside, so it is undone and
  // the direction turns; the next try, to -0.7, fares the same. The angle stays put while the step
  // changes sign at each drawing.
  for (int i = 0; i < 10; ++i) {
    DrawPart(&edict_, p);
    EXPECT_NEAR(p->rotation[kAboutX], 0.0f, 1e-6f);
    EXPECT_EQ(p->rotation_step[kAboutX], (i % 2 == 0) ? -0.7f : 0.7f);
  }
}

TEST_F(DrawPartTest, AngleClimbsToTheLimitAndTurnsBack) {
  Part* p = MeshPart("arm");
  p->rotation_min[kAboutZ] = -10;
  p->rotation_max[kAboutZ] = 10;
  SeedWithoutTurns(3 * 20);
  std::vector<float> angles;
  for (int i = 0; i < 20; ++i) {
    DrawPart(&edict_, p);
    angles.push_back(p->rotation[kAboutZ]);
  }
  // Fourteen steps of 0.7 make 9.8. The fifteenth would give 10.5, past the limit of 10, so it is
  // taken back and the walk goes down from 9.8, to 9.1 at index 15.
  for (int i = 0; i < 14; ++i) EXPECT_NEAR(angles[i], 0.7f * (i + 1), 1e-4f) << i;
  EXPECT_NEAR(angles[13], 9.8f, 1e-4f);
  EXPECT_NEAR(angles[14], 9.8f, 1e-4f);  // 10.5 undone, the step turns
  EXPECT_EQ(p->rotation_step[kAboutZ], -0.7f);
  for (int i = 15; i < 20; ++i) EXPECT_NEAR(angles[i], 9.8f - 0.7f * (i - 14), 1e-4f) << i;
}

TEST_F(DrawPartTest, AngleOnABoundIsWithin) {
  Part* p = MeshPart("p");
  p->rotation_max[kAboutX] = 0.7f;   // the first step lands on it
  p->rotation_step[kAboutZ] = -0.7f;
  p->rotation_min[kAboutZ] = -0.7f;  // likewise, going down
  SeedWithoutTurns(3);
  DrawPart(&edict_, p);
  // Exact comparison works because 0 plus 0.7f is 0.7f itself. Had the bound counted as outside,
  // the angle would be back at 0 and the step reversed.
  EXPECT_EQ(p->rotation[kAboutX], 0.7f);
  EXPECT_EQ(p->rotation_step[kAboutX], 0.7f);
  EXPECT_EQ(p->rotation[kAboutZ], -0.7f);
  EXPECT_EQ(p->rotation_step[kAboutZ], -0.7f);
}

TEST_F(DrawPartTest, ThreeDrawsPerMeshPartInTheOrderXZY) {
  // Seed so that of the first three draws only the second (about z) turns.
  const std::uint32_t seed = SeedWhere(4, [](const std::vector<int>& d) {
    return !Turns(d[0]) && Turns(d[1]) && !Turns(d[2]) && !Turns(d[3]);
  });
  const int fourth = DrawsAfterSeed(seed, 4)[3];
  Part* p = MeshPart("p");
  Part* hidden = SpawnPart();  // no mesh: no draws
  AddChild(p, hidden);
  SeedRandom(seed);
  DrawPart(&edict_, p);
  EXPECT_EQ(p->rotation_step[kAboutX], 0.7f);
  EXPECT_EQ(p->rotation_step[kAboutZ], -0.7f);
  EXPECT_EQ(p->rotation_step[kAboutY], 0.7f);
  // The turn comes before the step within one drawing, so the angle already goes to -0.7 and not
  // to 0.7.
  EXPECT_FLOAT_EQ(p->rotation[kAboutZ], -0.7f);
  // The next number is the fourth draw, so the Part with a mesh took three and the one without
  // took none.
  EXPECT_EQ(Random(), fourth);
}

TEST_F(DrawPartTest, DrawsUpTo327TurnAndFrom328DoNot) {
  // The first draw (about x) sits on either side of the threshold; the others do not turn.
  for (const int first : {0, 327, 328, 32767}) {
    SCOPED_TRACE(first);
    // Asks for one exact first draw, so this search can run through many more seeds than the
    // others.
    const std::uint32_t seed = SeedWhere(3, [first](const std::vector<int>& d) {
      return d[0] == first && d[1] > 327 && d[2] > 327;
    });
    ResetModelLibraries();
    Part* p = MeshPart("p");
    SeedRandom(seed);
    DrawPart(&edict_, p);
    const float expected = first <= 327 ? -0.7f : 0.7f;
    EXPECT_EQ(p->rotation_step[kAboutX], expected);
    EXPECT_FLOAT_EQ(p->rotation[kAboutX], expected);
    EXPECT_EQ(p->rotation_step[kAboutZ], 0.7f);
  }
}

TEST_F(DrawPartTest, BrotherAnglesPlusOneStep) {
  Part* father = MeshPart("father");
  Part* left = MeshPart("left");
  Part* right = MeshPart("right");
  AddChild(father, left);
  AddChild(father, right);
  right->brother = left;
  left->rotation[kAboutX] = 20;
  left->rotation[kAboutY] = -5;
  // Three Parts with meshes, three draws each.
  SeedWithoutTurns(9);
  DrawPart(&edict_, father);
  EXPECT_FLOAT_EQ(left->rotation[kAboutX], 20.7f);
  // The left Part is drawn first and moves from 20 to 20.7. The right one then takes its brother's
  // angle, not its own 0, and adds its own step, which makes 21.4.
  EXPECT_FLOAT_EQ(right->rotation[kAboutX], 20.7f + 0.7f);
  EXPECT_FLOAT_EQ(right->rotation[kAboutY], -5.0f + 0.7f + 0.7f);
}

TEST_F(DrawPartTest, PartWithoutMeshHidesItsSubtree) {
  Part* root = MeshPart("root");
  Part* empty = SpawnPart();
  Part* below = MeshPart("below");
  AddChild(root, empty);
  AddChild(empty, below);
  empty->offset[0] = 3;
  SeedWithoutTurns(9);
  DrawPart(&edict_, root);
  EXPECT_EQ(glrec::Vertices().size(), 3u);  // the root's triangle only
  // One push for the root and one for the empty Part, which returns before it reaches its
  // children. Its push still needs a pop.
  EXPECT_EQ(glrec::Count("glPushMatrix"), 2);
  EXPECT_EQ(glrec::Count("glPopMatrix"), 2);
  EXPECT_EQ(glrec::Count("glBegin"), 1);
  EXPECT_EQ(below->rotation[kAboutX], 0.0f);  // not drawn, not stepped
  DrawPart(&edict_, nullptr);
  EXPECT_EQ(glrec::Count("glPushMatrix"), 2);
}

TEST_F(DrawPartTest, EachPartInItsFathersFrame) {
  // frame = father's x translate(offset) x Rz x Ry x Rx.
  Part* father = MeshPart("father");
  Part* child = MeshPart("child");
  AddChild(father, child);
  father->offset[0] = 1;
  child->offset[1] = 1;
  for (Part* p : {father, child})
    for (float& s : p->rotation_step) s = 0;  // the walk stands still
  // Quarter turns move corners onto other axes, so a wrong order of rotations or of offset and
  // rotation would change the positions below.
  father->rotation[kAboutZ] = 90;
  child->rotation[kAboutZ] = 90;
  child->rotation[kAboutY] = 90;
  DrawPart(&edict_, father);
  ASSERT_EQ(glrec::Vertices().size(), 6u);
  // Father's corner 0, (1, 0, 0): Rz(90) gives (0, 1, 0), then the offset.
  const auto& f = glrec::Vertices()[0].eye;
  EXPECT_NEAR(f[0], 1, 1e-5);
  EXPECT_NEAR(f[1], 1, 1e-5);
  EXPECT_NEAR(f[2], 0, 1e-5);
  // Child's corner 0: Rx then Ry(90) give (0, 0, -1), Rz keeps it; the child's
  // offset (0, 1, 0) adds; the father turns (0, 1, -1) to (-1, 0, -1) and
  // moves it by (1, 0, 0).
  const auto& c = glrec::Vertices()[3].eye;
  EXPECT_NEAR(c[0], 0, 1e-5);
  EXPECT_NEAR(c[1], 0, 1e-5);
  EXPECT_NEAR(c[2], -1, 1e-5);
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
  // Rotations go out about z, then y, then x.
  const auto rotations = glrec::CallsNamed("glRotatef");
  // Three for each Part, sent even where the angle is 0. The father is drawn first, so the child's
  // start at index 3.
  ASSERT_EQ(rotations.size(), 6u);
  EXPECT_EQ(rotations[3].args, (std::vector<double>{90, 0, 0, 1}));
  EXPECT_EQ(rotations[4].args, (std::vector<double>{90, 0, 1, 0}));
  EXPECT_EQ(rotations[5].args, (std::vector<double>{0, 1, 0, 0}));
}

TEST_F(DrawPartTest, DrawingTwiceStepsTwice) {
  Part* p = MeshPart("p");
  SeedWithoutTurns(6);
  DrawPart(&edict_, p);
  DrawPart(&edict_, p);
  // The angle is kept in the Part and moves with every drawing, from 0 to 0.7 and then to 1.4.
  EXPECT_FLOAT_EQ(p->rotation[kAboutY], 1.4f);
}

TEST_F(DrawPartTest, RandomTurnsHappenAboutOnceInAHundred) {
  Part* p = MeshPart("p");
  SeedRandom(12345);
  int turns = 0;
  float last = p->rotation_step[kAboutX];
  for (int i = 0; i < 20000; ++i) {
    DrawPart(&edict_, p);
    // Counts drawings after which the direction differs. A random turn and a turn at a limit in
    // the same drawing cancel out and are not counted.
    if (p->rotation_step[kAboutX] != last) ++turns;
    last = p->rotation_step[kAboutX];
    EXPECT_GE(p->rotation[kAboutX], -90.0f);
    EXPECT_LE(p->rotation[kAboutX], 90.0f);
  }
  // Each drawing turns with chance 328/32768, plus the turns at the limits.
  EXPECT_GT(turns, 120);
  EXPECT_LT(turns, 400);
}

}  // namespace
