// The built-in demo track: about 2 minutes 36 seconds of four-on-the-floor
// house at 124 beats per minute, long enough for the show's whole cycle of
// 115 s and its restart, synthesised as it is read, the same samples on every run.
#pragma once

#include "audio.h"

constexpr int kDemoRate = 44100;
constexpr double kDemoBpm = 124.0;
constexpr int kDemoBeatsPerBar = 4;
constexpr int kDemoBars = 80;
constexpr double kDemoTailSeconds = 1.0;  // after the last bar, for the last notes to ring out

// The instruments a bar holds.
enum DemoPart : unsigned {
  kDemoKick = 0x01,
  kDemoBass = 0x02,
  kDemoHats = 0x04,
  kDemoChords = 0x08,  // the chords under the groove
  kDemoPad = 0x10,     // the chords alone, louder, in a break
};

struct DemoSection {
  int first_bar;
  int bars;
  unsigned parts;
};

// Intro, build, groove, a break without kick and bass, groove, a second break,
// and the last groove that fades out over its final bar. Neither break falls
// in the Ninja's stanza (101 to 116 s), whose hall is dimmed between kicks:
// the first, from 61.9 s, spans the cut from SlingShot's stanza to the lone
// Snork's; the second, from 118.1 s, lies in the picture frame's stanza that
// opens the show's second cycle.
constexpr DemoSection kDemoSections[] = {
    {0, 8, kDemoKick | kDemoHats},
    {8, 8, kDemoKick | kDemoHats | kDemoBass},
    {16, 16, kDemoKick | kDemoHats | kDemoBass | kDemoChords},
    {32, 4, kDemoHats | kDemoPad},
    {36, 25, kDemoKick | kDemoHats | kDemoBass | kDemoChords},
    {61, 4, kDemoPad},
    {65, 15, kDemoKick | kDemoHats | kDemoBass | kDemoChords},
};

// The parts of a bar; 0 outside the track.
unsigned DemoPartsOfBar(int bar);

// Seconds from the start of the track to a beat (beat 0 is bar 0's first).
double DemoBeatSeconds(int beat);

// Frames of the whole track.
std::int64_t DemoTrackFrames();

// A reader of the track, synthesising only what is read.
void OpenDemoTrack(SoundReader* reader);

// Synthesises frames [first, first + count) as stereo into `out`; fewer at
// the track's end. The frames are the same whatever the windows.
std::size_t ReadDemoTrack(const DemoSynth& synth, std::int64_t first, std::size_t count, std::int16_t* out);
