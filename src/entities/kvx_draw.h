// The drawing of an articulated model, and the loading of its file for an
// edict.
#pragma once

#include "assets/kvx.h"

struct Edict;

// Parts one DrawPart call draws at most: every Part of a full library once,
// however often a shared subtree is reached.
constexpr int kMaxDrawnParts = kMaxParts;

// Reads the file at a fixed path into Parts and Models and sets the edict's
// root_part to the Part tagged as root. Returns 1 when the whole file was
// read, 0 otherwise; what was made before a failure stays in the libraries.
int LoadKVX(const char* path, Edict* edict);

// Draws the hierarchy from this Part down, each Part in its father's frame,
// stepping each drawn Part's rotation on its random walk; at most
// kMaxDrawnParts Parts a call.
void DrawPart(Edict* edict, Part* part);
