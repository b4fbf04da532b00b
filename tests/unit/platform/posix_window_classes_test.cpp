// The window-class registry the sdl and offscreen backends share: a name is
// registered once, until it is unregistered, as RegisterClassA keeps it.
#include <gtest/gtest.h>

#include "platform/posix/window_classes.h"

namespace {

// The tests compare the addresses of these two procedures, to see which one a name is registered
// with.
bool ProcA(plat::Handle, unsigned, std::uintptr_t, std::intptr_t) { return true; }
bool ProcB(plat::Handle, unsigned, std::uintptr_t, std::intptr_t) { return false; }

// The registry is shared by the whole process, so it is emptied before each test, and again
// afterwards to leave nothing behind for others.
class WindowClassesTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::posix::ClearWindowClasses(); }
  void TearDown() override { plat::posix::ClearWindowClasses(); }
};

// Goes through one name's life: registered, refused a second time, removed and registered again
// with another procedure.
TEST_F(WindowClassesTest, ANameIsTakenUntilUnregistered) {
  EXPECT_FALSE(plat::posix::AnyWindowClassRegistered());
  ASSERT_TRUE(plat::posix::RegisterWindowClass("RiroruZiv", ProcA));
  EXPECT_TRUE(plat::posix::AnyWindowClassRegistered());
  EXPECT_FALSE(plat::posix::RegisterWindowClass("RiroruZiv", ProcB)) << "a second registration fails";
  EXPECT_EQ(plat::posix::WindowClassProc("RiroruZiv"), &ProcA) << "and keeps the first procedure";
  // A name that was not registered gives null, and not the procedure of some other class.
  EXPECT_EQ(plat::posix::WindowClassProc("Other"), nullptr);

  plat::posix::UnregisterWindowClass("RiroruZiv");
  EXPECT_FALSE(plat::posix::AnyWindowClassRegistered());
  EXPECT_EQ(plat::posix::WindowClassProc("RiroruZiv"), nullptr);
  // Using ProcB this time shows that the removal dropped the old procedure as well as the name.
  EXPECT_TRUE(plat::posix::RegisterWindowClass("RiroruZiv", ProcB)) << "registered again after a Quit";
  EXPECT_EQ(plat::posix::WindowClassProc("RiroruZiv"), &ProcB);
}

TEST_F(WindowClassesTest, NoNameOrNoProcedureIsRefused) {
  EXPECT_FALSE(plat::posix::RegisterWindowClass(nullptr, ProcA));
  EXPECT_FALSE(plat::posix::RegisterWindowClass("RiroruZiv", nullptr));
  // Both refusals must leave the registry empty; a half-made entry would show here.
  EXPECT_FALSE(plat::posix::AnyWindowClassRegistered());
  EXPECT_EQ(plat::posix::WindowClassProc(nullptr), nullptr);
  // There is nothing to check afterwards: the call just has to accept null and return.
  plat::posix::UnregisterWindowClass(nullptr);
}

}  // namespace
