// The room: the tiled floor with its opening, the four walls, the turning
// disco light, and the colour cycle that tints it.
#include "hall/room.h"

#include "assets/kind_texture.h"
#include "assets/skin.h"
#include "entities/random.h"
#include "hall/strip.h"
#include "platform/gl.h"
#include "shell/level.h"
#include "shell/persistent.h"


// GL texture names of the room, made by LoadRoomTextures.
static int g_floor_texture = 0;
static int g_wall_texture = 0;
static int g_disco_light_texture = 0;

// The room's own skin records, outside the skin library; each world setup
// reads its image into it again.
static Skin g_floor_skin, g_wall_skin, g_chrome_skin, g_disco_light_skin;

static constexpr float kRoomScale = 0.4f;        // room units to world units
static constexpr float kDiscoLightScale = 0.8f;  // of the room: 256 x 256 world units
static constexpr float kDiscoLightTurn = 2.0f;   // degrees per drawn room

struct RoomImage {
  Skin* record;
  int* texture;
  const char* path;
  const char* message;
  int alpha_mode;
  GLint wrap;
};

static const RoomImage kRoomImages[] = {
    {&g_floor_skin, &g_floor_texture, "c:/Glimmerax/gfx/floor7.tga", "TGA LOAD: Floor '%s' could not be loaded.\n", 0,
     GL_REPEAT},
    {&g_wall_skin, &g_wall_texture, "c:/Glimmerax/gfx/wall.tga", "TGA LOAD: Wall '%s' could not be loaded.\n", 0,
     GL_REPEAT},
    {&g_chrome_skin, &g_level.chrome_texture, "c:/Glimmerax/gfx/wall.tga", "TGA LOAD: Chrome '%s' could not be loaded.\n", 0,
     GL_REPEAT},
    {&g_disco_light_skin, &g_disco_light_texture, "c:/Glimmerax/gfx/discolight.tga",
     "TGA LOAD: DiscoLight '%s' could not be loaded.\n", kAlphaCutBlack, GL_CLAMP},
};

void ReleaseRoomTextures() {
  for (const RoomImage& image : kRoomImages) {
    delete[] image.record->pixels;
    delete[] image.record->upload;
    *image.record = Skin{};
  }
}

void LoadRoomTextures() {
  for (const RoomImage& image : kRoomImages)
    *image.texture = Texture_Load(*image.record, image.path, image.message, image.alpha_mode, image.wrap);
}

// The floor leaves the square from -20 to 20 open; its middle band spans one
// texture repeat, each outer band 4.5.
static constexpr Strip kFloor[] = {
    {{0, 4.5f, -400, 0, -20}, {10, 4.5f, 400, 0, -20}, {0, 0, -400, 0, -400}, {10, 0, 400, 0, -400}},
    {{0, 10, -400, 0, 400}, {10, 10, 400, 0, 400}, {0, 5.5f, -400, 0, 20}, {10, 5.5f, 400, 0, 20}},
    {{0, 5.5f, -400, 0, 20}, {4.5f, 5.5f, -20, 0, 20}, {0, 4.5f, -400, 0, -20}, {4.5f, 4.5f, -20, 0, -20}},
    {{5.5f, 5.5f, 20, 0, 20}, {10, 5.5f, 400, 0, 20}, {5.5f, 4.5f, 20, 0, -20}, {10, 4.5f, 400, 0, -20}},
};

// The walls, 120 room units high, each facing into the room.
static constexpr Strip kWalls[] = {
    {{0, 1, 400, 120, -400}, {0, 0, 400, 0, -400}, {1, 1, 400, 120, 400}, {1, 0, 400, 0, 400}},
    {{1, 1, -400, 120, 400}, {1, 0, -400, 0, 400}, {0, 1, -400, 120, -400}, {0, 0, -400, 0, -400}},
    {{0, 1, 400, 120, 400}, {0, 0, 400, 0, 400}, {1, 1, -400, 120, 400}, {1, 0, -400, 0, 400}},
    {{1, 1, -400, 120, -400}, {1, 0, -400, 0, -400}, {0, 1, 400, 120, -400}, {0, 0, 400, 0, -400}},
};

static constexpr Strip kDiscoLight = {
    {0, 1, -400, 0, 400}, {1, 1, 400, 0, 400}, {0, 0, -400, 0, -400}, {1, 0, 400, 0, -400}};

void DrawRoom() {
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(g_floor_texture));
  glPushMatrix();
  glScalef(kRoomScale, kRoomScale, kRoomScale);
  for (const Strip& strip : kFloor) DrawStrip(strip);

  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(g_wall_texture));
  for (const Strip& strip : kWalls) DrawStrip(strip);

  glDisable(GL_DEPTH_TEST);
  glPushMatrix();
  glRotatef(g_persistent.disco_light_angle, 0.0f, 1.0f, 0.0f);
  glScalef(kDiscoLightScale, kDiscoLightScale, kDiscoLightScale);
  glColor4f(g_level.disco_colour[0], g_level.disco_colour[1], g_level.disco_colour[2], g_level.beat_level);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(g_disco_light_texture));
  DrawStrip(kDiscoLight);
  glPopMatrix();
  g_persistent.disco_light_angle += kDiscoLightTurn;
  glPopMatrix();
}

// A step past a bound is taken back and the step turned, so the component
// holds its last value for one step; a value on the bound itself stays.
static void StepComponent(float& value, float& step) {
  value += step;
  if (value > 1.0f || value < 0.0f) {
    step = -step;
    value += step;
  }
}

void CycleDiscoColour() {
  DiscoCycle& c = g_persistent.disco_cycle;
  if (c.red == kDiscoCycleNotStarted) {
    c.red = static_cast<float>(Random() & 1);
    c.green = static_cast<float>(Random() & 1);
    c.blue = static_cast<float>(Random() & 1);
  }
  StepComponent(c.red, c.red_step);
  StepComponent(c.green, c.green_step);
  StepComponent(c.blue, c.blue_step);
  g_level.disco_colour[0] = c.red;
  g_level.disco_colour[1] = c.green;
  g_level.disco_colour[2] = c.blue;
}
