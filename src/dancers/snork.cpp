// The Snorks: random dance sequences on timers, the lone Snork's smoke,
// costumes by the edict's skin field and the orbit camera.
#include "dancers/snork.h"

#include <cstdint>
#include <iterator>

#include "assets/kind_texture.h"
#include "assets/md2.h"
#include "entities/md2_draw.h"
#include "assets/skin.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/orbit.h"
#include "entities/random.h"
#include "entities/smoke.h"
#include "entities/vecmath.h"
#include "platform/gl.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/display.h"
#include "shell/level.h"
#include "shell/persistent.h"

SnorkKind g_snork = kSnorkAtLoad;

namespace {

// A Snork's dance sequence: its first key frame, which is also its loop
// frame, and its last.
struct SnorkSequence {
  int first;
  int last;
};

}  // namespace

static constexpr SnorkSequence kSequences[] = {
    {.first = 72, .last = 83},
    {.first = 46, .last = 53},
    {.first = 95, .last = 111},
    {.first = 0, .last = 39},
    {.first = 66, .last = 71},
};
static constexpr unsigned kSequenceCount = std::size(kSequences);
// How long each sequence plays before the next timer, by sequence.
static constexpr std::uint32_t kSequenceMs[] = {10000, 15000, 7000, 11000, 3000};
static_assert(std::size(kSequenceMs) == kSequenceCount);
static_assert(kSnorkAtLoad.current_sequence < kSequenceCount);
static constexpr unsigned kPuffingSequence = 0;
static constexpr int kPuffingCostume = 0;

static constexpr int kAttachedCostume = kSnorkCostumes - 1;  // MrPants gives the model its skin size
static constexpr int kSkinAlphaMode = 255;

static constexpr float kShadowTurn = 30.0f;

static constexpr float kPuffHeight = 5.5f;  // along the Snork's up
static constexpr float kPuffForward = 2.75f;
static constexpr float kPuffSpeed = 0.0f;
static constexpr float kPuffColour[3] = {0.75f, 0.75f, 0.75f};
static constexpr float kPuffAlpha = 1.0f;
static constexpr float kPuffRiseShare = 0.5f;  // of the beat level, along up's y

static constexpr float kCameraPitch = 10.0f;
static constexpr float kCameraYawOffset = -90.0f;
static constexpr float kCameraYawStep = 1.0f;
static constexpr float kCameraDistance = 35.0f;

static constexpr float kSpawnOrigin[3] = {-15.0f, 7.0f, -70.0f};
static constexpr float kSpawnYaw = 180.0f;
static constexpr std::uint32_t kFirstTimerMs = 5000;
static constexpr float kScale = 0.3f;

static int CostumeOf(int costume) { return costume >= 1 && costume < kSnorkCostumes ? costume : 0; }

const char* SnorkCostumePath(int costume) { return kSnorkCostumePaths[CostumeOf(costume)]; }

void SnorkNextSequence(Edict* self) {
  SnorkKind& k = g_snork;
  k.current_sequence = static_cast<unsigned>(Random()) % kSequenceCount;
  const unsigned i = k.current_sequence;
  self->on_frame = (i == kPuffingSequence && self->skin == kPuffingCostume) ? SnorkPuff : nullptr;
  self->timer_at = WorldTimeIn(kSequenceMs[i]);
  self->next_frame = self->loop_frame = kSequences[i].first;
  self->end_frame = kSequences[i].last;
}

void SnorkPuff(Edict* self, VisModule* module) {
  (void)module;
  float up[3];
  DirectionsFromAngles(self->angles, nullptr, nullptr, up);
  const float at[3] = {self->origin[0] + kPuffHeight * up[0], self->origin[1] + kPuffHeight * up[1],
                       self->origin[2] + kPuffForward};
  Edict* puff = SpawnSmoke(at, kPuffSpeed, kPuffColour, kPuffAlpha);
  if (!puff) return;
  puff->velocity[0] = up[0] * g_level.beat_level;
  puff->velocity[1] = up[1] * g_level.beat_level * kPuffRiseShare;
  puff->velocity[2] = up[2] * g_level.beat_level;
}

void DrawSnork(Edict* self) {
  const int texture = g_snork.costume_textures[CostumeOf(self->skin)];
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  g_persistent.last_bound_texture = texture;
  glEnable(GL_DEPTH_TEST);
  DrawCMD2(self);
  glRotatef(kShadowTurn - self->angles[1], 0.0f, 1.0f, 0.0f);
  DrawCMD2Shadow(self);
  glDisable(GL_DEPTH_TEST);
}

void SnorkOrbitView(Edict* self) {
  SnorkKind& k = g_snork;
  const float camera_angles[3] = {kCameraPitch, static_cast<float>(k.orbit_angle) + kCameraYawOffset, 0.0f};
  OrbitCamera(self->origin, camera_angles, kCameraDistance);
  LoadView();
  k.orbit_angle = static_cast<int>(static_cast<float>(k.orbit_angle) + kCameraYawStep);
}

// The five costumes, each a record of the skin library loaded and uploaded;
// the Disco texture goes to the edict, the MrPants record gives the model its
// skin size.
static void LoadCostumes(Edict* e) {
  SnorkKind& k = g_snork;
  Skin* records[kSnorkCostumes] = {};
  bool kept[kSnorkCostumes] = {};
  for (int c = 0; c < kSnorkCostumes; ++c) {
    records[c] = new Skin();
    kept[c] = SpawnSkin(kSnorkCostumePaths[c], records[c]) != -1;
    k.costume_textures[c] =
        Texture_Load(*records[c], kSnorkCostumePaths[c], kMissingSkinMessage, kSkinAlphaMode, GL_CLAMP);
  }
  e->texture = static_cast<std::uint32_t>(k.costume_textures[0]);
  AttachSkin(e->model, records[kAttachedCostume]);
  ApplyDefaultGLState();
  for (int c = 0; c < kSnorkCostumes; ++c)
    if (!kept[c]) FreeSkin(records[c]);  // the full library did not take it; nothing reads it again
}

Edict* SpawnSnork() {
  SnorkKind& k = g_snork;
  Edict* e = SpawnMD2Model(k.md2);
  if (!e) return nullptr;
  e->skin = FindSkin(k.md2.skin_path);
  if (e->skin != -1)
    e->texture = static_cast<std::uint32_t>(g_skin_library[e->skin].skin->gl_name);
  else
    LoadCostumes(e);

  e->flags = kEdictSpawned | kEdictVisible | kEdictBallistic;
  VectorCopy(kSpawnOrigin, e->origin);
  for (float& c : e->color) c = 1.0f;
  for (float& s : e->spin) s = 0.0f;
  e->angles[0] = 0.0f;
  e->angles[1] = kSpawnYaw;
  const SnorkSequence& s = kSequences[k.current_sequence];
  e->frame = e->loop_frame = e->next_frame = s.first;
  e->end_frame = s.last;
  e->on_frame = nullptr;
  e->timer_at = WorldTimeIn(kFirstTimerMs);
  e->scale = kScale;
  e->on_draw = DrawSnork;
  e->on_timer = SnorkNextSequence;
  e->on_view = SnorkOrbitView;
  return e;
}
