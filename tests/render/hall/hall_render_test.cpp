// The hall on real Mesa with the gfx pack: the room, the disco light, the
// speakers, stage pieces, chairs, picture frame and lift, BobaFett on his
// speaker, the Snorks and the walkers, as world setup builds them, with the director
// stopped so that each scene keeps the camera it sets; in fixed frames
// (virtual clock, the generator seeded by it, the host's synthetic sound)
// compared with golden images; a speaker, a stage piece and the lift seen
// near, the picture frame's camera, the Snork's orbit camera and the lone
// Snork's smoke, the walkers' cameras, Zumlin halfway up the lift with its
// rings of smoke; BobaFett where his corner projects; and a second Init of
// the loaded library drawing the same picture as the first.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "dancers/bobafett.h"
#include "dancers/jupiter.h"
#include "dancers/martian.h"
#include "dancers/ninja.h"
#include "dancers/snork.h"
#include "dancers/zumlin.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "entities/vecmath.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "golden.h"
#include "hall/picture_frame.h"
#include "hall/room.h"
#include "hall/speakers.h"
#include "host.h"
#include "overlays/sound_overlay.h"
#include "platform/offscreen/offscreen.h"
#include "saved_globals.h"
#include "scene.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"

namespace render {
namespace {

// Near the middle of the hall, looking over the floor at BobaFett in his corner.
constexpr float kOverviewCamera[3] = {-70.0f, 44.0f, 50.0f};
constexpr float kBobaFettOrigin[3] = {-142.0f, 19.0f, 140.0f};
// Above the floor's opening, looking down the shaft at Zumlin on the lift.
constexpr float kRisingCamera[3] = {0.0f, 20.0f, 20.0f};
constexpr float kRisingTarget[3] = {0.0f, -6.0f, 0.0f};
// Close beside the lone Snork's smoke column, looking across it.
constexpr float kNearColumn[3] = {-7.0f, 30.0f, -62.0f};
constexpr float kUpTheColumn[3] = {-15.0f, 34.0f, -68.0f};
// Beside the lone Snork, a little above, with room above it for the rising smoke.
constexpr float kSmokeCamera[3] = {12.0f, 24.0f, -58.0f};
constexpr float kSmokeTarget[3] = {-15.0f, 20.0f, -68.0f};
// In front of the third speaker, the Ninja's, in its corner.
constexpr float kSpeakerCamera[3] = {124.0f, 11.0f, -121.0f};
constexpr float kSpeakerMiddle[3] = {141.987f, 5.0f, -138.787f};
// Beside the second stage piece, a little above its top.
constexpr float kStagePieceCamera[3] = {118.0f, 10.0f, 12.0f};
constexpr float kStagePieceMiddle[3] = {133.2f, 3.0f, 0.0f};
// Above the floor's opening, looking down at the lift resting under it.
constexpr float kLiftCamera[3] = {0.0f, 22.0f, 10.0f};
constexpr float kLiftMiddle[3] = {0.0f, -24.0f, 0.0f};

class HallRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetValuesAtLoad();
    g_persistent.report_guard = 0;
    ASSERT_EQ(Start(), 0);
    if (!std::filesystem::exists(RootFolder() + "/gfx/floor7.tga")) {
      Stop();
      GTEST_SKIP() << "no gfx pack under " << RootFolder();
    }
    ASSERT_TRUE(plat::offscreen::Boxes().empty()) << plat::offscreen::Boxes()[0].text;
    ASSERT_NE(g_level.kept.bobafett, nullptr);
    ASSERT_NE(g_level.kept.lone_snork, nullptr);
    StopDirector();
    g_persistent.fade_value = 0.0f;  // the picture itself, not its fade-in
  }
  void TearDown() override { Stop(); }

  // What the kinds and the room hold when the library is loaded; no Init
  // touches them, so earlier tests of this process may have moved them on.
  static void SetValuesAtLoad() { ReturnToLoad(); }

  // No stanza changes the camera during a scene, and none flies it unless the
  // scene makes an edict the camera edict.
  static void StopDirector() {
    g_level.next_stanza_time = 0;
    g_level.camera_edict = nullptr;
  }

  // A second Init of the loaded library from the same values as the first.
  static int RunAgainAsLoaded() {
    SetValuesAtLoad();
    const int result = StartAgain();
    StopDirector();
    g_persistent.fade_value = 0.0f;
    return result;
  }

  static void LookFrom(const float camera[3], const float target[3]) {
    float to_target[3];
    for (int a = 0; a < 3; ++a) {
      g_level.view_origin[a] = camera[a];
      to_target[a] = target[a] - camera[a];
    }
    AnglesFromVector(to_target, g_level.view_angles);
  }

  // Renders up to frame n (15 ms apart) with the host's synthetic beat, the
  // camera placed before each frame.
  template <typename Camera>
  static const Frame& RenderUpTo(int n, Camera place_camera) {
    while (FramesRendered() < n) {
      FillSyntheticSound(Module(), static_cast<std::uint32_t>((FramesRendered() + 1) * FrameMs()));
      place_camera();
      RenderFrame();
    }
    return plat::offscreen::LastFrame();
  }

  // Frame n of a run already started, with every puff hidden before each
  // frame is drawn; the camera placed as by RenderUpTo.
  template <typename Camera>
  static const Frame& WithoutPuffs(int n, Camera place_camera) {
    return RenderUpTo(n, [&place_camera] {
      for (int i = 0; i < g_effects.count; ++i) g_effects.slots[i].flags &= ~kEdictVisible;
      place_camera();
    });
  }

  // What the puffs do to a frame: the pixels they make brighter and darker
  // by more than 30 of the summed channels, and those they turn full white.
  struct PuffChange {
    int brighter = 0, darker = 0, whitened = 0;
  };
  static PuffChange ChangeByPuffs(const Frame& with, const Frame& without) {
    const auto white = [](const Rgb& c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; };
    PuffChange change;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Rgb a = PixelAt(with, x, y), b = PixelAt(without, x, y);
        const int d = (a.r + a.g + a.b) - (b.r + b.g + b.b);
        change.brighter += d > 30;
        change.darker += d < -30;
        change.whitened += white(a) && !white(b);
      }
    return change;
  }

  static const Frame& Overview(int n) {
    return RenderUpTo(n, [] { LookFrom(kOverviewCamera, kBobaFettOrigin); });
  }

  // Frame n from a fixed camera.
  static const Frame& LookingAt(int n, const float camera[3], const float target[3]) {
    return RenderUpTo(n, [camera, target] { LookFrom(camera, target); });
  }

  // Summed colour of the pixels within `radius` of a screen point.
  static long Brightness(const Frame& frame, int cx, int cy, int radius) {
    long sum = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
      for (int x = cx - radius; x <= cx + radius; ++x) {
        const Rgb c = PixelAt(frame, x, y);
        sum += c.r + c.g + c.b;
      }
    return sum;
  }

  static int CountLit(const Frame& frame) {
    int lit = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
      lit += frame.rgba[i] > 24 || frame.rgba[i + 1] > 24 || frame.rgba[i + 2] > 24;
    return lit;
  }

  support::SavedGlobals saved_;
};

TEST_F(HallRenderTest, FromTheFreeCamera) {
  // The camera of world setup: 40 up at the middle, facing the back wall.
  const Frame& frame = RenderUpTo(20, [] {});
  EXPECT_GE(CountLit(frame), kWidth * kHeight / 5);
  ExpectMatchesGolden(frame, "hall_free_camera.png");
}

TEST_F(HallRenderTest, OverviewWithBobaFettDancingInHisCorner) {
  const Frame& frame = Overview(40);  // past his first timer at the first tick
  EXPECT_EQ(g_bobafett.current_sequence, 0u);
  ExpectMatchesGolden(frame, "hall_overview.png");
}

TEST_F(HallRenderTest, BobaFettIsDrawnWhereHisCornerProjects) {
  const Frame with = Overview(40);
  ASSERT_EQ(RunAgainAsLoaded(), 0);
  // The same frames without him.
  const Frame& without = RenderUpTo(40, [] {
    g_level.kept.bobafett->flags &= ~kEdictVisible;
    LookFrom(kOverviewCamera, kBobaFettOrigin);
  });
  // He is looked at: the pixels he covers lie round the middle of the screen.
  int changed = 0, near_middle = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb a = PixelAt(with, x, y), b = PixelAt(without, x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30) {
        ++changed;
        near_middle += std::abs(x - kWidth / 2) < 60 && std::abs(y - kHeight / 2) < 90;
      }
    }
  EXPECT_GT(changed, 150);
  EXPECT_GT(near_middle, changed * 9 / 10);
}

TEST_F(HallRenderTest, BobaFettsOrbitCamera) {
  Edict* boba = g_level.kept.bobafett;
  const Frame& frame = RenderUpTo(60, [boba] { BobaFettOrbitView(boba); });
  ExpectMatchesGolden(frame, "hall_bobafett_orbit.png");
  // He fills the middle of his own view.
  const Rgb middle = PixelAt(frame, kWidth / 2, kHeight / 2);
  EXPECT_GT(middle.r + middle.g + middle.b, 60);
}

TEST_F(HallRenderTest, TheLoneSnorksOrbitCamera) {
  Edict* snork = g_level.kept.lone_snork;
  g_level.camera_edict = snork;
  const Frame& frame = RenderUpTo(330, [] {});
  EXPECT_EQ(g_snork.orbit_angle, 330);
  ExpectMatchesGolden(frame, "hall_snork_orbit.png");
  // It stands in the middle of its own view, 35 units away.
  int lit_middle = 0;
  for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y)
    for (int x = kWidth / 2 - 10; x < kWidth / 2 + 10; ++x) {
      const Rgb c = PixelAt(frame, x, y);
      lit_middle += c.r + c.g + c.b > 150;
    }
  EXPECT_GT(lit_middle, 200);
}

// A seed of the generator whose next draw starts a Snork's sequence 0.
std::uint32_t SeedForSequenceZero() {
  for (std::uint32_t seed = 1;; ++seed) {
    SeedRandom(seed);
    if (Random() % 5 == 0) return seed;
  }
}

TEST_F(HallRenderTest, TheLoneSnorkPuffsSmoke) {
  Edict* snork = g_level.kept.lone_snork;
  SeedRandom(SeedForSequenceZero());
  SnorkNextSequence(snork);
  ASSERT_EQ(snork->on_frame, &SnorkPuff);
  const Frame frame = RenderUpTo(50, [] { LookFrom(kSmokeCamera, kSmokeTarget); });
  ASSERT_GT(g_effects.count, 40);
  ExpectMatchesGolden(frame, "hall_smoke.png");

  // The same frame without the puffs: they brighten what lies behind them.
  ASSERT_EQ(RunAgainAsLoaded(), 0);
  SeedRandom(SeedForSequenceZero());
  SnorkNextSequence(g_level.kept.lone_snork);
  const PuffChange change = ChangeByPuffs(frame, WithoutPuffs(50, [] { LookFrom(kSmokeCamera, kSmokeTarget); }));
  EXPECT_GT(change.brighter, 2000);
  EXPECT_LT(change.darker, change.brighter / 20);
}

// Close beside the lone Snork's column of smoke, looking across it: many
// puffs lie over each other, yet no stack of them turns the picture white.
TEST_F(HallRenderTest, AStackOfPuffsDoesNotBlowThePictureWhite) {
  Edict* snork = g_level.kept.lone_snork;
  SeedRandom(SeedForSequenceZero());
  SnorkNextSequence(snork);
  ASSERT_EQ(snork->on_frame, &SnorkPuff);
  const Frame frame = RenderUpTo(60, [] { LookFrom(kNearColumn, kUpTheColumn); });
  ASSERT_GT(g_effects.count, 40);

  // The same frame without the puffs.
  ASSERT_EQ(RunAgainAsLoaded(), 0);
  SeedRandom(SeedForSequenceZero());
  SnorkNextSequence(g_level.kept.lone_snork);
  const PuffChange change = ChangeByPuffs(frame, WithoutPuffs(60, [] { LookFrom(kNearColumn, kUpTheColumn); }));
  EXPECT_GT(change.brighter, kWidth * kHeight / 10) << "the smoke shows";
  EXPECT_LT(change.whitened, kWidth * kHeight / 100) << "pixels the smoke turns full white";
}

TEST_F(HallRenderTest, ASpeakerNear) {
  const Frame& frame = LookingAt(30, kSpeakerCamera, kSpeakerMiddle);
  EXPECT_GT(g_speaker.woofer_scale, 0.0f);
  ExpectMatchesGolden(frame, "hall_speaker_near.png");
  // The box fills the middle of the picture.
  const Rgb middle = PixelAt(frame, kWidth / 2, kHeight / 2);
  EXPECT_FALSE(IsBlack(middle));
}

TEST_F(HallRenderTest, AStagePieceNear) {
  const Frame& frame = LookingAt(30, kStagePieceCamera, kStagePieceMiddle);
  ExpectMatchesGolden(frame, "hall_stage_piece_near.png");
}

TEST_F(HallRenderTest, TheLiftRestsInItsOpening) {
  const Frame with = LookingAt(30, kLiftCamera, kLiftMiddle);
  ExpectMatchesGolden(with, "hall_lift_opening.png");
  ASSERT_EQ(RunAgainAsLoaded(), 0);
  const Frame& without = RenderUpTo(30, [] {
    g_level.kept.lift->flags &= ~kEdictVisible;
    LookFrom(kLiftCamera, kLiftMiddle);
  });
  // Under the opening only the lift lights the picture; the disco light
  // lies over it in both.
  EXPECT_GT(Brightness(with, kWidth / 2, kHeight / 2, 10), 2 * Brightness(without, kWidth / 2, kHeight / 2, 10));
}

TEST_F(HallRenderTest, ThePictureFramesCamera) {
  Edict* frame_edict = g_level.kept.picture_frame;
  ASSERT_NE(frame_edict, nullptr);
  const Frame& frame = RenderUpTo(60, [frame_edict] { FrameSweepView(frame_edict); });
  EXPECT_NEAR(g_picture_frame.sweep_yaw, 198.0f, 1e-3);
  ExpectMatchesGolden(frame, "hall_picture_frame_view.png");
  // The frame's origin is looked at: the middle of the picture shows it.
  EXPECT_FALSE(IsBlack(PixelAt(frame, kWidth / 2, kHeight / 2)));
}

// Screen position of a world point seen from the current view origin and angles.
ScreenPoint ProjectThroughView(const float p[3]) {
  float forward[3], right[3], up[3];
  DirectionsFromAngles(g_level.view_angles, forward, right, up);
  double e[3] = {0, 0, 0};
  for (int a = 0; a < 3; ++a) {
    const double d = p[a] - g_level.view_origin[a];
    e[0] += d * right[a];
    e[1] += d * up[a];
    e[2] -= d * forward[a];
  }
  return ProjectEye(e[0], e[1], e[2]);
}

// F2 in the picture frame's stanza: the bars and their pane stand in front
// of the painting, inside the frame's opening.
TEST_F(HallRenderTest, TheSpectrumBarsShowInThePictureFrame) {
  Edict* frame_edict = g_level.kept.picture_frame;
  ASSERT_NE(frame_edict, nullptr);
  ASSERT_TRUE(g_level.overlay_flags & kShowSpectrumBars);
  const Frame with = RenderUpTo(60, [frame_edict] { FrameSweepView(frame_edict); });
  // The pane's corners in the world: x -16.4 to 16.4, y 12 to 36.4, z -159.04.
  double x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
  for (float x : {-16.4f, 16.4f})
    for (float y : {12.0f, 36.4f}) {
      const float corner[3] = {x, y, -159.04f};
      const ScreenPoint s = ProjectThroughView(corner);
      x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
  ASSERT_GT(x1 - x0, kWidth / 4);
  ASSERT_GT(y1 - y0, kHeight / 5);

  ASSERT_EQ(RunAgainAsLoaded(), 0);
  HandleKeyDown(plat::kVkF2);
  ASSERT_FALSE(g_level.overlay_flags & kShowSpectrumBars);
  const Frame& without = RenderUpTo(60, [frame_edict = g_level.kept.picture_frame] { FrameSweepView(frame_edict); });
  int inside = 0, changed = 0, bar_coloured = 0;
  for (int y = static_cast<int>(y0) + 2; y < static_cast<int>(y1) - 2; ++y)
    for (int x = static_cast<int>(x0) + 2; x < static_cast<int>(x1) - 2; ++x) {
      const Rgb a = PixelAt(with, x, y), b = PixelAt(without, x, y);
      ++inside;
      changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
      // The bars are green turning red, seen through the glass.
      bar_coloured += (a.g > a.b + 40 && a.g > b.g + 40) || (a.r > a.b + 40 && a.r > b.r + 40);
    }
  EXPECT_GT(changed, inside * 6 / 10) << "the pane covers the opening";
  // Even silent bars, 1.6 units high over the 28 of their row, cover 5.6 % of the pane.
  EXPECT_GT(bar_coloured, inside / 25) << "the bars show through it";
}

TEST_F(HallRenderTest, JupitersFollowCamera) {
  Edict* jupiter = g_level.kept.jupiter;
  ASSERT_NE(jupiter, nullptr);
  // Running off from his spawn, seen from behind and above at the follow yaw.
  const Frame& frame = RenderUpTo(60, [jupiter] { jupiter->on_view(jupiter); });
  EXPECT_EQ(jupiter->on_view, &JupiterFollowView);
  ExpectMatchesGolden(frame, "hall_jupiter_follow.png");
  // He fills the middle of his own view.
  const Rgb middle = PixelAt(frame, kWidth / 2, kHeight / 2);
  EXPECT_GT(middle.r + middle.g + middle.b, 60);
}

TEST_F(HallRenderTest, TheMartiansOrbitCamera) {
  Edict* martian = g_level.kept.martian;
  ASSERT_NE(martian, nullptr);
  // Dancing where it spawned, glowing with the synthetic beat, seen from the
  // orbit camera a quarter of a turn round.
  g_martian.orbit_yaw = 270.0f;
  const Frame& frame = RenderUpTo(60, [martian] { martian->on_view(martian); });
  EXPECT_EQ(martian->on_view, &MartianOrbitView);
  ExpectMatchesGolden(frame, "hall_martian_orbit.png");
  const Rgb middle = PixelAt(frame, kWidth / 2, kHeight / 2);
  EXPECT_GT(middle.r + middle.g + middle.b, 60);
}

TEST_F(HallRenderTest, TheNinjasSwingingView) {
  Edict* ninja = g_level.kept.ninja;
  ASSERT_NE(ninja, nullptr);
  g_level.camera_edict = ninja;
  const Frame& frame = RenderUpTo(60, [] {});
  EXPECT_NEAR(g_ninja.camera_yaw, 135.0f + 60 * 0.3f, 1e-3);
  ExpectMatchesGolden(frame, "hall_ninja_view.png");
  // He stands in the middle of his view, seen from below, 25 units away.
  int lit_middle = 0;
  for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y)
    for (int x = kWidth / 2 - 10; x < kWidth / 2 + 10; ++x) lit_middle += !IsBlack(PixelAt(frame, x, y));
  EXPECT_GT(lit_middle, 600);
}

// Zumlin's entrance as the director starts it, under its own rising camera.
TEST_F(HallRenderTest, ZumlinHalfwayUpTheLiftWithItsRingOfSmoke) {
  Edict* z = g_level.kept.zumlin;
  ASSERT_NE(z, nullptr);
  ASSERT_NE(g_level.kept.lift, nullptr);
  ZumlinRise(z);
  g_level.camera_edict = z;
  const Frame& frame = RenderUpTo(120, [] {});
  EXPECT_NEAR(z->origin[1], -5.0f, 0.01f);
  EXPECT_NEAR(g_level.kept.lift->origin[1], -12.0f, 0.01f);
  // The camera circles the landing point, 30 units from it.
  const double dx = g_level.view_origin[0], dy = g_level.view_origin[1] - 7.0, dz = g_level.view_origin[2];
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 30.0, 1e-3);
  ExpectMatchesGolden(frame, "hall_zumlin_rising.png");
}

TEST_F(HallRenderTest, ZumlinRisingSeenFromAboveTheOpening) {
  ZumlinRise(g_level.kept.zumlin);
  const Frame frame = RenderUpTo(120, [] { LookFrom(kRisingCamera, kRisingTarget); });
  ASSERT_GE(g_effects.count, 9);
  ExpectMatchesGolden(frame, "hall_zumlin_halfway.png");

  // The same frame without the puffs: the rings brighten the shaft and the
  // floor round the opening.
  ASSERT_EQ(RunAgainAsLoaded(), 0);
  ZumlinRise(g_level.kept.zumlin);
  const PuffChange change = ChangeByPuffs(frame, WithoutPuffs(120, [] { LookFrom(kRisingCamera, kRisingTarget); }));
  EXPECT_GT(change.brighter, 2000);
  EXPECT_LT(change.darker, change.brighter / 20);
}

// From the start through the landing and the 5000 ms it stands, then on its
// way to the first corner under its close circling camera.
TEST_F(HallRenderTest, ZumlinsWalkingView) {
  Edict* z = g_level.kept.zumlin;
  ZumlinRise(z);
  g_level.camera_edict = z;
  int walking = 0;
  const Frame& frame = RenderUpTo(590, [z, &walking] { walking += (z->flags & kEdictSeeking) != 0; });
  ASSERT_TRUE(z->flags & kEdictSeeking);
  EXPECT_GT(walking, 5);
  EXPECT_EQ(z->on_view, &ZumlinWalkView);
  ExpectMatchesGolden(frame, "hall_zumlin_walk_view.png");
  // It fills the middle of its own view.
  int lit_middle = 0;
  for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y)
    for (int x = kWidth / 2 - 10; x < kWidth / 2 + 10; ++x) lit_middle += !IsBlack(PixelAt(frame, x, y));
  EXPECT_GT(lit_middle, 600);
}

TEST_F(HallRenderTest, TheSecondRunDrawsTheSamePictureAsTheFirst) {
  const Frame first = Overview(40);
  ASSERT_EQ(RunAgainAsLoaded(), 0);
  EXPECT_TRUE(plat::offscreen::Boxes().empty());
  const Frame& second = Overview(40);
  ASSERT_EQ(second.rgba.size(), first.rgba.size());
  int differ = 0;
  for (std::size_t i = 0; i < first.rgba.size(); ++i) differ += first.rgba[i] != second.rgba[i];
  EXPECT_EQ(differ, 0);
}

TEST_F(HallRenderTest, HelpOverTheHall) {
  RenderUpTo(19, [] {});
  const Frame before = plat::offscreen::LastFrame();
  HandleKeyDown(plat::kVkF1);
  const Frame& frame = RenderUpTo(20, [] {});
  ExpectMatchesGolden(frame, "hall_help.png");
  // Green text where each line of the list lands at depth 5, over the hall
  // that was there a frame before.
  const auto green = [](const Rgb& c) { return c.g > 180 && c.r < c.g - 80 && c.b < c.g - 80; };
  const int lengths[] = {9, 8, 35, 32, 25, 21, 23, 37, 40};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const double y = 2.5 - 0.32 * i;
    const ScreenPoint top_left = ProjectEye(-5.2, y + 0.16, -5.0);
    const ScreenPoint bottom_right = ProjectEye(-5.2 + 0.2 * lengths[i], y - 0.16, -5.0);
    int text = 0, was = 0;
    for (int py = static_cast<int>(top_left.y); py <= static_cast<int>(bottom_right.y); ++py)
      for (int px = static_cast<int>(top_left.x); px <= static_cast<int>(bottom_right.x); ++px) {
        text += green(PixelAt(frame, px, py));
        was += green(PixelAt(before, px, py));
      }
    EXPECT_GT(text, 8 * lengths[i]);
    EXPECT_LT(was, text / 10);
  }
}

}  // namespace
}  // namespace render
