// The player's rules for numbers on its command line: plain decimal, no
// exponents, hexadecimal or spaces; the options and the key presses read
// theirs by them.
#pragma once

#include <string>

constexpr double kMaxSeconds = 24 * 60 * 60;  // --start, --seconds and a press's time: a day

// An integer from min to max (a sign only where min is below 0); false on
// anything else.
bool ParseInt(const std::string& text, long min, long max, int* out);

// Seconds in plain decimal (12, 12.5) from min to max; false on anything else.
bool ParseSeconds(const std::string& text, double min, double max, double* out);
