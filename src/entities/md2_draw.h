// The drawing of an edict's MD2 model: key-frame blending with the frame
// advance, and the flat shadow.
#pragma once

struct Edict;

// Draws the edict's model blended from `frame` towards `next_frame` by the
// animation phase, advancing the frames first when the phase has reached 1.
// Frame numbers outside the model show its nearest frame (frame 0 for
// negative ones, the last frame past the end). Decided from the vertices as
// blended, at the edict's placement and scale: a figure that holds the eye
// is not drawn, the camera would show its insides (an eye on the box of its
// vertices is not inside); nor, unless it is the camera edict, one that the
// near clipping plane would cut where it is seen. A figure scaled to nothing
// is drawn, its corners all on its origin. Its frames advance all the same.
void DrawCMD2(Edict* edict);
// Draws a flat translucent shadow of the edict's current `frame`.
void DrawCMD2Shadow(Edict* edict);
