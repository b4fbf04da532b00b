// What the player's two programs share as the plug-in's host: where the
// program and the gfx pack are, the sources, and the sound of the moment.
#pragma once

#include <cstdint>
#include <string>

#include "analysis.h"
#include "audio.h"
#include "options.h"

struct VisModule;

// The folder of the running program.
std::string ProgramFolder();

// The folder that stands for "c:/Glimmerax/": --root, else $GLIMMERAX_ROOT,
// else the "Glimmerax" folder beside the program when there is one, else the
// current folder. False when --root names no folder.
bool SetupRoot(const std::string& root_option, std::string* error);

// The sound of a file or the demo track, in memory.
bool LoadSource(const Options& options, Audio* audio, std::string* error);

// Feeds the analyser every frame of `audio` up to `frame` (exclusive) not fed
// yet; frames past the end are silence.
void FeedAnalyserTo(SoundAnalyser* analyser, const Audio& audio, std::int64_t frame);

// The plug-in's module record through the published records, with the
// host's fields filled in (host_module.cpp, linked with the plug-in code).
VisModule* HostModule(int sample_rate, int channels);

// Prints "glimmerax: <text>" on stderr.
void PrintError(const std::string& text);
