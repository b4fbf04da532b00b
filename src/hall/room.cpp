// The room and the disco light: for now only the values other units share.
#include "hall/room.h"

int g_chrome_texture = 0;
float g_disco_colour[3] = {0.0f, 0.0f, 0.0f};
