// The timer pass, the motion pass and goal seeking.
#pragma once

struct Edict;

// On the 50 ms tick: fires due timers of the edict list.
void TimerPass();
// Every Render: expiry, then movement, over both lists.
void MotionPass();
void SeekGoal(Edict* edict);
