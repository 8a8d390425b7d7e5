/* SwitchLog in C: the plugin of ../switch-log, written against the host
 * link's C interface (zelmik/zelmik_c.h, zelmik.dll) instead of its C++
 * classes. It writes every desktop switch to
 * %LOCALAPPDATA%\SwitchLog\switches.log; its integer option 1, "Log
 * switches", set to 0 in the host or unticked in its settings window, turns
 * the log off. It registers under the same name as the C++ example: run one
 * or the other. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

#include "zelmik/zelmik_c.h"

#define LOG_SWITCHES 1 /* the ID of the plugin's one option */

typedef struct SwitchLog {
  zelmik_connector *host;
  wchar_t log[MAX_PATH + 32]; /* empty: no log */
  int enabled;
  HWND settings; /* the settings window, which Configure shows */
  HWND box;      /* its check box */
  int shown;     /* the plugin's value as the box last showed it */
} SwitchLog;

static int Checked(const SwitchLog *plugin) { return SendMessageW(plugin->box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
static void SetChecked(SwitchLog *plugin, int checked) {
  SendMessageW(plugin->box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

/* ---- The events ------------------------------------------------------------ */

static void ZELMIK_CALL Load(void *context) {
  SwitchLog *plugin = (SwitchLog *)context;
  zelmik_register_integer_option_w(plugin->host, LOG_SWITCHES, L"Log switches");
  zelmik_load_settings(plugin->host); /* the stored value arrives as IntegerOptionValue */
}

/* A value the host sends while the settings window is open is shown in it,
 * unless the user has changed the box since it last showed the plugin's
 * value. */
static void ZELMIK_CALL IntegerOptionValue(void *context, int ID, int Value) {
  SwitchLog *plugin = (SwitchLog *)context;
  if (ID != LOG_SWITCHES) return;
  plugin->enabled = Value != 0;
  if (Checked(plugin) == plugin->shown) SetChecked(plugin, plugin->enabled);
  plugin->shown = plugin->enabled;
}

static void ZELMIK_CALL Switched(void *context, short FromDesktop, short ToDesktop, short Flags, short Trigger) {
  SwitchLog *plugin = (SwitchLog *)context;
  char line[48];
  int size;
  HANDLE file;
  DWORD written = 0;
  (void)Flags;
  (void)Trigger;
  if (!plugin->enabled || !plugin->log[0]) return;
  size = snprintf(line, sizeof line, "switched from %d to %d\r\n", FromDesktop, ToDesktop);
  file = CreateFileW(plugin->log, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  WriteFile(file, line, (DWORD)size, &written, NULL);
  CloseHandle(file);
}

/* Never a modal box from an event: the host waits for its answer, and would
 * hang as long as the box is open. The settings window is modeless. */
static void ZELMIK_CALL Configure(void *context) {
  SwitchLog *plugin = (SwitchLog *)context;
  SetChecked(plugin, plugin->enabled);
  plugin->shown = plugin->enabled;
  ShowWindow(plugin->settings, SW_SHOW);
}

static void ZELMIK_CALL Shutdown(void *context) {
  SwitchLog *plugin = (SwitchLog *)context;
  zelmik_leave(plugin->host); /* leaves the host once this event has been answered */
  zelmik_end_modal_loops();   /* the settings window's menu or a move open now would keep the thread */
}

/* ---- The log and the setting ---------------------------------------------- */

/* The plugins folder under Program Files is not writable: the log lives
 * under %LOCALAPPDATA%. No log rather than a log elsewhere. */
static void FindLogFile(SwitchLog *plugin) {
  wchar_t base[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
  plugin->log[0] = L'\0';
  if (length == 0 || length >= MAX_PATH) return;
  /* The room for both names is in SwitchLog.log. */
  wcscpy(plugin->log, base);
  wcscat(plugin->log, L"\\SwitchLog");
  CreateDirectoryW(plugin->log, NULL); /* fails harmlessly when it exists */
  wcscat(plugin->log, L"\\switches.log");
}

static void Store(SwitchLog *plugin, int enabled) {
  plugin->enabled = enabled;
  zelmik_set_integer_option(plugin->host, LOG_SWITCHES, enabled ? 1 : 0);
  zelmik_save_settings(plugin->host);
}

/* ---- The settings window ---------------------------------------------------- */

/* One per process: the window procedure finds the plugin through this
 * process's own variable, not through the window's user data, which any
 * program can write. */
static SwitchLog *settingsOwner;

static LRESULT CALLBACK SettingsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SwitchLog *plugin = settingsOwner;
  if (!plugin || window != plugin->settings) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      /* OK hands on only what the user changed: a box left as it was shown
       * writes nothing, so it never puts back a value that the host has
       * since replaced. */
      if (LOWORD(wParam) == IDOK) {
        ShowWindow(window, SW_HIDE);
        if (Checked(plugin) != plugin->shown) {
          plugin->shown = Checked(plugin);
          Store(plugin, plugin->shown);
        }
      }
      return 0;
    case WM_CLOSE: /* the close box hides the window; it stays for the next Configure */
      ShowWindow(window, SW_HIDE);
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

static HWND Child(HWND parent, const wchar_t *type, const wchar_t *text, DWORD style, int x, int y, int w, int h,
                  int id) {
  const HWND child = CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                     (HMENU)(INT_PTR)id, NULL, NULL);
  SendMessageW(child, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
  return child;
}

static void CreateSettings(SwitchLog *plugin) {
  WNDCLASSEXW type = {0};
  type.cbSize = sizeof type;
  type.lpfnWndProc = SettingsProc;
  type.hInstance = GetModuleHandleW(NULL);
  type.hCursor = LoadCursorA(NULL, IDC_ARROW);
  type.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  type.lpszClassName = L"SwitchLogSettings";
  RegisterClassExW(&type);
  settingsOwner = plugin;
  plugin->settings = CreateWindowExW(0, type.lpszClassName, L"SwitchLog settings", WS_CAPTION | WS_SYSMENU,
                                     CW_USEDEFAULT, CW_USEDEFAULT, 240, 110, NULL, NULL, type.hInstance, NULL);
  plugin->box = Child(plugin->settings, L"BUTTON", L"&Log switches", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 12, 200, 20, 0);
  Child(plugin->settings, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 132, 44, 80, 24, IDOK);
}

/* ---- The plugin ---------------------------------------------------------------- */

/* Runs until the plugin has left the host (Shutdown), or until the host's
 * process ends: a host that crashes sends no Shutdown. */
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  SwitchLog plugin = {0};
  zelmik_events events = {0};
  int exitCode = 1; /* no host running, or it refused the plugin */
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;
  events.load = Load;
  events.shutdown = Shutdown;
  events.configure = Configure;
  events.integer_option_value = IntegerOptionValue;
  events.switched = Switched;

  plugin.host = zelmik_create(&events, &plugin);
  if (!plugin.host) return 1;
  plugin.enabled = 1;
  FindLogFile(&plugin);
  CreateSettings(&plugin);
  if (zelmik_connect_w(plugin.host, L"SwitchLog")) {
    exitCode = zelmik_run_message_loop(plugin.host, 0, plugin.settings);
  }
  DestroyWindow(plugin.settings);
  settingsOwner = NULL;
  zelmik_destroy(plugin.host);
  return exitCode;
}
