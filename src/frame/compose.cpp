// One frame: think, clear, view, the draw passes, the overlays, the
// darkening and the swap; and the display toggles flipped by the keys.
#include "frame/compose.h"

#include <algorithm>

#include "entities/draw.h"
#include "entities/edict.h"
#include "frame/beat.h"
#include "frame/director.h"
#include "hall/room.h"
#include "overlays/keys.h"
#include "overlays/screens.h"
#include "overlays/sound_overlay.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "shell/camera.h"
#include "shell/display.h"
#include "shell/level.h"
#include "shell/persistent.h"


static constexpr float kFadeStep = 0.004f;
// The beat level's own decay, which the held light follows.
static constexpr float kDecayAbove = 0.2f;
static constexpr float kDecay = 0.1f;

// The light of the dimmed hall: the beat level, but within kMinFlashGapMs
// of the last flash it does not rise above where it stands; once that time
// is past, a level still above it flashes. A flash lasts from its rise while
// the light stands at 1 or more (the picture undarkened). Rises at the
// level's rest, up to 0.2, are no flashes.
static float DimmedLightLevel(float beat_level, std::uint32_t now) {
  DimmedLight& d = g_persistent.dimmed_light;
  float held = d.level;
  if (held > kDecayAbove) held -= kDecay;
  const bool rise = beat_level > held && beat_level > kDecayAbove;
  const bool too_soon = rise && d.flashed && now - d.last_flash_ms < kMinFlashGapMs;
  d.level = too_soon ? std::min(beat_level, d.level) : beat_level;
  if ((rise && !too_soon) || d.level >= 1.0f) {
    d.flashed = true;
    d.last_flash_ms = now;
  }
  return d.level;
}

// The quad at z = -4 that covers the window at the run's projection.
static void DrawScreenQuad() {
  glBegin(GL_TRIANGLE_STRIP);
  glVertex3f(-5.2f, -4.0f, -4.0f);
  glVertex3f(5.2f, -4.0f, -4.0f);
  glVertex3f(-5.2f, 4.0f, -4.0f);
  glVertex3f(5.2f, 4.0f, -4.0f);
  glEnd();
}

void ComposeFrame(VisModule* module) {
  const std::uint32_t flags = g_level.display_flags;

  const float level = UpdateBeatAndThink(module, kSpectrumMode);

  glClear((flags & kClearColour) ? (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) : GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);

  if (StanzaDue()) AdvanceStanza();

  if (flags & kShowConsole)
    DrawConsole(level);
  else
    glLoadIdentity();

  // The camera edict flies the view; without one (or without its view
  // operation) the free camera serves.
  if (g_level.camera_edict && g_level.camera_edict->on_view)
    g_level.camera_edict->on_view(g_level.camera_edict);
  else
    LoadView();

  if (flags & kShowRoom) DrawRoom();
  if (flags & kCycleColour) CycleDiscoColour();

  DrawWorldEdicts();

  if (flags & kShowSoundOverlay) {
    glPushMatrix();
    DrawSoundOverlay(module);
    glPopMatrix();
  }

  DrawEffectEdicts();

  if (flags & kShowHud)
    DrawHUD();
  else
    glLoadIdentity();

  const float light = DimmedLightLevel(g_level.beat_level, plat::Platform().millis());
  float alpha = 0.0f;
  bool darken = false;
  if (flags & kGlobalLighting) {
    alpha = 1.0f - light;
    darken = true;
  } else if (g_persistent.fade_value > 0.0f) {
    g_persistent.fade_value -= kFadeStep;
    alpha = g_persistent.fade_value;
    darken = true;
  }
  if (darken) {
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, alpha);
    DrawScreenQuad();
    glEnable(GL_TEXTURE_2D);
  }

  if (flags & kShowHelp) DrawHelp();

  glFlush();
  plat::Platform().swap_buffers(g_device_context);
}

void HandleKeyDown(unsigned virtual_key) {
  if (const KeyRow* row = FindKey(virtual_key)) row->press(*row);
}
