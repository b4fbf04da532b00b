// The plug-in's entries: the one export, GetModule, and the four entries of
// the module record. Render keeps the clock values of shell/clock.h.
#pragma once

#include "shell/clock.h"
#include "shell/records.h"

// The library's one export. Undecorated, cdecl. The frame defines it: it
// installs the frame's hooks (shell/hooks.h), then returns PluginHeader().
extern "C" VisHeader* winampVisGetHeader();
// The header record, for the export to return.
VisHeader* PluginHeader();

VisModule* GetModule(int index);
void Config(VisModule* module);
int Init(VisModule* module);
int Render(VisModule* module);
void Quit(VisModule* module);
