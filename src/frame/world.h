// World setup: the reset, the toggles, the font and the cast of every run.
#pragma once

struct Edict;

// Builds the whole world in the current GL context (called by CreateGLContext).
void SetupWorld();

// Edicts held by world setup for the director, the keys and Zumlin's act.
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
extern KeptEdicts g_kept;
