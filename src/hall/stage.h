// Stage pieces: the wooden pedestals the dancers stand on, one mesh turned
// on the lathe and one wood texture shared by all of them.
#pragma once

#include "assets/skin.h"

struct Edict;

// The lathe: each profile point turned about an axis in N segments.
constexpr int kLatheAxisX = 0;  // radius y: (x, y cos a, -y sin a)
constexpr int kLatheAxisY = 1;  // radius x: (x cos a, y, -x sin a)
constexpr int kLatheAxisZ = 2;  // radius y: (-y sin a, y cos a, z)

// Fills rings[j][i], vertex i of profile point j's ring, for every point j
// of the profile and segment i; the angle of segment i is i / N of a turn.
// An axis other than the three above fills nothing.
void RevolveProfile(const float profile[][3], int point_count, int segment_count, int axis, float (*const rings[])[3]);

// The stage piece profile: x from the axis, y up, from the top face's centre
// down to the bottom's.
constexpr int kStageProfilePoints = 8;
constexpr int kStageSegments = 20;
constexpr float kStagePieceProfile[kStageProfilePoints][3] = {
    {0, 10, 0}, {10, 10, 0}, {10, 9, 0}, {1, 9, 0}, {1, 1, 0}, {4, 1, 0}, {4, 0, 0}, {0, 0, 0},
};

// The mesh every stage piece draws: one ring of vertices and one row of
// texture coordinates per profile point.
struct StagePieceMesh {
  float vertices[kStageProfilePoints][kStageSegments][3];
  float coords[kStageProfilePoints][kStageSegments][2];
};

// The stage piece kind's statics; world setup leaves them alone. The mesh
// holds no GL objects and is kept for the life of the library.
struct StagePieceKind {
  TextureCache texture_cache;  // the wood image
  bool mesh_to_build;          // set until the first spawn has built the mesh
  StagePieceMesh mesh;
};

constexpr StagePieceKind kStagePieceAtLoad = {.texture_cache = {}, .mesh_to_build = true, .mesh = {}};

extern StagePieceKind g_stage_piece;

// A new stage piece at the origin; the first one builds the mesh and the
// first one of a run makes the wood texture. None when the edict list is full.
Edict* SpawnStagePiece();
// on_draw: the top face as a fan, every other face in one strip of seven bands.
void DrawStagePiece(Edict* self);
