/* LinkProbe's job done on zelmik.dll's C interface: the same windows, titles,
 * requests and loop, in C, with the connector reached through the DLL's
 * exports. Beside LinkProbe it prices what the C interface adds to a round
 * trip, and what loading the DLL adds to a start.
 *
 * Usage: CProbe.exe [NAME]   (default "CProbe"); windows are titled as the
 * baseline's are. */
#include <windows.h>
#include <wtsapi32.h>

#include <stdio.h>

#include "zelmik/zelmik_c.h"

#define SESSION_CHANGE 0x2B1
#define SESSION_UNLOCK 8

static const char kAppClass[] = "CProbeApp";
static const char kFormClass[] = "CProbeForm";

struct probe {
  zelmik_connector *host;
  HWND app;
  HWND form;
  const char *name;
  short unlockDesktop;
};

/* The form's window procedure finds the probe through this process's own
 * variable, not through anything another program can write. */
static struct probe *the_probe;

static void ZELMIK_CALL OnLoad(void *context) {
  struct probe *p = (struct probe *)context;
  zelmik_register_integer_option_w(p->host, 1, L"Desktop");
  zelmik_load_settings(p->host);
  zelmik_set_switching_exception(p->host, FindWindowA(kAppClass, p->name), 4);
  WTSRegisterSessionNotification(p->form, NOTIFY_FOR_THIS_SESSION);
}

static void ZELMIK_CALL OnIntegerOptionValue(void *context, int ID, int Value) {
  if (ID == 1) ((struct probe *)context)->unlockDesktop = (short)Value;
}

static void ZELMIK_CALL OnShutdown(void *context) {
  WTSUnRegisterSessionNotification(((struct probe *)context)->form);
  PostQuitMessage(0);
}

static LRESULT CALLBACK FormProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  struct probe *p = the_probe;
  if (p && hWnd == p->form) {
    switch (uMsg) {
      case SESSION_CHANGE:
        /* A plugin number above 32767 fails the call: the unlock is dropped. */
        if (wParam == SESSION_UNLOCK && p->unlockDesktop > 0) zelmik_switch_desktop(p->host, p->unlockDesktop, 0);
        return 0;
      case WM_CLOSE: return 0;
    }
  }
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

static void RegisterWindowClass(const char *name, WNDPROC proc) {
  WNDCLASSA wc;
  ZeroMemory(&wc, sizeof wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

static int Start(struct probe *p) {
  HINSTANCE instance = GetModuleHandleA(NULL);
  char title[256];
  zelmik_events events;
  ZeroMemory(&events, sizeof events);
  events.load = OnLoad;
  events.shutdown = OnShutdown;
  events.integer_option_value = OnIntegerOptionValue;

  RegisterWindowClass(kAppClass, DefWindowProcA);
  RegisterWindowClass(kFormClass, FormProcedure);
  p->app = CreateWindowExA(0, kAppClass, p->name, WS_OVERLAPPED, 0, 0, 0, 0, NULL, NULL, instance, NULL);
  snprintf(title, sizeof title, "%s - Zelmik", p->name);
  the_probe = p;
  p->form = CreateWindowExA(0, kFormClass, title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 0, 295, 116, NULL, NULL,
                            instance, NULL);
  p->host = zelmik_create(&events, p);
  return p->host && zelmik_connect_a(p->host, p->name) == 1;
}

static void Stop(struct probe *p) {
  zelmik_destroy(p->host);
  if (p->form) DestroyWindow(p->form);
  the_probe = NULL;
  if (p->app) DestroyWindow(p->app);
}

int main(int argc, char **argv) {
  struct probe p;
  MSG msg;
  int started;
  ZeroMemory(&p, sizeof p);
  p.name = argc > 1 ? argv[1] : "CProbe";
  started = Start(&p);
  if (started)
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  Stop(&p);
  return started ? 0 : 1;
}
