// The ten spectrum bars behind their glass pane, and the waveform line.
#pragma once

struct VisModule;

void DrawSoundOverlay(VisModule* module);
void DrawSpectrumBars(VisModule* module);
void DrawWaveform(const float position[3], VisModule* module);
