// A host process that the fault tests can kill: it plays the host for one
// plugin, loads it, signals the event named on its command line and then
// waits to be terminated, as a host that crashes would be.
// Usage: fault_child_host.exe PLUGIN EVENT
#include <windows.h>

#include <cstdio>
#include <thread>

#include "PluginHarness.h"
#include "zelmik/Protocol.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PLUGIN EVENT\n", argv[0]);
    return 2;
  }
  harness::SetArguments(2, argv);  // the plugin only
  harness::PluginHost host;
  harness::StartedPlugin plugin = harness::StartPlugin(host);
  if (!plugin.connector) return 1;
  if (!harness::Send(plugin.connector, zelmik::NTF_LOAD, 0, 0)) return 1;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
  if (!ready) return 1;
  SetEvent(ready);
  CloseHandle(ready);
  // The test kills us long before this; should it not, the plugin goes with us.
  Sleep(60000);
  return 0;
}
