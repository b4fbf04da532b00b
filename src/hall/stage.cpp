// Stage pieces and the lathe that turns their profile into a mesh.
#include "hall/stage.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "assets/kind_texture.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "platform/gl.h"
#include "shell/persistent.h"

StagePieceKind g_stage_piece = kStagePieceAtLoad;

static constexpr float kLatheTurn = 6.283182f;  // a little below 2 pi, as single precision

static constexpr const char* kWoodPath = "c:/Glimmerax/gfx/wood.tga";
static constexpr int kWoodAlphaMode = 255;
static constexpr std::uint32_t kStagePieceFlags = kEdictSpawned | kEdictVisible;
static constexpr float kScale = 0.5f;

// The projection from above: the top disc's diameter of 20 units spans two
// texture widths.
static constexpr float kProjectionOffset = 10.0f;
static constexpr float kProjectionScale = 0.1f;
static constexpr float kEdgeHeight = 0.05f;   // of the thin bands at the disc's and the base's edges
static constexpr float kColumnHeight = 0.5f;  // of the column's band
static constexpr float kOnTheAxis[2] = {1.0f, 1.0f};

// Rings of the profile, in profile order.
enum StageRing : int {
  kTopCentre = 0,
  kTopEdge = 1,
  kDiscUnderEdge = 2,
  kUnderDisc = 3,
  kColumnFoot = 4,
  kBaseTopEdge = 5,
  kBaseUnderEdge = 6,
  kBottomCentre = 7,
};

void RevolveProfile(const float profile[][3], int point_count, int segment_count, int axis, float (*const rings[])[3]) {
  if (axis != kLatheAxisX && axis != kLatheAxisY && axis != kLatheAxisZ) return;
  for (int i = 0; i < segment_count; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(segment_count) * kLatheTurn;
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (int j = 0; j < point_count; ++j) {
      const float x = profile[j][0], y = profile[j][1], z = profile[j][2];
      float* v = rings[j][i];
      if (axis == kLatheAxisX) {
        v[0] = x;
        v[1] = y * c;
        v[2] = -y * s;
      } else if (axis == kLatheAxisY) {
        v[0] = x * c;
        v[1] = y;
        v[2] = -x * s;
      } else {
        v[0] = -y * s;
        v[1] = y * c;
        v[2] = z;
      }
    }
  }
}

static void BuildMesh(StagePieceMesh& mesh) {
  float(*rings[kStageProfilePoints])[3];
  for (int j = 0; j < kStageProfilePoints; ++j) rings[j] = mesh.vertices[j];
  RevolveProfile(kStagePieceProfile, kStageProfilePoints, kStageSegments, kLatheAxisY, rings);
  for (int i = 0; i < kStageSegments; ++i) {
    for (int j : {kTopCentre, kBottomCentre}) {
      mesh.coords[j][i][0] = kOnTheAxis[0];
      mesh.coords[j][i][1] = kOnTheAxis[1];
    }
    for (int j : {kTopEdge, kUnderDisc, kColumnFoot, kBaseTopEdge}) {
      mesh.coords[j][i][0] = (mesh.vertices[j][i][0] + kProjectionOffset) * kProjectionScale;
      mesh.coords[j][i][1] = (mesh.vertices[j][i][2] + kProjectionOffset) * kProjectionScale;
    }
    for (auto [edge, from] : {std::pair{kDiscUnderEdge, kTopEdge}, std::pair{kBaseUnderEdge, kBaseTopEdge}}) {
      mesh.coords[edge][i][0] = mesh.coords[from][i][0];
      mesh.coords[edge][i][1] = mesh.coords[from][i][1] + kEdgeHeight;
    }
  }
}

static constexpr KindTexture kWoodTexture = {kWoodPath, kWoodAlphaMode, GL_REPEAT, kMissingSkinMessage, nullptr};

Edict* SpawnStagePiece() {
  Edict* e = AllocEdict();
  if (!e) return nullptr;
  if (g_stage_piece.mesh_to_build) {
    BuildMesh(g_stage_piece.mesh);
    g_stage_piece.mesh_to_build = false;
  }
  e->texture = TextureForKind(kWoodTexture, g_stage_piece.texture_cache, e->skin);
  e->flags = kStagePieceFlags;
  for (float& c : e->color) c = 1.0f;
  e->scale = kScale;
  e->on_draw = DrawStagePiece;
  return e;
}

static void Emit(const float coord[2], const float vertex[3]) {
  glTexCoord2f(coord[0], coord[1]);
  glVertex3f(vertex[0], vertex[1], vertex[2]);
}

// The bands of the strip, from the top disc's edge down and back up the axis.
struct Band {
  int from, to;
};
static constexpr Band kBands[] = {
    {kTopEdge, kDiscUnderEdge},   {kDiscUnderEdge, kUnderDisc},   {kUnderDisc, kColumnFoot},
    {kColumnFoot, kBaseTopEdge},  {kBaseTopEdge, kBaseUnderEdge}, {kBaseUnderEdge, kBottomCentre},
    {kBottomCentre, kTopCentre},
};

// One pair of the band for segment i. The column's foot takes the
// coordinates of the column's top half a texture further on.
static void EmitBandPair(const StagePieceMesh& m, const Band& band, int i) {
  Emit(m.coords[band.from][i], m.vertices[band.from][i]);
  if (band.from == kUnderDisc && band.to == kColumnFoot) {
    const float column[2] = {m.coords[kUnderDisc][i][0], m.coords[kUnderDisc][i][1] + kColumnHeight};
    Emit(column, m.vertices[kColumnFoot][i]);
  } else {
    Emit(m.coords[band.to][i], m.vertices[band.to][i]);
  }
}

void DrawStagePiece(Edict* self) {
  const StagePieceMesh& m = g_stage_piece.mesh;
  const int texture = static_cast<int>(self->texture);
  if (texture != g_persistent.last_bound_texture) {
    glBindTexture(GL_TEXTURE_2D, self->texture);
    g_persistent.last_bound_texture = texture;
  }
  glEnable(GL_DEPTH_TEST);

  // The centre takes the projection's own value on the axis, (1, 1), not an
  // entry of the edge's row: the wood then lies flat across the whole top.
  glBegin(GL_TRIANGLE_FAN);
  Emit(kOnTheAxis, m.vertices[kTopCentre][0]);
  for (int i = 0; i < kStageSegments; ++i) Emit(m.coords[kTopEdge][i], m.vertices[kTopEdge][i]);
  Emit(m.coords[kTopEdge][0], m.vertices[kTopEdge][0]);
  glEnd();

  glBegin(GL_TRIANGLE_STRIP);
  for (const Band& band : kBands) {
    for (int i = 0; i < kStageSegments; ++i) EmitBandPair(m, band, i);
    EmitBandPair(m, band, 0);
  }
  glEnd();

  glDisable(GL_DEPTH_TEST);
}
