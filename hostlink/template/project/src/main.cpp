// The plugin's process: it registers with the host, then runs the kit's
// message loop until the plugin has left the host (Shutdown), or until the
// host's process has ended (a host that crashes sends no Shutdown).
#include <windows.h>

#include "Plugin.h"
#include "zelmik/MessageLoop.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Plugin plugin;
  if (!plugin.Start()) return 1;  // no host running, or it refused the plugin
  return zelmik::RunMessageLoop(plugin.Connector(), 0, plugin.SettingsHandle());
}
