/* What a user might set up instead of a resident plugin: a scheduled task,
 * triggered by "on workstation unlock", that runs this program. It finds the
 * host's main-menu window and asks it to switch, then ends. Built as small as
 * it can be (no C runtime), so that it shows the least such a task costs.
 *
 * Usage: UnlockTask.exe DESKTOP [PLUGIN]
 * PLUGIN goes into the high half of wParam, as a registered plugin would send
 * it; a task is not registered, so it borrows a number (default 0). */
#include <windows.h>

#include "../CommandLine.h"
#include "../ProtocolNumbers.h"

static int ReadInt(const char** p) {
  int value = 0, negative = 0;
  if (**p == '-') negative = 1, ++*p;
  for (; **p >= '0' && **p <= '9'; ++*p) value = value * 10 + (**p - '0');
  while (**p == ' ' || **p == '\t') ++*p;
  return negative ? -value : value;
}

void UnlockTaskMain(void) {
  const char* p = SkipToken(GetCommandLineA());
  int desktop = ReadInt(&p);
  int plugin = ReadInt(&p);
  HWND host = FindWindowA("ThunderRT6FormDC", "Zelmik - Main Menu");
  if (!host) host = FindWindowA("ThunderFormDC", "Zelmik - Main Menu");
  if (host && desktop > 0) SendMessageA(host, MSG_SWITCHDESKTOP, (WPARAM)(plugin & 0xFFFF) << 16, (LPARAM)desktop);
  ExitProcess(host ? 0 : 1);
}
