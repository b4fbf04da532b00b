// What a level holds, in one record: the world time, the camera, what the room
// and the beat publish, the edicts world setup keeps, the director's state,
// the toggle words and the texture names. World setup resets it with one
// statement; the tests save and put it back whole. The tables (edicts,
// libraries) keep their own units; what outlives a world setup is
// shell/persistent.h's, and each kind's statics are its cast row's.
#pragma once

#include <cstdint>

struct Edict;

// The edicts world setup keeps for the director, the keys and Zumlin's act;
// a spawner that got no edict leaves its entry empty.
struct KeptEdicts {
  Edict* jupiter;
  Edict* slingshot;
  Edict* lone_snork;
  Edict* bobafett;
  Edict* martian;
  Edict* ninja;
  Edict* zumlin;
  Edict* ginny;
  Edict* picture_frame;
  Edict* lift;
};

// What world setup sets the two toggle words to; the frame and the sound
// overlay name their bits.
constexpr std::uint32_t kDisplayFlagsAtSetup = 0x7E;
constexpr std::uint32_t kOverlayFlagsAtSetup = 0x2;

struct Level {
  std::uint32_t world_time = 0;          // ms; changed only by world setup and the 50 ms tick
  float animation_phase = 0.0f;          // MD2 key-frame blend
  float view_origin[3] = {};             // the camera: world units
  float view_angles[3] = {};             // degrees: x pitch, y yaw, z roll
  float disco_colour[3] = {};            // red, green, blue, stepped by the room's colour cycle
  float beat_level = 0.0f;               // as the frame publishes it once per frame
  KeptEdicts kept = {};                  // none outside a run
  Edict* camera_edict = nullptr;         // its on_view sets the view; none: the free camera
  std::int32_t stanza_counter = 0;       // 1 to 8 while the show runs; 9 for one frame
  std::uint32_t next_stanza_time = 0;    // world ms; 0 stops the director
  std::uint32_t display_flags = kDisplayFlagsAtSetup;  // what the frame draws
  std::uint32_t overlay_flags = kOverlayFlagsAtSetup;  // what the sound overlay shows
  std::int32_t texture_name_counter = 0; // the next GL texture name; never from glGenTextures
  int chrome_texture = 0;                // the wall image uploaded a second time as "Chrome"
};

inline Level g_level = {};
