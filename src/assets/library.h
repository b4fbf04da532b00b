// The one shape of the four libraries (skins, CMD2 models, Models, Parts): a
// fixed table walked in slot order, each entry added into the first free
// slot with an owned copy of its name, a count of the highest used index + 1,
// and lookups that compare names ignoring the case of ASCII letters.
//
// An Entry is a record with an `inuse` flag and a `name` string; each library
// adds what its entries hold and reports a full table in its own words.
#pragma once

#include <string>

#include "assets/names.h"

template <typename Entry, int kSize>
struct Library {
  Entry slots[kSize];
  int count = 0;  // highest used index + 1

  Entry& operator[](int index) { return slots[index]; }
  const Entry& operator[](int index) const { return slots[index]; }

  // Clears the first free slot, marks it used under a copy of the name
  // (empty for none) and counts it. Returns its index, or -1 when all are used.
  int Add(const char* name) {
    int index = 0;
    while (index < kSize && slots[index].inuse) ++index;
    if (index == kSize) return -1;
    Entry& entry = slots[index];
    entry = Entry{};
    entry.inuse = 1;
    entry.name = name ? name : "";
    if (index >= count) count = index + 1;
    return index;
  }

  // Index of the first used slot whose name equals this one ignoring ASCII
  // case; -1 when there is none or the name is absent.
  int Find(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < count; ++i)
      if (slots[i].inuse && SameNameIgnoringCase(slots[i].name.c_str(), name)) return i;
    return -1;
  }

  // World reset: hands every entry to free_entry for what it owns, then
  // empties the table.
  void Reset(void (*free_entry)(Entry& entry)) {
    // Slots from the count up have never been used since the last reset.
    for (int i = 0; i < count; ++i) {
      free_entry(slots[i]);
      slots[i] = Entry{};
    }
    count = 0;
  }
};
