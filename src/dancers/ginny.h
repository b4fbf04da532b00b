// Ginny: the jointed figure that glows over the picture in the disco colour,
// coming nearer and bending one joint with the beat. Hidden at spawn; F8
// shows and hides her, every stanza 7 hides her again.
#pragma once

struct Edict;
struct VisModule;

// on_frame, every frame whether she is shown or not: depth and joint by the
// beat level, colour from the disco colour.
void GinnyBeat(Edict* self, VisModule* module);
// on_draw: straight ahead of the viewer, whatever the camera, each piece
// adding a tenth of her colour to what lies behind it.
void DrawGinny(Edict* self);

// The edict with her hierarchy read from the file; left blank (not visible,
// no operations) when the file cannot be read; none when no edict can be had.
Edict* SpawnGinny();
