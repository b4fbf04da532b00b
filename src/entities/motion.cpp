// The timer pass, the motion pass and goal seeking.
#include "entities/motion.h"

#include "entities/edict.h"
#include "entities/vecmath.h"
#include "shell/clock.h"

// A seeking edict this close to its goal, or closer, has arrived.
static constexpr float kArrivalDistance = 6.0f;

void TimerPass() {
  for (int i = 0; i < g_edicts.count; ++i) {
    Edict* e = &g_edicts.slots[i];
    if (!e->inuse) continue;
    if (e->timer_at != 0 && TimeAfter(g_level.world_time, e->timer_at)) {
      e->timer_at = 0;  // cleared first, so on_timer may arm it again
      if (e->on_timer) e->on_timer(e);
    }
  }
}

static void BallisticStep(Edict* e) {
  e->velocity[1] -= e->gravity;
  VectorAdd(e->origin, e->velocity, e->origin);
  VectorAdd(e->angles, e->spin, e->angles);
}

// Direction to the goal, normalized; returns the distance.
static float DirectionToGoal(const Edict* e, float d[3]) {
  VectorSubtract(e->goal, e->origin, d);
  return NormalizeVector(d);
}

static void HeadFor(Edict* e, const float d[3]) {
  VectorScale(d, e->speed, e->velocity);
  AnglesFromVector(e->velocity, e->angles);
}

static void Steer(Edict* e) {
  float d[3];
  if (DirectionToGoal(e, d) > kArrivalDistance) {
    HeadFor(e, d);
    return;
  }
  e->flags &= ~kEdictSeeking;
  e->velocity[0] = e->velocity[1] = e->velocity[2] = 0.0f;
  if (e->on_arrive) e->on_arrive(e);
}

static void MoveList(EdictList& list, void (*free_edict)(Edict*), bool steer) {
  for (int i = 0; i < list.count; ++i) {
    Edict* e = &list.slots[i];
    if (!e->inuse) continue;
    if (e->free_at != 0 && TimeAfter(g_level.world_time, e->free_at)) {
      free_edict(e);
      continue;
    }
    if (e->flags & kEdictBallistic) BallisticStep(e);
    if (steer && (e->flags & kEdictSeeking)) Steer(e);
  }
}

void MotionPass() {
  MoveList(g_edicts, FreeEdict, true);
  MoveList(g_effects, FreeEffect, false);
}

void SeekGoal(Edict* edict) {
  edict->flags |= kEdictSeeking;
  float d[3];
  if (DirectionToGoal(edict, d) > kArrivalDistance) {
    HeadFor(edict, d);
  } else {
    edict->flags &= ~kEdictSeeking;
  }
}
