// Decoding through libsndfile, of fixtures written by the test: WAV, FLAC and
// Ogg Vorbis, mono, stereo and more channels; and the files that cannot be read.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "audio.h"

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

  fs::path dir_;
};

// The peak of one channel.
int Peak(const Audio& a, int channel) {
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
    Audio a;
    std::string error;
    ASSERT_TRUE(DecodeAudioFile(path, &a, &error)) << error;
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
  Audio a;
  std::string error;
  ASSERT_TRUE(DecodeAudioFile(path, &a, &error)) << error;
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
    Audio a;
    std::string error;
    ASSERT_TRUE(DecodeAudioFile(path, &a, &error)) << error;
    EXPECT_EQ(a.rate, c.rate);
    EXPECT_EQ(a.channels, 2);
    EXPECT_NEAR(static_cast<double>(a.Frames()), c.rate, c.rate * 0.1);
    EXPECT_NEAR(Peak(a, 0), 16000, 2000);
    EXPECT_NEAR(Peak(a, 1), 8000, 1200);
  }
}

TEST_F(AudioFileTest, MoreChannelsKeepTheFirstTwo) {
  const std::string path = Write("quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, 44100, 1000, 300.0);
  Audio a;
  std::string error;
  ASSERT_TRUE(DecodeAudioFile(path, &a, &error)) << error;
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.Frames(), 1000u);
  EXPECT_NEAR(Peak(a, 0), 16000, 10);
  EXPECT_NEAR(Peak(a, 1), 8000, 10);
}

TEST_F(AudioFileTest, UnreadableFilesSayWhy) {
  std::ofstream((dir_ / "noise.mp3").string()) << "this is not sound at all, only text";
  std::ofstream((dir_ / "empty.wav").string());
  const std::string truncated = Write("short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 0, 440.0);
  fs::create_directories(dir_ / "folder.wav");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {(dir_ / "missing.flac").string(), "No such file"},
      {(dir_ / "folder.wav").string(), "folder"},
      {(dir_ / "noise.mp3").string(), "unsupported"},
      {(dir_ / "empty.wav").string(), "unsupported"},
      {truncated, "no sound"},
  };
  for (const auto& c : cases) {
    Audio a;
    std::string error;
    EXPECT_FALSE(DecodeAudioFile(c.path, &a, &error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
}

TEST_F(AudioFileTest, WavSegmentRoundTrips) {
  Audio a;
  a.rate = 32000;
  a.channels = 2;
  for (int i = 0; i < 1000; ++i) a.samples.insert(a.samples.end(), {static_cast<short>(i), static_cast<short>(-i)});
  const std::string path = (dir_ / "part.wav").string();
  std::string error;
  ASSERT_TRUE(WriteWavFile(path, a, 100, 250, &error)) << error;
  Audio b;
  ASSERT_TRUE(DecodeAudioFile(path, &b, &error)) << error;
  EXPECT_EQ(b.rate, 32000);
  ASSERT_EQ(b.Frames(), 250u);
  EXPECT_EQ(b.samples[0], 100);
  EXPECT_EQ(b.samples[1], -100);
  EXPECT_EQ(b.samples[498], 349);
  // A segment past the end is cut to what there is.
  ASSERT_TRUE(WriteWavFile(path, a, 900, 500, &error)) << error;
  ASSERT_TRUE(DecodeAudioFile(path, &b, &error)) << error;
  EXPECT_EQ(b.Frames(), 100u);
  EXPECT_FALSE(WriteWavFile((dir_ / "no/such/folder/x.wav").string(), a, 0, 10, &error));
}

}  // namespace
