// Key presses of the command line and their delivery in show time.
#include "presses.h"

#include <algorithm>

#include "numbers.h"
#include "platform/platform.h"

static constexpr unsigned kFunctionKeys = 12;  // F1 to F12: consecutive codes from VK_F1

// Only the letters a to z are folded, so the result does not depend on the locale.
static bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    char d = b[i];
    if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
    if (c != d) return false;
  }
  // Both strings must end together: "F1" matches the first two characters of "F12" but is not
  // equal to it.
  return i == a.size() && !b[i];
}

static bool KeyCode(const std::string& name, unsigned* virtual_key) {
  if (SameIgnoringCase(name, "Esc") || SameIgnoringCase(name, "Escape")) {
    *virtual_key = plat::kVkEscape;
    return true;
  }
  // The codes are consecutive, so F12 is kVkF1 + 11.
  for (unsigned n = 1; n <= kFunctionKeys; ++n)
    if (SameIgnoringCase(name, ("F" + std::to_string(n)).c_str())) {
      *virtual_key = plat::kVkF1 + n - 1;
      return true;
    }
  return false;
}

bool ParseKeyPress(const std::string& text, KeyPress* press) {
  const std::size_t at = text.find('@');
  // Filled in locally, so `*press` keeps its old value when either half fails to parse; without an
  // '@' the time stays 0.
  KeyPress p{0, 0.0};
  // With no '@', `at` is npos and substr takes the whole text.
  if (!KeyCode(text.substr(0, at), &p.virtual_key)) return false;
  if (at != std::string::npos) {
    const std::string when = text.substr(at + 1);
    if (!ParseSeconds(when, 0.0, kMaxSeconds, &p.seconds)) return false;
  }
  *press = p;
  return true;
}

PressSchedule SchedulePresses(const std::vector<KeyPress>& presses) {
  PressSchedule schedule;
  schedule.presses = presses;
  // Delivery stops at the first press not yet due, so it needs this order; the stable sort keeps
  // presses of equal time as given.
  std::stable_sort(schedule.presses.begin(), schedule.presses.end(),
                   [](const KeyPress& a, const KeyPress& b) { return a.seconds < b.seconds; });
  return schedule;
}

void DeliverDuePresses(PressSchedule* schedule, double seconds, bool (*deliver)(unsigned virtual_key)) {
  // `next` moves on whatever `deliver` returns, so no press is repeated. At 60 calls a second, a
  // press at 0.51 s waits for call 31 (0.517 s).
  while (schedule->next < schedule->presses.size() && schedule->presses[schedule->next].seconds <= seconds)
    deliver(schedule->presses[schedule->next++].virtual_key);
}
