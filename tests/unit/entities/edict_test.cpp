// The two edict tables: slot order, zeroed slots, the high-water count, the
// full-list report, and freeing only what belongs to a list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entities/edict.h"
#include "fake_platform.h"
#include "shell/fatal.h"
#include "shell/persistent.h"

namespace {

// Each parameterised test runs once per row of kLists and reaches a table and its own alloc and
// free functions through that row, so both tables are held to the same behaviour. SetUp installs
// the fake platform, clears the report guard and empties both tables; TearDown clears the guard
// and the tables again, because they are globals that outlive a test. The tests compare returned
// pointers with slot addresses, and read the fake's recorded boxes and quits to see a failure
// reported. The last test stands outside the fixture and resets the tables itself.
constexpr const char* kFullListMessage = "Edict Allocation Failure: Edict List is full, please free more edicts.\n";

// Ties a table to the functions that work on it; a row that mixed the two tables would fail the
// slot address checks.
struct ListUnderTest {
  const char* name;
  EdictList* list;
  Edict* (*alloc)();
  void (*free_edict)(Edict*);
};

const ListUnderTest kLists[] = {
    {"edicts", &g_edicts, AllocEdict, FreeEdict},
    {"effects", &g_effects, AllocEffect, FreeEffect},
};

class EdictListTest : public ::testing::TestWithParam<ListUnderTest> {
 protected:
  void SetUp() override {
    fake_ = &fake::Install();
    // A guard left set would silence the full-list report, and the test that expects one box would
    // find none.
    g_persistent.report_guard = 0;
    ResetEdictLists();
  }
  void TearDown() override {
    g_persistent.report_guard = 0;
    ResetEdictLists();
  }
  fake::State* fake_ = nullptr;
};

// Looks at raw bytes, so padding and fields that no test names are covered too.
bool AllBytesZero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// Fills even inuse with 0xA5, so whatever a later allocation or reset fails to clear shows up as
// non-zero.
void Scribble(Edict* e) { std::memset(static_cast<void*>(e), 0xA5, sizeof(Edict)); }

TEST_P(EdictListTest, AllocatesInSlotOrderAndReusesAFreedSlotZeroed) {
  const ListUnderTest& l = GetParam();
  Edict* a = l.alloc();
  Edict* b = l.alloc();
  Edict* c = l.alloc();
  EXPECT_EQ(a, &l.list->slots[0]);
  EXPECT_EQ(b, &l.list->slots[1]);
  EXPECT_EQ(c, &l.list->slots[2]);
  EXPECT_EQ(l.list->count, 3);

  Scribble(b);
  // The fill overwrote inuse; 1 is the value an allocation leaves, so the slot is freed from its
  // normal state.
  b->inuse = 1;
  l.free_edict(b);
  EXPECT_EQ(b->inuse, 0);
  EXPECT_EQ(b->flags, 0xA5A5A5A5u);  // freeing touches nothing else
  EXPECT_EQ(l.list->count, 3);       // the count is a high-water mark

  Edict* again = l.alloc();
  ASSERT_EQ(again, b);
  EXPECT_EQ(again->inuse, 1);
  // inuse is the one field an allocation leaves non-zero, so it is taken out for the byte check
  // and put back after it.
  again->inuse = 0;
  EXPECT_TRUE(AllBytesZero(again, sizeof(Edict)));
  again->inuse = 1;
  EXPECT_EQ(l.list->count, 3);

  // A fresh edict is inert: no flags, no scale, no operations.
  EXPECT_EQ(again->flags, 0u);
  EXPECT_EQ(again->scale, 0.0f);
  EXPECT_EQ(again->skin, 0);
  EXPECT_EQ(again->on_draw, nullptr);
  EXPECT_EQ(again->on_frame, nullptr);
}

TEST_P(EdictListTest, FreeingBelowTheTopKeepsTheCountAndAllocationFillsTheHole) {
  const ListUnderTest& l = GetParam();
  for (int i = 0; i < 10; ++i) l.alloc();
  // Slot 9 is the highest in use, yet freeing it does not lower the count either. The holes are
  // then filled lowest first, 4 before 9 although 9 was freed first, and only slot 10 raises the
  // count, from 10 to 11.
  l.free_edict(&l.list->slots[9]);
  l.free_edict(&l.list->slots[4]);
  EXPECT_EQ(l.list->count, 10);
  EXPECT_EQ(l.alloc(), &l.list->slots[4]);
  EXPECT_EQ(l.alloc(), &l.list->slots[9]);
  EXPECT_EQ(l.alloc(), &l.list->slots[10]);
  EXPECT_EQ(l.list->count, 11);
}

TEST_P(EdictListTest, TheLastSlotIsGivenAndTheNextAllocationReportsOnce) {
  const ListUnderTest& l = GetParam();
  // Stops one short of the limit, so that the last slot is checked by itself and a table that
  // filled one slot early would show.
  for (int i = 0; i < kMaxEdicts - 1; ++i) ASSERT_NE(l.alloc(), nullptr);
  Edict* last = l.alloc();
  EXPECT_EQ(last, &l.list->slots[kMaxEdicts - 1]);
  EXPECT_EQ(l.list->count, kMaxEdicts);
  EXPECT_TRUE(fake_->boxes.empty());

  EXPECT_EQ(l.alloc(), nullptr);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, kFullListMessage);
  EXPECT_EQ(fake_->boxes[0].caption, "Plug-In: ERROR");
  EXPECT_EQ(fake_->quits, 1);
  EXPECT_EQ(l.list->count, kMaxEdicts);

  // The guard keeps a second failure silent.
  EXPECT_EQ(l.alloc(), nullptr);
  EXPECT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->quits, 1);

  // A freed slot can be taken again.
  l.free_edict(&l.list->slots[100]);
  EXPECT_EQ(l.alloc(), &l.list->slots[100]);
}

TEST_P(EdictListTest, FreeingAPointerOutsideTheListChangesNothing) {
  const ListUnderTest& l = GetParam();
  for (int i = 0; i < 5; ++i) l.alloc();
  // The table not under test gets three used slots by hand, so that a free reaching the wrong
  // table would clear an inuse that the comparison can see.
  EdictList* other = (l.list == &g_edicts) ? &g_effects : &g_edicts;
  for (int i = 0; i < 3; ++i) other->slots[i].inuse = 1;
  other->count = 3;

  // Whole tables are copied, so the comparison after the frees catches a change in any slot or in
  // the count.
  std::vector<unsigned char> before_this(sizeof(EdictList)), before_other(sizeof(EdictList));
  std::memcpy(before_this.data(), static_cast<const void*>(l.list), sizeof(EdictList));
  std::memcpy(before_other.data(), static_cast<const void*>(other), sizeof(EdictList));

  Edict outside{};
  outside.inuse = 1;
  l.free_edict(&outside);
  l.free_edict(nullptr);
  l.free_edict(&other->slots[1]);
  // A pointer into the middle of a slot is no slot either.
  l.free_edict(reinterpret_cast<Edict*>(reinterpret_cast<unsigned char*>(&l.list->slots[2]) + 4));

  EXPECT_EQ(outside.inuse, 1);
  EXPECT_EQ(std::memcmp(before_this.data(), static_cast<const void*>(l.list), sizeof(EdictList)), 0);
  EXPECT_EQ(std::memcmp(before_other.data(), static_cast<const void*>(other), sizeof(EdictList)), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLists, EdictListTest, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EdictResetTest, ClearsEveryByteOfBothTablesAndTheCounts) {
  ResetEdictLists();
  for (int i = 0; i < 7; ++i) Scribble(AllocEdict());
  for (int i = 0; i < 3; ++i) Scribble(AllocEffect());
  ResetEdictLists();
  EXPECT_EQ(g_edicts.count, 0);
  EXPECT_EQ(g_effects.count, 0);
  // The check takes in the count and the slots beyond the seven that were scribbled on.
  EXPECT_TRUE(AllBytesZero(&g_edicts, sizeof(g_edicts)));
  EXPECT_TRUE(AllBytesZero(&g_effects, sizeof(g_effects)));
  EXPECT_EQ(AllocEdict(), &g_edicts.slots[0]);
  // No fixture tears this test down, so it drops the edict just allocated before the next test
  // runs.
  ResetEdictLists();
}

}  // namespace
