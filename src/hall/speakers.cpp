// Speakers: the box, its front panel and the woofer disc that all four share.
#include "hall/speakers.h"

#include <algorithm>
#include <cstdint>

#include "assets/kind_texture.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "hall/strip.h"
#include "platform/gl.h"
#include "shell/level.h"
#include "shell/persistent.h"

SpeakerKind g_speaker = kSpeakerAtLoad;

static constexpr const char* kBoxPath = "C:/Glimmerax/gfx/Speaker/box.tga";
static constexpr const char* kFrontPath = "C:/Glimmerax/gfx/Speaker/boxfront.tga";
static constexpr const char* kWooferPath = "C:/Glimmerax/gfx/Speaker/sub.tga";
static constexpr int kBoxAlphaMode = 0;
static constexpr int kFrontAlphaMode = 0;

static constexpr std::uint32_t kSpeakerFlags = kEdictSpawned | kEdictVisible | kEdictBallistic;
static constexpr float kScale = 0.4f;

// woofer scale = kWooferLargest x min(1, kWooferAtRest + kWooferPerBeat x beat level)
static constexpr float kWooferLargest = 0.3f;
static constexpr float kWooferAtRest = 0.4f;
static constexpr float kWooferPerBeat = 0.5f;
static constexpr float kWooferLift = 10.0f;  // centre of the disc above the box's foot

// The module-level records of the front and woofer images, outside the skin
// library.
static Skin g_front_skin, g_woofer_skin;

// Box faces with the box texture: top, side x = -15, side x = 15.
static constexpr Strip kBoxFaces[] = {
    {{1, 1, -15, 30, -15}, {1, 0, -15, 30, 15}, {0, 1, 15, 30, -15}, {0, 0, 15, 30, 15}},
    {{1, 1, -15, 30, -15}, {1, 0, -15, 0, -15}, {0, 1, -15, 30, 15}, {0, 0, -15, 0, 15}},
    {{1, 1, 15, 30, 15}, {1, 0, 15, 0, 15}, {0, 1, 15, 30, -15}, {0, 0, 15, 0, -15}},
};
static constexpr Strip kFront = {{1, 0, -15, 30, 15}, {1, 1, -15, 0, 15}, {0, 0, 15, 30, 15}, {0, 1, 15, 0, 15}};
// Around the point kWooferLift up the front, half a unit before it.
static constexpr Strip kWoofer = {
    {1, 0, -15, 15, 15.5f}, {1, 1, -15, -15, 15.5f}, {0, 0, 15, 15, 15.5f}, {0, 1, 15, -15, 15.5f}};

// A module-level record emptied: what the last read and upload left.
static void EmptyRecord(Skin& record) {
  delete[] record.pixels;
  delete[] record.upload;
  record = Skin{};
}

void ReleaseSpeakerImages() {
  EmptyRecord(g_front_skin);
  EmptyRecord(g_woofer_skin);
}

// The front and woofer images, uploaded before a new box record: the
// kind's textures come in the order front, woofer, box.
static void MakeFrontAndWoofer() {
  KeepTexture(g_speaker.front_texture,
              Texture_Load(g_front_skin, kFrontPath, kMissingSkinMessage, kFrontAlphaMode, GL_CLAMP));
  KeepTexture(g_speaker.woofer_texture,
              Texture_Load(g_woofer_skin, kWooferPath, kMissingSkinMessage, kAlphaCutBlack, GL_CLAMP));
}

static constexpr KindTexture kBoxTexture = {kBoxPath, kBoxAlphaMode, GL_CLAMP, kMissingSkinMessage, MakeFrontAndWoofer};

Edict* SpawnSpeaker() {
  Edict* e = AllocEdict();
  if (!e) return nullptr;
  e->texture = TextureForKind(kBoxTexture, g_speaker.texture_cache, e->skin);
  e->flags = kSpeakerFlags;
  for (float& c : e->color) c = 1.0f;
  e->loop_frame = -1;
  e->scale = kScale;
  e->on_draw = DrawSpeaker;
  e->on_frame = UpdateWoofer;
  return e;
}

// Binds a texture of the kind; false when none was made in this run (the box
// came from the skin library), and the face is left out.
static bool BindKindTexture(const TextureCache& cache) {
  const int name = CachedTexture(cache);
  if (name == kNoTexture) return false;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
  return true;
}

void DrawSpeaker(Edict* self) {
  glEnable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, self->texture);
  g_persistent.last_bound_texture = static_cast<int>(self->texture);
  for (const Strip& face : kBoxFaces) DrawStrip(face);

  if (BindKindTexture(g_speaker.front_texture)) DrawStrip(kFront);

  if (BindKindTexture(g_speaker.woofer_texture)) {
    glDepthMask(GL_FALSE);
    glTranslatef(0.0f, kWooferLift, 0.0f);
    glScalef(g_speaker.woofer_scale, g_speaker.woofer_scale, 1.0f);
    DrawStrip(kWoofer);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
}

void UpdateWoofer(Edict* self, VisModule* module) {
  (void)self;
  (void)module;
  g_speaker.woofer_scale = kWooferLargest * std::min(1.0f, kWooferAtRest + kWooferPerBeat * g_level.beat_level);
}
