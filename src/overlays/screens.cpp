// The console backdrop with its flower, the heads-up text and the help
// screen, all in eye space.
#include "overlays/screens.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "entities/edict.h"
#include "overlays/font.h"
#include "overlays/keys.h"
#include "platform/gl.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/version.h"


// A strip of four corners at the near plane that covers the window.
struct ScreenCorner {
  float s, t;
  float x, y, z;
};
static constexpr ScreenCorner kScreen[] = {
    {.s = 0, .t = 1, .x = -5.2f, .y = -4.0f, .z = -4.0f},
    {.s = 1, .t = 1, .x = 5.2f, .y = -4.0f, .z = -4.0f},
    {.s = 0, .t = 0, .x = -5.2f, .y = 4.0f, .z = -4.0f},
    {.s = 1, .t = 0, .x = 5.2f, .y = 4.0f, .z = -4.0f},
};

static constexpr float kBackdropColour[3] = {0.2f, 0.2f, 0.2f};
static constexpr float kFlowerColour[4] = {0.7f, 0.7f, 0.7f, 0.4f};
static constexpr float kFlowerBeatTurn = 36.0f;  // degrees at beat level 1
static constexpr float kConsoleSpinStep = 1.0f;

static constexpr float kTextScale = 1.0f;
static constexpr float kHudBottomLeft[3] = {-5.1f, -3.55f, -4.0f};
static constexpr float kHudBottomColour[3] = {0.6f, 0.4f, 1.0f};
static constexpr float kHudTopLeft[3] = {-5.1f, 3.7f, -4.0f};
static constexpr float kHudTopColour[3] = {0.8f, 0.6f, 0.0f};
static constexpr std::uint32_t kMsPerSecond = 1000;

static constexpr float kHelpTopLeft[3] = {-5.1f, 2.5f, -5.0f};
static constexpr float kHelpColour[3] = {0.0f, 1.0f, 0.0f};

static constexpr const char* kHelpTitle = "Commands:\n";
// The help screen's lines, "F1: Help\n" and on, made from the key table.
static constexpr std::size_t HelpTextSize() {
  // The 1 is the closing NUL. A listed row adds its name, two bytes for the colon and space, its
  // help and a line feed: F1 with Help takes 2 + 2 + 4 + 1 = 9.
  std::size_t size = 1;
  for (const KeyRow& row : kKeys)
    if (row.help)
      size += std::char_traits<char>::length(row.name) + 2 + std::char_traits<char>::length(row.help) + 1;
  return size;
}
static constexpr auto kHelpText = [] {
  // Zero-filled, and append copies no NUL, so the one byte left over at the end terminates the
  // text for PrintText.
  std::array<char, HelpTextSize()> text{};
  std::size_t at = 0;
  const auto append = [&](const char* part) {
    while (*part) text[at++] = *part++;
  };
  for (const KeyRow& row : kKeys) {
    // Must skip the same rows as HelpTextSize, or the text and its array would no longer match in
    // length.
    if (!row.help) continue;
    append(row.name);
    append(": ");
    append(row.help);
    append("\n");
  }
  return text;
}();

static void DrawScreenStrip() {
  glBegin(GL_TRIANGLE_STRIP);
  for (const ScreenCorner& c : kScreen) {
    glTexCoord2f(c.s, c.t);
    glVertex3f(c.x, c.y, c.z);
  }
  glEnd();
}

void DrawConsole(float beat_level) {
  glLoadIdentity();
  // Turning the test off also stops depth writes, so the backdrop cannot hide what is drawn later
  // and the flower on the same plane is not rejected.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(g_console_texture.gl_name));
  glDisable(GL_BLEND);
  glColor3fv(kBackdropColour);
  DrawScreenStrip();

  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(g_flower_texture.gl_name));
  glEnable(GL_BLEND);
  glColor4fv(kFlowerColour);
  // Spin 10 and beat level 0.5 turn the flower by 10 + 18 = 28 degrees; the scale below then
  // halves it, and level 0 shrinks it to a point.
  glRotatef(g_persistent.console_spin + kFlowerBeatTurn * beat_level, 0.0f, 0.0f, 1.0f);
  glScalef(beat_level, beat_level, 1.0f);
  DrawScreenStrip();

  // A step per call, not per millisecond: the spin follows the frame rate, 360 calls to a turn.
  g_persistent.console_spin += kConsoleSpinStep;
}

// Seconds until the next stanza, rounded down; 0 once its time has come or
// passed, where the unsigned difference would wrap round.
static std::uint32_t SecondsToNextStanza() {
  if (!TimeAfter(g_level.next_stanza_time, g_level.world_time)) return 0;
  // 5500 against 3000 leaves 2500 ms and gives 2.
  return (g_level.next_stanza_time - g_level.world_time) / kMsPerSecond;
}

void DrawHUD() {
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);

  // A copy, because PrintText writes the end position back: after the first line feed y goes from
  // -3.55 to -3.87 and the next print continues there.
  float position[3] = {kHudBottomLeft[0], kHudBottomLeft[1], kHudBottomLeft[2]};
  glColor3fv(kHudBottomColour);
  PrintText(position, "[DEBUG]\n", kTextScale);
  PrintFormatted(position, "Num Edicts: %i - Next Stanza: -%u sec\n", g_edicts.count,
                 static_cast<unsigned>(SecondsToNextStanza()));

  float top[3] = {kHudTopLeft[0], kHudTopLeft[1], kHudTopLeft[2]};
  glColor3fv(kHudTopColour);
  PrintFormatted(top, "Glimmerax %s\n", kPluginVersion);
  PrintText(top, "F1: Help\n", kTextScale);
}

void DrawHelp() {
  float position[3] = {kHelpTopLeft[0], kHelpTopLeft[1], kHelpTopLeft[2]};
  glColor3fv(kHelpColour);
  PrintText(position, kHelpTitle, kTextScale);
  // Starts one line below the title, at y 2.18, where the first print left the position.
  PrintText(position, kHelpText.data(), kTextScale);
}
