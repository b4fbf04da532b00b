// The per-frame trace: read from the module record and the published level.
#include "trace.h"

#include <cerrno>
#include <cstring>

#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"

static constexpr float kLevelDecayAbove = 0.2f;  // the level falls only above this
static constexpr float kLevelDecay = 0.1f;

bool OpenTrace(const std::string& path, TraceFile* trace, std::string* error) {
  trace->file = std::fopen(path.c_str(), "w");
  if (!trace->file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::fputs("time\tbass\tlevel\thit\tstanza\n", trace->file);
  return true;
}

void NoteBeforeRender(TraceFile* trace) {
  if (trace) trace->working_before = g_persistent.working_level;
}

void TraceFrame(TraceFile* trace, double seconds, const VisModule* module) {
  if (!trace || !trace->file) return;
  const unsigned bass = module->spectrum_data[0][0] + module->spectrum_data[0][1];
  // Without a hit the level only decays; a hit leaves it higher than that.
  const float before = trace->working_before;
  const float decayed = before > kLevelDecayAbove ? before - kLevelDecay : before;
  const int hit = g_persistent.working_level > decayed ? 1 : 0;
  std::fprintf(trace->file, "%.4f\t%u\t%.4f\t%d\t%d\n", seconds, bass, static_cast<double>(g_level.beat_level), hit,
               static_cast<int>(g_level.stanza_counter));
}

bool CloseTrace(TraceFile* trace, std::string* error) {
  if (!trace->file) return true;
  const bool ok = std::ferror(trace->file) == 0;
  const bool closed = std::fclose(trace->file) == 0;
  trace->file = nullptr;
  if (!ok || !closed) *error = "the trace could not be written";
  return ok && closed;
}
