// SlingShot: the acrobat. It dances on the beat like BobaFett and now and
// then performs its act: the launch, the flight across the hall with its
// bounces, rolls or loops, the turn at the far corner and the landing.
#pragma once

#include "entities/md2_family.h"

struct Edict;
struct VisModule;

// Bits of the flight mode.
enum SlingShotFlightMode : unsigned {
  kFlightGlide = 0x01,  // steering towards the far corner, bouncing off the square
  kFlightRoll = 0x02,   // rolling as it flies
  kFlightLoop = 0x08,   // two loops over the middle of the hall
  kFlightTurn = 0x10,   // turning in place
};

// SlingShot's kind statics: one SlingShot, all its bookkeeping here. No
// world setup returns them to their values at load.
struct SlingShotKind {
  MD2Kind md2;
  unsigned current_sequence;  // the dance or the stage of the act
  int beat_state;             // 1: waiting for a beat; -1: dancing on the beat
  // The orbit camera; degrees.
  bool view_started;          // the view yaw step is taken on the first call
  float orbit_yaw;            // set by the spawner and at each landing
  float view_yaw_step;        // its sign flips at the bounds
  // The flight.
  unsigned flight_mode;       // SlingShotFlightMode bits
  unsigned saved_flight_mode; // the mode to return to after a turn
  float target_yaw;           // where a turn in place ends
  float far_corner[3];        // where the flight heads for
  float saved_velocity[2];    // x and z, put aside during a turn or a loop
  int travel_sign[2];         // x and z: +1 or -1
  int turn_sign;              // +1 or -1
};

constexpr SlingShotKind kSlingShotAtLoad = {
    .md2 = {.model_path = "c:/Glimmerax/gfx/SlingShot/tris.md2",
            .skin_path = "c:/Glimmerax/gfx/SlingShot/slingshot.tga",
            .model_message = "SpawnSlingShot: Error reading Alias md2 '%s'",
            .texture_cache = {}},
    .current_sequence = 0,
    .beat_state = 1,
    .view_started = false,
    .orbit_yaw = 0.0f,
    .view_yaw_step = 0.0f,
    .flight_mode = 0,
    .saved_flight_mode = 0,
    .target_yaw = 0.0f,
    .far_corner = {0.0f, 0.0f, 0.0f},
    .saved_velocity = {0.0f, 0.0f},
    .travel_sign = {1, 1},
    .turn_sign = -1,
};

extern SlingShotKind g_slingshot;

// on_frame of the dances: BobaFett's beat step with SlingShot's own statics.
void SlingShotBeatStep(Edict* self, VisModule* module);
// on_timer of the dances: a dance at random, or the act.
void SlingShotNextSequence(Edict* self);
// on_frame of the launch: shoots up once the launch frames have played.
void SlingShotLaunch(Edict* self, VisModule* module);
// on_timer of the act, by its stage: the launch check, the flight set-up,
// the landing set-up.
void SlingShotAct(Edict* self);
// on_frame of the flight: roll, glide with its bounces, loop, turn in place.
void SlingShotFlight(Edict* self, VisModule* module);
// on_frame of the descent: touchdown at the floor of its corner.
void SlingShotLand(Edict* self, VisModule* module);
// on_view: rides along or watches from the middle during the flight; else
// sweeps to and fro in front of it.
void SlingShotView(Edict* self);

// The edict in its corner, facing the middle of the hall; none when no edict
// or CMD2 slot could be had.
Edict* SpawnSlingShot();
