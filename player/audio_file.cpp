// Audio files through libsndfile, read a piece at a time, more than two
// channels mixed down to stereo; and the reader over either kind of source.
#include <fcntl.h>
#include <sched.h>
#include <sndfile.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "audio_file.h"
#include "demo_track.h"

// Delivers a sound file or the demo track as interleaved 16-bit frames through one SoundReader.
// OpenSoundFile checks the path, opens it and sets up the downmix; ReadSound then takes each piece
// from shared memory, the synthesiser or the file, moves `position` on and wraps when looping.
// SeekSound moves the file handle and `position` together, since file reads go by the handle and
// the rest by `position`. For the shared demo, MakeSharedDemo comes first, then UseSharedDemo on a
// reader that already has its demo; a state word for each piece settles which process synthesises
// it.
static constexpr sf_count_t kReadChunkFrames = 4096;
static constexpr int kChannelsKept = 2;

struct SoundFile {
  SNDFILE* handle = nullptr;
  int fd = -1;                // ours: libsndfile's own open cuts paths at 1023 characters
  std::vector<float> gains;   // two per source channel when mixing down; empty otherwise
  std::vector<short> chunk;   // one read's source frames
  // The handle goes first, as it still uses the descriptor; sf_close leaves the descriptor open
  // because it was opened with SF_FALSE.
  ~SoundFile() {
    if (handle) sf_close(handle);
    if (fd >= 0) ::close(fd);
  }
};

// The system's reason why a path cannot be read as a file, or empty when it can.
static std::string OpenFailure(const std::string& path) {
  // Looking at the type before any open matters: opening a named pipe for reading would block
  // until a writer came. The answers that start with "is " are sentences OpenSoundFile passes on
  // without its prefix.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  if (st.st_size == 0) return "is empty, not an audio file";
  return {};
}

// The MP3 decoder under libsndfile prints notes of its own on stderr while it
// probes; the player reports in one line of its own instead. Files are opened
// before any thread of the player starts.
struct QuietStderr {
  int saved = -1;
  QuietStderr() {
    // Text written earlier must reach the real stderr before the descriptor is switched.
    std::fflush(stderr);
    saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Switched only if the old stderr was saved, as the destructor could not bring it back
    // otherwise.
    if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved < 0) return;
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
};

// The channel orders used when a file carries no map: WAV's (and FLAC's) and Vorbis's.
static constexpr int kWavOrder[8][8] = {
    {SF_CHANNEL_MAP_MONO},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_REAR_LEFT,
     SF_CHANNEL_MAP_REAR_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT,
     SF_CHANNEL_MAP_REAR_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_CENTER,
     SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT,
     SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT},
};
// Row n - 1 serves n channels, and only its first n entries are read. The orders differ from three
// channels on: the second channel is the centre here, but the right one in WAV.
static constexpr int kVorbisOrder[8][8] = {
    {SF_CHANNEL_MAP_MONO},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_LEFT,
     SF_CHANNEL_MAP_REAR_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_LEFT,
     SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_LFE},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT,
     SF_CHANNEL_MAP_SIDE_RIGHT, SF_CHANNEL_MAP_REAR_CENTER, SF_CHANNEL_MAP_LFE},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT,
     SF_CHANNEL_MAP_SIDE_RIGHT, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_LFE},
};

// Left and right gains of one channel position.
static void GainsOf(int position, float* left, float* right) {
  *left = *right = 0.0f;
  switch (position) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
      *left = 1.0f;
      break;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
      *right = 1.0f;
      break;
    // Keeps the zeros set above, so the channel adds nothing to either side.
    case SF_CHANNEL_MAP_LFE:
      break;
    // A centre signal goes to both sides at 0.707, which keeps its power: 0.5 + 0.5 = 1.
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
      *left = *right = kMinus3dB;
      break;
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
      *left = kMinus3dB;
      break;
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
      *right = kMinus3dB;
      break;
    // An invalid position also ends here, so channels without a known place are heard on both
    // sides instead of being lost.
    default:  // rear or top centre, and positions without a side
      *left = *right = kMinus6dB;
      break;
  }
}

// Gives the pairs in source channel order, as ReadFile uses them. Six WAV channels without a map
// give (1, 0), (0, 1), (0.707, 0.707), (0, 0), (0.707, 0), (0, 0.707).
std::vector<float> DownmixGains(int channels, const int* map, bool vorbis_order) {
  std::vector<float> gains(static_cast<std::size_t>(channels) * 2);
  const int(*order)[8] = vorbis_order ? kVorbisOrder : kWavOrder;
  for (int c = 0; c < channels; ++c) {
    int position = SF_CHANNEL_MAP_INVALID;
    if (map) {
      position = map[c];
    } else if (channels <= 8) {
      position = order[channels - 1][c];
    }
    GainsOf(position, &gains[2 * c], &gains[2 * c + 1]);
  }
  return gains;
}

bool OpenSoundFile(const std::string& path, SoundReader* reader, std::string* error) {
  *reader = SoundReader{};
  // The reader was reset above and is filled only after the last check, so after a failure it is
  // empty.
  if (const std::string why = OpenFailure(path); !why.empty()) {
    *error = why.rfind("is ", 0) == 0 ? why : "cannot be read: " + why;
    return false;
  }
  auto file = std::make_shared<SoundFile>();
  // libsndfile wants the format field zero when it opens a file for reading.
  SF_INFO info = {};
  {
    // Lives only for this block, so that stderr is back before errors are reported.
    const QuietStderr quiet;
    file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd >= 0) file->handle = sf_open_fd(file->fd, SFM_READ, &info, SF_FALSE);
  }
  if (!file->handle) {
    *error = "not an audio file, or one that libsndfile cannot read";
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    *error = "not an audio file (no channels or no sample rate)";
    return false;
  }
  if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate) {
    *error = "sample rate " + std::to_string(info.samplerate) + " Hz is not supported (" +
             std::to_string(kMinSampleRate) + " to " + std::to_string(kMaxSampleRate) + " Hz)";
    return false;
  }
  if (info.frames <= 0) {
    *error = "holds no sound";
    return false;
  }
  // Compressed formats decode to float; keep their overs from wrapping.
  sf_command(file->handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // Mono and stereo leave `gains` empty, which tells ReadFile to copy the samples as they are.
  if (info.channels > kChannelsKept) {
    std::vector<int> map(static_cast<std::size_t>(info.channels));
    const bool has_map = sf_command(file->handle, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                                    static_cast<int>(map.size() * sizeof(int))) == SF_TRUE;
    const bool vorbis = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
    file->gains = DownmixGains(info.channels, has_map ? map.data() : nullptr, vorbis);
  }
  file->chunk.resize(static_cast<std::size_t>(kReadChunkFrames) * info.channels);

  reader->rate = info.samplerate;
  reader->source_channels = info.channels;
  reader->channels = info.channels == 1 ? 1 : kChannelsKept;
  reader->frames = info.frames;
  // Copies of the reader share this handle, and with it the place in the file.
  reader->file = std::move(file);
  return true;
}

// A frame outside the source is clamped. `frames` itself is a valid place: the next ReadSound ends
// there or wraps. If the file cannot seek, `position` stays as it was.
bool SeekSound(SoundReader* reader, std::int64_t frame, std::string* error) {
  frame = std::clamp<std::int64_t>(frame, 0, reader->frames);
  if (reader->file && sf_seek(reader->file->handle, frame, SEEK_SET) != frame) {
    *error = std::string("cannot go to ") + std::to_string(frame) + " in the file (" +
             sf_strerror(reader->file->handle) + ")";
    return false;
  }
  reader->position = frame;
  return true;
}

static std::int16_t Clip16(float v) {
  // Clamped before the conversion, since a larger value would not fit: left 30000 plus centre
  // 20000 x 0.707 is about 44142 and becomes 32767.
  return static_cast<std::int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
}

// Up to `count` frames of the file from where it stands.
static std::size_t ReadFile(SoundReader* reader, std::int16_t* out, std::size_t count) {
  SoundFile& f = *reader->file;
  const int in = reader->source_channels;
  std::size_t done = 0;
  while (done < count) {
    // `chunk` holds 4096 frames, so 10000 frames are read as 4096, 4096 and 1808.
    const sf_count_t want = static_cast<sf_count_t>(std::min<std::size_t>(count - done, kReadChunkFrames));
    const sf_count_t got = sf_readf_short(f.handle, f.chunk.data(), want);
    if (got <= 0) break;
    std::int16_t* dst = out + done * reader->channels;
    if (f.gains.empty()) {
      // Without gains the source has one or two channels, the same number as delivered, so the
      // layouts match.
      std::memcpy(dst, f.chunk.data(), static_cast<std::size_t>(got) * in * sizeof(short));
    } else {
      for (sf_count_t i = 0; i < got; ++i) {
        const short* frame = &f.chunk[static_cast<std::size_t>(i) * in];
        // Summed in float and clipped only at the end, so that channels of opposite sign can
        // cancel before the limit applies.
        float left = 0.0f, right = 0.0f;
        for (int c = 0; c < in; ++c) {
          left += f.gains[2 * c] * frame[c];
          right += f.gains[2 * c + 1] * frame[c];
        }
        dst[2 * i] = Clip16(left);
        dst[2 * i + 1] = Clip16(right);
      }
    }
    done += static_cast<std::size_t>(got);
    // A short read is taken as the end; ReadSound sees the smaller count and corrects the length.
    if (got < want) break;
  }
  return done;
}

// --- the demo's samples, shared ------------------------------------------------

static constexpr std::int64_t kSharedPieceFrames = 16384;
// The count includes the awaited piece, so at most 63 later ones are tried.
static constexpr int kHelpAhead = 64;          // pieces ahead that a waiting reader synthesises
static constexpr long kMaxWaits = 1L << 20;    // a piece whose maker was killed: made here instead
// Empty must be 0: the new memory reads as zeros, so each piece starts as empty with no setup.
enum PieceState : std::uint32_t { kPieceEmpty = 0, kPieceMaking = 1, kPieceReady = 2 };

// One mapping holds the state words, padded to 4096 bytes, and then the samples. `states` and
// `samples` point into it and end with it.
struct SharedSound {
  void* map = nullptr;
  std::size_t size = 0;
  std::int64_t pieces = 0;
  std::uint32_t* states = nullptr;  // one a piece
  std::int16_t* samples = nullptr;  // stereo frames
  ~SharedSound() {
    if (map) ::munmap(map, size);
  }
};

// Rounded up, so the last piece may be short: about 10.16 million frames make 620 pieces.
static std::int64_t SharedPieces() { return (DemoTrackFrames() + kSharedPieceFrames - 1) / kSharedPieceFrames; }
static std::size_t SharedHeaderBytes() {
  // For 620 pieces the states take 2480 bytes, rounded up to 4096, where the samples begin.
  return (static_cast<std::size_t>(SharedPieces()) * sizeof(std::uint32_t) + 4095) / 4096 * 4096;
}
static std::size_t SharedBytes() {
  return SharedHeaderBytes() + static_cast<std::size_t>(DemoTrackFrames()) * 2 * sizeof(std::int16_t);
}

// The caller owns the descriptor. It is inherited over fork but closed by exec.
int MakeSharedDemo() {
  const int fd = ::memfd_create("glimmerax-demo", MFD_CLOEXEC);
  if (fd < 0) return -1;
  // Gives the memory its size, filled with zeros.
  if (::ftruncate(fd, static_cast<off_t>(SharedBytes())) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool UseSharedDemo(SoundReader* reader, int fd) {
  struct stat st;
  // A different size would mean another layout, and offsets past the end of the memory.
  if (!reader->demo || fd < 0 || ::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) != SharedBytes())
    return false;
  auto shared = std::make_shared<SharedSound>();
  shared->size = SharedBytes();
  // MAP_SHARED lets the other processes see the samples and states written here; the mapping stays
  // valid after `fd` is closed.
  void* map = ::mmap(nullptr, shared->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return false;
  // Set only after success, so the destructor does not unmap a failed mapping.
  shared->map = map;
  shared->pieces = SharedPieces();
  shared->states = static_cast<std::uint32_t*>(map);
  shared->samples = reinterpret_cast<std::int16_t*>(static_cast<char*>(map) + SharedHeaderBytes());
  reader->shared = std::move(shared);
  return true;
}

// Synthesises piece `p` if it is still to be made; whether it was.
static bool MakePiece(const DemoSynth& synth, SharedSound* shared, std::int64_t p) {
  std::atomic_ref<std::uint32_t> state(shared->states[p]);
  std::uint32_t empty = kPieceEmpty;
  // Only one process can turn empty into making, so a piece has a single writer. False means that
  // it is taken or already done.
  if (!state.compare_exchange_strong(empty, kPieceMaking, std::memory_order_acquire)) return false;
  const std::int64_t first = p * kSharedPieceFrames;
  // The last piece stops at the track's end instead of filling its 16384 frames.
  const auto count = static_cast<std::size_t>(std::min(kSharedPieceFrames, DemoTrackFrames() - first));
  ReadDemoTrack(synth, first, count, shared->samples + first * 2);
  // Released only after the samples are written; the acquiring load in PieceReady then sees them
  // complete.
  state.store(kPieceReady, std::memory_order_release);
  return true;
}

// Whether piece `p` is there to read; while another process makes it, this
// one makes the next pieces that nobody has taken.
static bool PieceReady(const DemoSynth& synth, SharedSound* shared, std::int64_t p) {
  std::atomic_ref<std::uint32_t> state(shared->states[p]);
  for (long waits = 0; waits < kMaxWaits; ++waits) {
    // Makes the piece itself if nobody has begun it, so the rounds below are spent only on another
    // process's work.
    if (state.load(std::memory_order_acquire) == kPieceReady || MakePiece(synth, shared, p)) return true;
    bool helped = false;
    // Stops after one piece made, so that the awaited piece is looked at again soon.
    for (std::int64_t q = p + 1; q < std::min(shared->pieces, p + kHelpAhead) && !helped; ++q)
      helped = MakePiece(synth, shared, q);
    // With nothing left to help with, gives the processor to the process that is still at work.
    if (!helped) ::sched_yield();
  }
  // After 1048576 rounds the maker is taken for gone, and ReadShared synthesises the frames for
  // itself.
  return false;
}

static std::size_t ReadShared(SoundReader* reader, std::int16_t* out, std::size_t count) {
  SharedSound* shared = reader->shared.get();
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t at = reader->position + static_cast<std::int64_t>(done);
    const std::int64_t p = at / kSharedPieceFrames;
    // Stops at the piece's end: 1000 frames from frame 16000 are 384 from piece 0, then 616 from
    // piece 1.
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count - done),
                                                                   (p + 1) * kSharedPieceFrames - at));
    // Either way gives the same samples, as the synthesis does not depend on the window.
    if (PieceReady(*reader->demo, shared, p))
      std::copy_n(shared->samples + at * 2, n * 2, out + done * 2);
    else
      ReadDemoTrack(*reader->demo, at, n, out + done * 2);
    done += n;
  }
  return done;
}

std::size_t ReadSound(SoundReader* reader, std::int16_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count && reader->frames > 0) {
    // Checked before each piece, so one call can cross the loop point: with 1000 frames, 300 from
    // frame 900 are 100 up to the end and 200 from the start.
    if (reader->position >= reader->frames) {
      std::string ignored;
      if (!reader->loop || !SeekSound(reader, 0, &ignored)) break;
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count - done),
                                                         reader->frames - reader->position));
    std::int16_t* dst = out + done * reader->channels;
    // `shared` is asked first, because a reader that has it also has `demo`.
    const std::size_t got = reader->shared ? ReadShared(reader, dst, want)
                            : reader->demo ? ReadDemoTrack(*reader->demo, reader->position, want, dst)
                                           : ReadFile(reader, dst, want);
    done += got;
    reader->position += static_cast<std::int64_t>(got);
    if (got < want) {
      // A file shorter than its header says: its end is here.
      reader->frames = reader->position;
      // A looping file goes on from frame 0 with the corrected length. A read that gave nothing
      // ends the call, or a file that yields no frames would keep it here forever.
      if (!reader->loop || got == 0) break;
    }
  }
  return done;
}
