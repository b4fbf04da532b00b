// The Edict record and its two tables: the edict list and the effect list.
#pragma once

#include <cstdint>

struct VisModule;
struct Part;
struct CMD2;

// Flag bits of Edict::flags.
enum EdictFlag : std::uint32_t {
  kEdictSpawned = 0x01,     // set by every spawner; tested by nothing
  kEdictVisible = 0x02,
  kEdictBallistic = 0x08,
  kEdictFaceCamera = 0x10,
  kEdictSeeking = 0x20,
};

struct Edict {
  std::uint8_t inuse;        // 1 while the slot is taken
  std::uint32_t flags;       // EdictFlag bits
  std::int32_t skin;         // skin library index; -1 = none
  std::uint32_t texture;     // GL texture name bound by on_draw
  Part* root_part;           // articulated model root
  CMD2* model;               // MD2 model
  float color[4];            // current GL colour for on_draw
  float origin[3];
  float angles[3];           // degrees: x pitch, y yaw, z roll
  float velocity[3];         // added to origin per motion step
  float spin[3];             // added to angles per motion step
  float goal[3];             // point a seeking edict moves to
  float gravity;             // subtracted from velocity y per motion step
  float scale;
  float speed;               // units per step while seeking
  std::uint32_t timer_at;    // world ms; 0 = no timer
  std::uint32_t free_at;     // world ms; 0 = lives for ever
  std::int32_t frame;
  std::int32_t end_frame;
  std::int32_t loop_frame;   // negative: hold end_frame
  std::int32_t next_frame;
  std::int32_t state;        // kind-specific step counter
  void (*on_timer)(Edict* self);
  void (*on_draw)(Edict* self);
  void (*on_view)(Edict* self);
  void (*on_arrive)(Edict* self);
  void (*on_frame)(Edict* self, VisModule* module);
};

constexpr int kMaxEdicts = 2048;

// A table of slots and its high-water count.
struct EdictList {
  Edict slots[kMaxEdicts];
  int count;
};

extern EdictList g_edicts;   // the hall's entities
extern EdictList g_effects;  // short-lived effects (smoke puffs)

Edict* AllocEdict();
void FreeEdict(Edict* edict);
Edict* AllocEffect();
void FreeEffect(Edict* edict);
void ResetEdictLists();
