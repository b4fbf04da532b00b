// The cast: every kind world setup spawns, one row each, in the order world
// setup walks them, and the smoke that the dancers spawn. A new member of
// the cast is a row here and a unit of its own; the tests' world art and
// saved values read the rows too.
#pragma once

#include <cstddef>
#include <span>

#include "shell/level.h"

struct Edict;

constexpr int kMaxCastSkins = 5;

// The MD2 figure a row's kind opens: its model and its skins (none for a
// piece with no model of its own).
struct CastArt {
  const char* model;
  const char* skins[kMaxCastSkins];
};

// The record of a kind's statics, which tests save and put back whole: the
// table's contract that a kind's statics are one plain record.
struct KindStatics {
  void* record;
  std::size_t size;
};

struct CastMember {
  const char* name;
  Edict* (*spawn)();               // one call per edict of the row; none for a row that only loads
  void (*load)();                  // none, or what the row does in place of spawning
  int count;                       // edicts of the row
  void (*place)(Edict* e, int i);  // puts the row's i-th edict in its place; none: the spawner's place
  Edict* KeptEdicts::*kept;        // where world setup keeps the row's first edict; none
  KindStatics statics;             // none for a kind without statics
  void (*at_load)();               // returns the statics to their values at load; none without statics
  void (*release)();               // frees what the row keeps outside the tables; none
  CastArt art;                     // what the tests' world art writes for the row
};

// The rows in spawn order.
std::span<const CastMember> Cast();
