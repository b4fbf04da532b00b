// The edicts world setup keeps for the director, the keys and Zumlin's act.
#pragma once

struct Edict;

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

// None outside a run; a spawner that got no edict leaves its entry empty.
inline KeptEdicts g_kept = {};
