// The installed hooks of the layers above the shell.
#include "shell/hooks.h"

static void NoWork() {}
static void NoFrame(VisModule*) {}
static void NoKey(unsigned) {}

constinit PluginHooks g_plugin_hooks = {NoWork, NoWork, NoWork, NoFrame, NoKey, NoWork};

void InstallPluginHooks(const PluginHooks& hooks) { g_plugin_hooks = hooks; }
