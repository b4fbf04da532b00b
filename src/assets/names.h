// Names and paths of the libraries compare equal ignoring the case of ASCII
// letters only.
#pragma once

inline char FoldAsciiCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool SameNameIgnoringCase(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (FoldAsciiCase(*a) != FoldAsciiCase(*b)) return false;
  return *a == *b;
}
