// The built-in demo track: four-on-the-floor house at 124 beats per minute,
// 119 bars (230.3 s), two cycles of the show's 115 s, so that it loops with
// the show; synthesised as it is read, the same samples on every run.
#pragma once

#include "audio.h"

constexpr int kDemoRate = 44100;
constexpr double kDemoBpm = 124.0;
constexpr int kDemoBeatsPerBar = 4;
constexpr int kDemoBars = 119;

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

constexpr unsigned kDemoGroove = kDemoKick | kDemoHats | kDemoBass | kDemoChords;

// The groove from the first bar, a break without kick and bass, the groove,
// a second break, and the groove to the end, which runs on into the first
// bar when the track loops. The breaks lie half a cycle away from the
// Ninja's stanza (100 to 115 s of each cycle), whose hall is dimmed between
// kicks: the first from 61.9 s, across the cut from SlingShot's stanza to
// the lone Snork's; the second from 170.3 s, in SlingShot's stanza of the
// second cycle. The show's cycle runs a little longer than 115 s (each
// stanza waits for a tick), so against the looping track it comes later by
// about 0.8 s a loop: the breaks stay clear of the Ninja for dozens of loops.
constexpr DemoSection kDemoSections[] = {
    {0, 32, kDemoGroove},
    {32, 4, kDemoHats | kDemoPad},
    {36, 52, kDemoGroove},
    {88, 4, kDemoPad},
    {92, 27, kDemoGroove},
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
