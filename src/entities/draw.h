// The world and effect draw passes, and the last bound texture.
#pragma once

// GL texture name an on_draw bound last, or -1 when unknown.

void DrawWorldEdicts();
void DrawEffectEdicts();
