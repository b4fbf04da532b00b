// The ten spectrum bars behind their glass pane, and the waveform line.
#include "overlays/sound_overlay.h"

#include "entities/draw.h"
#include "platform/gl.h"
#include "shell/camera.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/records.h"

static constexpr float kPaneSlide = 0.0023255814f;     // 1/430 of a texture width per world unit
static constexpr float kBarLevelScale = 0.0052083335f;  // 1/192: full red from 192 upwards
static constexpr float kWaveScale = 0.0009765625f;      // 1/1024 unit per sample step
static constexpr float kWaveStep = 0.012f;
static constexpr float kOverlayDepth = -4.0f;
static constexpr float kWaveformPosition[3] = {3.4f, -4.0f, 0.0f};

static constexpr int kBarCount = 10;
static constexpr float kBarWidth = 7.0f;
static constexpr float kBarBaseHeight = 4.0f;
static constexpr float kBarRise = -30.0f;
static constexpr float kBarAlpha = 0.7f;
static constexpr float kBarsScale = 0.4f;
static constexpr float kBarsOrigin[3] = {-35.0f, 33.0f, -398.1f};

static constexpr float kPaneAlpha = 0.38f;
static constexpr float kPaneWindow = 0.1f;  // texture span shown by the pane
static constexpr float kPaneLeft = -6.0f, kPaneRight = 76.0f;
static constexpr float kPaneBottom = -3.0f, kPaneTop = 58.0f;
static constexpr float kPaneDepth = 0.5f;

static constexpr int kWaveSamples = 200;

void DrawSoundOverlay(VisModule* module) {
  const std::uint32_t flags = g_level.overlay_flags;
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, kOverlayDepth);
  if (flags & kShowSpectrumBars) DrawSpectrumBars(module);
  if (flags & kShowWaveform) DrawWaveform(kWaveformPosition, module);
}

// The bars stand in the hall in world space, under the camera of the frame,
// whatever matrix they are handed.
void DrawSpectrumBars(VisModule* module) {
  const float s0 = g_level.view_origin[0] * kPaneSlide;
  const float t0 = g_level.view_origin[2] * -kPaneSlide;

  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);

  glPushMatrix();
  LoadView();
  glScalef(kBarsScale, kBarsScale, kBarsScale);
  glTranslatef(kBarsOrigin[0], kBarsOrigin[1], kBarsOrigin[2]);

  glDisable(GL_TEXTURE_2D);
  glPushMatrix();
  for (int i = 0; i < kBarCount; ++i) {
    const float q = static_cast<float>(module->spectrum_data[0][i]) * kBarLevelScale;
    glColor4f(q, 1.0f - q, 0.0f, kBarAlpha);
    const float h = kBarBaseHeight - q * kBarRise;
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(kBarWidth, 0.0f, 0.0f);
    glVertex3f(0.0f, h, 0.0f);
    glVertex3f(kBarWidth, h, 0.0f);
    glEnd();
    glTranslatef(kBarWidth, 0.0f, 0.0f);
  }
  glEnable(GL_TEXTURE_2D);
  glPopMatrix();

  // The tinted glass: its reflection slides with the camera along x and z.
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(g_level.chrome_texture));
  g_persistent.last_bound_texture = -1;
  glColor4f(1.0f, 1.0f, 1.0f, kPaneAlpha);
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(s0, t0 + kPaneWindow);
  glVertex3f(kPaneLeft, kPaneBottom, kPaneDepth);
  glTexCoord2f(s0 + kPaneWindow, t0 + kPaneWindow);
  glVertex3f(kPaneRight, kPaneBottom, kPaneDepth);
  glTexCoord2f(s0, t0);
  glVertex3f(kPaneLeft, kPaneTop, kPaneDepth);
  glTexCoord2f(s0 + kPaneWindow, t0);
  glVertex3f(kPaneRight, kPaneTop, kPaneDepth);
  glEnd();

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glPopMatrix();
}

// The line starts at `position` from the current matrix; the samples are
// signed bytes, every second one of the first channel.
void DrawWaveform(const float position[3], VisModule* module) {
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.0f, 1.0f, 0.0f);
  glPushMatrix();
  glTranslatef(position[0], position[1], position[2]);
  glBegin(GL_LINE_STRIP);
  float x = 0.0f;
  for (int i = 0; i < kWaveSamples; ++i) {
    const unsigned w = module->waveform_data[0][2 * i] ^ 0x80u;
    glVertex3f(x, static_cast<float>(w) * kWaveScale, 0.0f);
    x += kWaveStep;
  }
  glEnd();
  glPopMatrix();
  glEnable(GL_TEXTURE_2D);
}
