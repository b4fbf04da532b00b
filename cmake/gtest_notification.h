// GoogleTest's Notification for MinGW's win32 thread model, whose standard
// library has no std::mutex or std::condition_variable: a flag the waiting
// thread polls. GoogleTest uses it only in tests of its own threads.
// Force-included before GoogleTest's headers by cmake/win32.cmake.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);

namespace testing::internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) Sleep(1);
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal
