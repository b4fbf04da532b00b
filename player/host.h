// What the player's two programs share as the plug-in's host: where the
// program and the gfx pack are, the sources, the sound of the moment, and
// the player's own line after the plug-in's fatal report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis.h"
#include "audio_file.h"
#include "host_module.h"
#include "options.h"
#include "platform/platform.h"

struct VisModule;

// The folder of the running program.
std::string ProgramFolder();

// The folder that stands for "c:/Glimmerax/", the first of: --root,
// $GLIMMERAX_ROOT (either must be a folder), the installed pack
// (PREFIX/share/glimmerax beside PREFIX/bin), the "Glimmerax" folder beside
// the program. False with the reason when a named folder is not there or no
// pack is found.
bool SetupRoot(const std::string& root_option, std::string* error);

// The root in use and where it came from: "--root DIR", "GLIMMERAX_ROOT=DIR",
// "the installed pack DIR" or "beside the program: DIR".
const std::string& RootOrigin();

// A reader of the run's source: the file (looping with --loop) or the demo.
bool OpenSource(const Options& options, SoundReader* reader, std::string* error);

// The analyser's source: a reader, and the frame of the stream it gives next.
struct SoundFeed {
  SoundReader reader;
  std::int64_t next = 0;
  std::vector<std::int16_t> buffer;
};

// Feeds the analyser every frame of the stream up to `frame` (exclusive)
// that it has not had; frames past the end of the source are silence.
void FeedAnalyserTo(SoundAnalyser* analyser, SoundFeed* feed, std::int64_t frame);

// The line the player adds to the plug-in's fatal report `text`: where the
// art file it names was looked for on disk and which root was used, with a
// hint when the root looks like the gfx folder itself. Empty when the text
// names no file under "c:/Glimmerax/".
std::string ArtFailureLine(const std::string& text);

// The backend's services with message boxes noted, so that after an error
// box the player adds its ArtFailureLine. With `interruptible`, Ctrl+C or
// SIGTERM while a box is up ends the program with status 1.
const plat::PlatformServices& HostServices(const plat::PlatformServices& backend, bool interruptible);

// Whether the plug-in has shown its fatal error box.
bool FatalReported();

// Prints "glimmerax: <text>" on stderr.
void PrintError(const std::string& text);
