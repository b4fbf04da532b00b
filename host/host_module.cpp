// The plug-in's module record, found as the classic player finds it.
#include "host_module.h"

#include "shell/plugin.h"

// Stands for the library instance handle: a host here has no library file.
static int g_host_instance;

VisModule* HostModule(int sample_rate, int channels) {
  VisHeader* header = winampVisGetHeader();
  if (!header || header->version != kVisHeaderVersion || !header->get_module) return nullptr;
  VisModule* module = header->get_module(0);
  if (!module) return nullptr;
  module->parent_window = nullptr;
  module->library_instance = &g_host_instance;
  module->sample_rate = sample_rate;
  module->channel_count = channels;
  return module;
}
