// Reading through libsndfile, of fixtures written by the test: WAV, FLAC and
// Ogg Vorbis, mono, stereo and more channels mixed down; reading in pieces,
// seeking and looping; and the files that cannot be read.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "audio_file.h"
#include "sound_fixture.h"

namespace {

namespace fs = std::filesystem;

class AudioFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("glimmerax-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A sine of `freq` Hz in every channel (channel c at amplitude 0.5 / (c + 1)).
  std::string Write(const std::string& name, int format, int channels, int rate, int frames, double freq) {
    const std::string path = (dir_ / name).string();
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    EXPECT_TRUE(sf_format_check(&info)) << name;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    if (!f) return path;
    std::vector<short> data(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c)
        data[static_cast<std::size_t>(i) * channels + c] =
            static_cast<short>(std::lrint(16000.0 / (c + 1) * std::sin(2 * std::numbers::pi * freq * i / rate)));
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16) {
      sf_writef_short(f, data.data(), frames);
    } else {
      // Lossy encoders get floats: libsndfile's MP3 encoder scales 16-bit input wrongly.
      std::vector<float> floats(data.begin(), data.end());
      for (float& v : floats) v /= 32768.0f;
      sf_writef_float(f, floats.data(), frames);
    }
    sf_close(f);
    return path;
  }

  // The whole file through the reader; fails the test when it cannot be opened.
  WholeSound Decode(const std::string& path) {
    SoundReader r;
    std::string error;
    EXPECT_TRUE(OpenSoundFile(path, &r, &error)) << path << ": " << error;
    return ReadWhole(&r);
  }

  fs::path dir_;
};

// The peak of one channel.
int Peak(const WholeSound& a, int channel) {
  int peak = 0;
  for (std::size_t i = channel; i < a.samples.size(); i += a.channels) peak = std::max(peak, std::abs(a.samples[i]));
  return peak;
}

TEST_F(AudioFileTest, LosslessFilesDecodeExactly) {
  const struct {
    const char* name;
    int format, channels, rate;
  } cases[] = {
      {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100},
      {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050},
      {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.format, c.channels, c.rate, 3000, 440.0);
    const WholeSound a = Decode(path);
    EXPECT_EQ(a.rate, c.rate);
    EXPECT_EQ(a.channels, c.channels);
    ASSERT_EQ(a.Frames(), 3000u);
    for (int i = 0; i < 3000; i += 97) {
      const short want = static_cast<short>(std::lrint(16000.0 * std::sin(2 * std::numbers::pi * 440.0 * i / c.rate)));
      EXPECT_EQ(a.samples[static_cast<std::size_t>(i) * a.channels], want) << i;
    }
    if (c.channels == 2) {
      EXPECT_NEAR(Peak(a, 1), 8000, 10);
    }
  }
}

TEST_F(AudioFileTest, OggVorbisDecodesClose) {
  const std::string path = Write("tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 44100, 440.0);
  const WholeSound a = Decode(path);
  EXPECT_EQ(a.rate, 44100);
  EXPECT_EQ(a.channels, 2);
  EXPECT_NEAR(static_cast<double>(a.Frames()), 44100.0, 2048.0);
  EXPECT_NEAR(Peak(a, 0), 16000, 1600);
  EXPECT_NEAR(Peak(a, 1), 8000, 800);
}

TEST_F(AudioFileTest, OpusAndMp3DecodeClose) {
  const struct {
    const char* name;
    int format, rate;
  } cases[] = {
      {"tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
      {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.format, 2, c.rate, c.rate, 440.0);
    const WholeSound a = Decode(path);
    EXPECT_EQ(a.rate, c.rate);
    EXPECT_EQ(a.channels, 2);
    EXPECT_NEAR(static_cast<double>(a.Frames()), c.rate, c.rate * 0.1);
    EXPECT_NEAR(Peak(a, 0), 16000, 2000);
    EXPECT_NEAR(Peak(a, 1), 8000, 1200);
  }
}

// More than two channels: every channel but the LFE reaches the stereo pair
// with the ITU-R BS.775 gains. Each fixture channel holds a constant of its own.
TEST_F(AudioFileTest, MoreChannelsAreMixedDownToStereo) {
  const struct {
    int channels;
    std::vector<short> levels;
    int left, right;
  } cases[] = {
      // L R C: the centre at -3 dB into both.
      {3, {1000, 2000, 4000}, 1000 + 2828, 2000 + 2828},
      // Quad, L R BL BR.
      {4, {1000, 2000, 3000, 4000}, 1000 + 2121, 2000 + 2828},
      // 5.1 in WAV order, L R C LFE BL BR: the LFE left out.
      {6, {1000, 2000, 4000, 8000, 3000, 5000}, 1000 + 2828 + 2121, 2000 + 2828 + 3536},
      // 7.1: L R C LFE BL BR SL SR.
      {8, {100, 200, 400, 8000, 300, 500, 600, 700}, 100 + 283 + 212 + 424, 200 + 283 + 354 + 495},
      // Loud channels clip at full scale instead of wrapping.
      {6, {30000, -30000, 0, 0, 30000, -30000}, 32767, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    const std::string path = (dir_ / ("ch" + std::to_string(c.channels) + ".wav")).string();
    SF_INFO info = {};
    info.samplerate = 48000;
    info.channels = c.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<short> data;
    for (int i = 0; i < 500; ++i) data.insert(data.end(), c.levels.begin(), c.levels.end());
    sf_writef_short(f, data.data(), 500);
    sf_close(f);
    const WholeSound a = Decode(path);
    ASSERT_EQ(a.channels, 2);
    ASSERT_EQ(a.Frames(), 500u);
    EXPECT_NEAR(a.samples[600], c.left, 1);
    EXPECT_NEAR(a.samples[601], c.right, 1);
  }
}

TEST(DownmixTest, FollowsTheChannelMapOrTheFormatsOrder) {
  // Vorbis's 5.1 order, L C R BL BR LFE: the centre second.
  const std::vector<float> vorbis = DownmixGains(6, nullptr, true);
  EXPECT_FLOAT_EQ(vorbis[2], kMinus3dB);
  EXPECT_FLOAT_EQ(vorbis[3], kMinus3dB);
  EXPECT_FLOAT_EQ(vorbis[10], 0.0f);  // LFE
  EXPECT_FLOAT_EQ(vorbis[11], 0.0f);
  // A map from the file wins over any order.
  const int map[3] = {SF_CHANNEL_MAP_REAR_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_FRONT_LEFT};
  const std::vector<float> mapped = DownmixGains(3, map, false);
  const std::vector<float> want = {kMinus6dB, kMinus6dB, 0.0f, 1.0f, 1.0f, 0.0f};
  EXPECT_EQ(mapped, want);
  // Channels beyond any known layout still reach both sides.
  const std::vector<float> many = DownmixGains(10, nullptr, false);
  EXPECT_FLOAT_EQ(many[18], kMinus6dB);
  EXPECT_FLOAT_EQ(many[19], kMinus6dB);
}

// Pieces of any size, a seek, and a loop give the file's own frames in order.
TEST_F(AudioFileTest, ReadsInPiecesSeeksAndLoops) {
  const std::string path = Write("ramp.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 1000, 3.0);
  const WholeSound whole = Decode(path);
  ASSERT_EQ(whole.Frames(), 1000u);
  for (std::size_t piece : {1u, 7u, 999u, 1000u, 5000u}) {
    SoundReader r;
    std::string error;
    ASSERT_TRUE(OpenSoundFile(path, &r, &error)) << error;
    EXPECT_EQ(ReadWhole(&r, piece).samples, whole.samples) << piece;
  }
  SoundReader r;
  std::string error;
  ASSERT_TRUE(OpenSoundFile(path, &r, &error)) << error;
  ASSERT_TRUE(SeekSound(&r, 990, &error)) << error;
  r.loop = true;
  std::vector<std::int16_t> out(30);
  ASSERT_EQ(ReadSound(&r, out.data(), 30), 30u);  // never short when looping
  for (int i = 0; i < 30; ++i) EXPECT_EQ(out[i], whole.samples[(990 + i) % 1000]) << i;
}

TEST_F(AudioFileTest, UnreadableFilesSayWhy) {
  std::ofstream((dir_ / "noise.mp3").string()) << "this is not sound at all, only text";
  std::ofstream((dir_ / "empty.mp3").string());
  const std::string truncated = Write("short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 0, 440.0);
  const std::string slow = Write("slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1, 100, 0.1);
  const std::string below = Write("below.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 7999, 100, 10.0);
  fs::create_directories(dir_ / "folder.wav");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {(dir_ / "missing.flac").string(), "cannot be read: No such file"},
      {(dir_ / "folder.wav").string(), "is a folder"},
      {(dir_ / "noise.mp3").string(), "not an audio file"},
      {(dir_ / "empty.mp3").string(), "is empty, not an audio file"},
      {"/dev/null", "is not a regular file"},
      {truncated, "no sound"},
      {slow, "sample rate 1 Hz is not supported (8000 to 768000 Hz)"},
      {below, "sample rate 7999 Hz is not supported"},
  };
  for (const auto& c : cases) {
    SoundReader r;
    std::string error;
    EXPECT_FALSE(OpenSoundFile(c.path, &r, &error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
}

}  // namespace
