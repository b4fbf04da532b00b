// The trace of a run: one line per Render call of what the plug-in heard
// and did, tab-separated under a line of column names: the show's time in
// seconds, the bass bytes' sum it read (bytes 0 and 1 of channel 0), the
// beat level it published, 1 when its beat rule hit, and the stanza.
#pragma once

#include <cstdio>
#include <string>

struct VisModule;

struct TraceFile {
  std::FILE* file = nullptr;
  float working_before = 0.0f;  // the plug-in's working level before the Render call
};

// Opens `path` for writing and writes the column names. False with the reason.
bool OpenTrace(const std::string& path, TraceFile* trace, std::string* error);

// Before each Render call; `trace` may be null (no trace), here and in TraceFrame.
void NoteBeforeRender(TraceFile* trace);

// After it: the frame's line, `seconds` into the show.
void TraceFrame(TraceFile* trace, double seconds, const VisModule* module);

// Flushes and closes; false with the reason when the file could not be written.
bool CloseTrace(TraceFile* trace, std::string* error);
