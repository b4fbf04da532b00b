// The plug-in's entries: the one export, GetModule, and the four entries of
// the module record. Render keeps the clock values of shell/clock.h.
#pragma once

#include "shell/clock.h"
#include "shell/records.h"

// The library's one export. Undecorated, cdecl.
extern "C" VisHeader* winampVisGetHeader();

VisModule* GetModule(int index);
void Config(VisModule* module);
int Init(VisModule* module);
int Render(VisModule* module);
void Quit(VisModule* module);
