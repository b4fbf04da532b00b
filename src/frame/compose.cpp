// One frame: think, clear, view, the draw passes, the overlays, the
// darkening and the swap; and the display toggles flipped by the keys.
#include "frame/compose.h"

#include "entities/draw.h"
#include "entities/edict.h"
#include "frame/beat.h"
#include "frame/director.h"
#include "hall/room.h"
#include "overlays/screens.h"
#include "overlays/sound_overlay.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "shell/camera.h"
#include "shell/display.h"
#include "shell/level.h"
#include "shell/persistent.h"


static constexpr float kFadeStep = 0.004f;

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

  float alpha = 0.0f;
  bool darken = false;
  if (flags & kGlobalLighting) {
    alpha = 1.0f - g_level.beat_level;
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
  switch (virtual_key) {
    case plat::kVkEscape: plat::Platform().post_quit(); break;
    case plat::kVkF1: g_level.display_flags ^= kShowHelp; break;
    case plat::kVkF2: g_level.overlay_flags ^= kShowSpectrumBars; break;
    case plat::kVkF3: g_level.overlay_flags ^= kShowWaveform; break;
    case plat::kVkF4:
      if (g_level.display_flags & kShowConsole) {
        g_level.display_flags &= ~kShowConsole;
        g_level.display_flags |= kClearColour;
      } else {
        g_level.display_flags &= ~kClearColour;
        g_level.display_flags |= kShowConsole;
      }
      break;
    case plat::kVkF5: g_level.display_flags ^= kShowHud; break;
    case plat::kVkF6: g_level.display_flags ^= kShowSoundOverlay; break;
    case plat::kVkF7: g_level.display_flags ^= kGlobalLighting; break;
    case plat::kVkF8:
      if (g_level.kept.ginny) g_level.kept.ginny->flags ^= kEdictVisible;
      break;
    default: break;
  }
}
