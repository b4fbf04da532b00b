// The plug-in's module record as every host finds it.
#pragma once

struct VisModule;

// The plug-in's module record through the published records, with the
// host's fields filled in (host_module.cpp, linked with the plug-in code).
VisModule* HostModule(int sample_rate, int channels);
