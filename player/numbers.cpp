// Plain decimal numbers of the command line.
#include "numbers.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

// Digits, a sign where one is allowed, for seconds a decimal point. Longer
// texts than any bound needs are refused before any conversion.
static constexpr std::size_t kMaxNumberLength = 16;

static bool IsDecimal(const std::string& text, bool sign, bool fraction) {
  if (text.empty() || text.size() > kMaxNumberLength) return false;
  std::size_t i = (sign && text[0] == '-') ? 1 : 0;
  int digits = 0, points = 0;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (fraction && text[i] == '.' && points == 0) {
      ++points;
    } else {
      return false;
    }
  }
  return digits > 0;
}

bool ParseInt(const std::string& text, long min, long max, int* out) {
  if (!IsDecimal(text, min < 0, false)) return false;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < min || v > max) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ParseSeconds(const std::string& text, double min, double max, double* out) {
  if (!IsDecimal(text, false, true)) return false;
  const double v = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(v) || v < min || v > max) return false;
  *out = v;
  return true;
}
