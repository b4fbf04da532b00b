// The stanza director: the table of stanzas and the step from one to the next.
#include "frame/director.h"

#include "entities/edict.h"
#include "shell/display_flags.h"
#include "shell/clock.h"
#include "shell/level.h"

namespace {

enum class Lighting { kUnchanged, kOff, kOn };

// One stanza: who gets the camera (none: the camera edict stays), for how
// long (0: the next stanza time stays), and what it does to the lighting bit.
struct Stanza {
  Edict* KeptEdicts::*camera;
  std::uint32_t lasts_ms;
  Lighting lighting;
};

}  // namespace

// By counter value, 1 to 9. Stanza 9 sets no time: the time of stanza 8 has
// passed, so the next frame starts stanza 1 again.
static constexpr Stanza kStanzas[] = {
    {.camera = &KeptEdicts::picture_frame, .lasts_ms = 15000, .lighting = Lighting::kUnchanged},
    {.camera = &KeptEdicts::martian, .lasts_ms = 15000, .lighting = Lighting::kUnchanged},
    {.camera = &KeptEdicts::jupiter, .lasts_ms = 15000, .lighting = Lighting::kOff},
    {.camera = &KeptEdicts::slingshot, .lasts_ms = 20000, .lighting = Lighting::kOff},
    {.camera = &KeptEdicts::lone_snork, .lasts_ms = 10000, .lighting = Lighting::kOff},
    {.camera = &KeptEdicts::bobafett, .lasts_ms = 10000, .lighting = Lighting::kOff},
    {.camera = &KeptEdicts::zumlin, .lasts_ms = 15000, .lighting = Lighting::kUnchanged},
    {.camera = &KeptEdicts::ninja, .lasts_ms = 15000, .lighting = Lighting::kOn},
    {.camera = nullptr, .lasts_ms = 0, .lighting = Lighting::kOff},
};
static constexpr std::int32_t kLastStanza = 9;
static constexpr std::int32_t kCycleEnd = 8;  // past it the counter starts again from 0
static constexpr std::int32_t kZumlinsStanza = 7;
static_assert(sizeof kStanzas / sizeof kStanzas[0] == kLastStanza);

bool StanzaDue() { return g_level.next_stanza_time != 0 && TimeAfter(g_level.world_time, g_level.next_stanza_time); }

// Zumlin's entrance, unless a timer of his is armed; then the articulated
// dancer hides. Either may be missing.
static void ZumlinsStanza() {
  Edict* zumlin = g_level.kept.zumlin;
  if (zumlin && zumlin->timer_at == 0 && zumlin->on_timer) zumlin->on_timer(zumlin);
  if (g_level.kept.ginny) g_level.kept.ginny->flags &= ~kEdictVisible;
}

void AdvanceStanza() {
  g_level.stanza_counter += 1;
  if (g_level.stanza_counter >= 1 && g_level.stanza_counter <= kLastStanza) {
    const Stanza& s = kStanzas[g_level.stanza_counter - 1];
    if (g_level.stanza_counter == kZumlinsStanza) ZumlinsStanza();
    if (s.camera) g_level.camera_edict = g_level.kept.*s.camera;
    if (s.lasts_ms != 0) g_level.next_stanza_time = WorldTimeIn(s.lasts_ms);
    if (s.lighting == Lighting::kOff) g_level.display_flags &= ~kGlobalLighting;
    if (s.lighting == Lighting::kOn) g_level.display_flags |= kGlobalLighting;
  }
  if (g_level.stanza_counter > kCycleEnd) g_level.stanza_counter = 0;
}
