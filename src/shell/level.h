// The level's state in one record: the world time, the camera, what the room
// and the beat publish, the edicts world setup keeps and the director's
// state. World setup resets it with one statement; the tests save and put it
// back whole. The tables (edicts, libraries) and the kinds' statics keep
// their own units.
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
};

inline Level g_level = {};
