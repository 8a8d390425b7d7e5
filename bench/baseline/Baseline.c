/* The least program that does what the Resumora plugin does for the
 * benchmarks: the same windows (a hidden application window titled with the
 * plugin name, a hidden form titled "<name> - Zelmik" carrying the connector
 * window), the same requests in the same order, the same answers. No C
 * runtime, no C++ runtime, no subclassing, no events layer: each message goes
 * straight to the code that answers it. Its timings are the floor that the
 * platform sets, against which the plugin is compared.
 *
 * Usage: Baseline.exe [NAME] [dialog]   (default name "Baseline")
 * The name is the plugin name, the mapping name and the window titles' stem,
 * so that several of these and the real plugin can run beside each other.
 * With "dialog" it also builds the settings dialog's font and three controls
 * at start, as a form that loads its controls eagerly does: the difference
 * between the two is what building the dialog at start costs. With
 * "waitloop" its message loop also waits on the host's process, as a plugin
 * that notices the host's death must: PeekMessage, then
 * MsgWaitForMultipleObjectsEx on the process beside the queue, the plugin's
 * own loop without its C++. The difference to the plain baseline is what
 * watching the host costs the platform itself. */
#include <windows.h>
#include <wtsapi32.h>

#include "../CommandLine.h"
#include "../ProtocolNumbers.h"

enum { kSessionChange = 0x2B1, kSessionUnlock = 8, kReplyBlockSize = 1024, kMaxName = 64 };

/* One plugin per process: its state is this process's state. */
static struct {
  char name[kMaxName];
  int nameLength;
  char formTitle[kMaxName + 16];
  HWND host;
  HWND app;
  HWND form;
  HWND connector;
  LRESULT pluginId;
  HANDLE mapping;
  void* view;
  short unlockDesktop;
} g;

static const char kAppClass[] = "BaselineApp";
static const char kFormClass[] = "BaselineForm";
static const char kConnectorClass[] = "BaselineConnector";

static LRESULT SendRecord(ULONG_PTR code, const void* data, DWORD size) {
  COPYDATASTRUCT record;
  record.dwData = code;
  record.cbData = size;
  record.lpData = (void*)data;
  return SendMessageA(g.host, WM_COPYDATA, (WPARAM)g.connector, (LPARAM)&record);
}

static void OnLoad(void) {
  /* CD_REGISTEROPTION: type, id (unaligned), name. */
  static const char desktop[] = "Desktop";
  unsigned char option[5 + sizeof desktop - 1];
  int i;
  option[0] = 1;
  option[1] = 1;
  option[2] = option[3] = option[4] = 0;
  for (i = 0; i < (int)sizeof desktop - 1; ++i) option[5 + i] = (unsigned char)desktop[i];
  SendRecord(CD_REGISTEROPTION, option, sizeof option);
  SendMessageA(g.host, MSG_LOADSETTINGS, (WPARAM)g.pluginId, 0);
  SendMessageA(g.host, MSG_SETSWITCHINGEXCEPTION, (WPARAM)FindWindowA(kAppClass, g.name), 4);
  WTSRegisterSessionNotification(g.form, NOTIFY_FOR_THIS_SESSION);
}

static void OnOptionValue(WPARAM sender, const COPYDATASTRUCT* record) {
  const unsigned char* bytes;
  if ((HWND)sender != g.host || record->dwData != CD_OPTIONVALUE || record->cbData < 9) return;
  bytes = (const unsigned char*)record->lpData;
  if (bytes[0] != 1) return;
  if ((bytes[1] | bytes[2] << 8 | bytes[3] << 16 | (unsigned)bytes[4] << 24) != 1) return;
  g.unlockDesktop = (short)(bytes[5] | bytes[6] << 8);
}

static LRESULT CALLBACK ConnectorProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case NTF_LOAD: OnLoad(); return 0;
    case NTF_SHUTDOWN:
      WTSUnRegisterSessionNotification(g.form);
      PostQuitMessage(0); /* disconnect once the host has its answer */
      return 0;
    case WM_COPYDATA: OnOptionValue(wParam, (const COPYDATASTRUCT*)lParam); return 0;
  }
  if (uMsg >= WM_USER) return 0;
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

static LRESULT CALLBACK FormProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == kSessionChange) {
    if (wParam == kSessionUnlock && g.unlockDesktop > 0)
      SendMessageA(g.host, MSG_SWITCHDESKTOP, (WPARAM)g.pluginId << 16, (LPARAM)g.unlockDesktop);
    return 0;
  }
  if (uMsg == WM_CLOSE) return 0; /* only the host ends the plugin */
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

/* Whether `word` stands on the command line as a word of its own after the
 * first character (the program's name never matches). */
static int HasWord(const char* line, const char* word) {
  const char* t;
  const char* w;
  if (!*line) return 0;
  for (++line; *line; ++line) {
    if (line[-1] != ' ') continue;
    for (t = line, w = word; *w && *t == *w; ++t, ++w) {
    }
    if (!*w && (*t == ' ' || !*t)) return 1;
  }
  return 0;
}

static void BuildDialog(HINSTANCE instance) {
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  HWND label = CreateWindowExA(0, "STATIC",
                               "Switch to this desktop when the computer is unlocked:", WS_CHILD | WS_VISIBLE, 6, 8,
                               282, 21, g.form, 0, instance, 0);
  HWND list = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 5,
                              25, 276, 200, g.form, 0, instance, 0);
  HWND ok = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 184, 55, 97, 24,
                            g.form, 0, instance, 0);
  SendMessageA(label, WM_SETFONT, (WPARAM)font, 0);
  SendMessageA(list, WM_SETFONT, (WPARAM)font, 0);
  SendMessageA(ok, WM_SETFONT, (WPARAM)font, 0);
}

static void ReadName(void) {
  const char* p = SkipToken(GetCommandLineA());
  const char* fallback = "Baseline";
  int n = 0, i;
  if (!*p) p = fallback;
  for (; p[n] && p[n] != ' ' && n < kMaxName - 1; ++n) g.name[n] = p[n];
  g.name[n] = 0;
  g.nameLength = n;
  for (i = 0; i < n; ++i) g.formTitle[i] = g.name[i];
  for (p = " - Zelmik"; *p; ++p) g.formTitle[i++] = *p;
  g.formTitle[i] = 0;
}

static ATOM Register(const char* className, WNDPROC proc) {
  WNDCLASSA wc;
  wc.style = 0;
  wc.lpfnWndProc = proc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = GetModuleHandleA(0);
  wc.hIcon = 0;
  wc.hCursor = 0;
  wc.hbrBackground = 0;
  wc.lpszMenuName = 0;
  wc.lpszClassName = className;
  return RegisterClassA(&wc);
}

static int Connect(void) {
  g.host = FindWindowA("ThunderRT6FormDC", "Zelmik - Main Menu");
  if (!g.host) g.host = FindWindowA("ThunderFormDC", "Zelmik - Main Menu");
  if (!g.host) return 0;
  g.pluginId = SendRecord(CD_CONNECT, g.name, (DWORD)g.nameLength);
  if (g.pluginId <= 0) return 0;
  g.mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, 0, PAGE_READWRITE, 0, kReplyBlockSize, g.name);
  g.view = MapViewOfFile(g.mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (g.view) SendRecord(CD_SHAREDMEMORY, g.name, (DWORD)g.nameLength);
  return 1;
}

static void Disconnect(void) {
  SendMessageA(g.host, MSG_DISCONNECT, (WPARAM)g.pluginId, 0);
  if (g.view) UnmapViewOfFile(g.view);
  if (g.mapping) CloseHandle(g.mapping);
}

/* Runs until WM_QUIT or until the host's process ends. */
static void RunWaitLoop(void) {
  DWORD hostProcessId = 0;
  HANDLE host;
  MSG msg;
  int running = 1;
  GetWindowThreadProcessId(g.host, &hostProcessId);
  host = OpenProcess(SYNCHRONIZE, FALSE, hostProcessId);
  while (running) {
    while (running && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) running = 0;
      else DispatchMessageA(&msg);
    }
    if (running &&
        MsgWaitForMultipleObjectsEx(host ? 1 : 0, &host, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0 &&
        host)
      running = 0;
  }
  if (host) CloseHandle(host);
}

void BaselineMain(void) {
  HINSTANCE instance = GetModuleHandleA(0);
  MSG msg;
  ReadName();
  Register(kAppClass, DefWindowProcA);
  Register(kFormClass, FormProc);
  Register(kConnectorClass, ConnectorProc);
  g.app = CreateWindowExA(0, kAppClass, g.name, WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, instance, 0);
  g.form = CreateWindowExA(0, kFormClass, g.formTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 0, 295, 116, 0, 0,
                           instance, 0);
  g.connector = CreateWindowExA(0, kConnectorClass, "", WS_CHILD, 0, 0, 0, 0, g.form, 0, instance, 0);
  if (HasWord(GetCommandLineA(), "dialog")) BuildDialog(instance);
  if (Connect()) {
    if (HasWord(GetCommandLineA(), "waitloop")) RunWaitLoop();
    else
      while (GetMessageA(&msg, 0, 0, 0) > 0) DispatchMessageA(&msg);
    Disconnect();
  }
  DestroyWindow(g.form);
  DestroyWindow(g.app);
  ExitProcess(0);
}

#ifdef BASELINE_WITH_CRT
/* The same program entered through the C runtime's start-up, to price it. */
int main(void) {
  BaselineMain();
  return 0;
}
#endif
