// Key presses given on the command line (--press KEY[@SECONDS]), handed to
// the plug-in's window as key-down messages at their time in the show.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct KeyPress {
  unsigned virtual_key;  // Windows virtual-key code
  double seconds;        // show time; 0: before the first frame
};

// Reads "KEY" or "KEY@SECONDS": KEY is F1 to F12 or Esc (any letter case),
// SECONDS a plain decimal number from 0 to 86400, as --start takes. False
// on anything else.
bool ParseKeyPress(const std::string& text, KeyPress* press);

// The presses of a run in time order (the command line's order within one
// time), and how many have been handed on.
struct PressSchedule {
  std::vector<KeyPress> presses;
  std::size_t next = 0;
};

PressSchedule SchedulePresses(const std::vector<KeyPress>& presses);

// Hands every press due at `seconds` and not handed on yet to `deliver`, in order.
void DeliverDuePresses(PressSchedule* schedule, double seconds, bool (*deliver)(unsigned virtual_key));
