/* zelmik_c.h: the Zelmik host link as a plain C interface, in zelmik.dll.
 *
 * The same connector as zelmik/Zelmik.h, for any compiler and any language
 * that can call a DLL: C (C89 to C17), C++ built with MSVC or another
 * compiler than MinGW-w64, C#, Rust, Delphi, VBA, Python ctypes... Every
 * function does what the C++ operation of the same name does (Zelmik.h and
 * REFERENCE.md say it in full; C-INTERFACE.md is this interface's guide);
 * this header says what is particular to C.
 *
 * Quick start
 *
 *   static void ZELMIK_CALL OnShutdown(void *context) {
 *     zelmik_leave(*(zelmik_connector **)context);
 *     zelmik_end_modal_loops();
 *   }
 *   ...
 *   zelmik_events events = {0};
 *   zelmik_connector *host;
 *   events.shutdown = OnShutdown;
 *   host = zelmik_create(&events, &host);
 *   if (!zelmik_connect_w(host, L"MyPlugin")) return 1;
 *   return zelmik_run_message_loop(host, 0, NULL);
 *
 * The loop ends once the shutdown callback has left the host, or when the
 * host's process ends.
 *
 * Calling convention. Every function and every event callback is
 * ZELMIK_CALL: __stdcall in 32-bit programs (what VBA's Declare, VB6 and
 * other stdcall-only callers need), the one convention of 64-bit Windows in
 * 64-bit programs. The DLL exports every function under its plain name
 * ("zelmik_create", no leading underscore and no "@8").
 *
 * Integers. int is 32 bits and short 16 bits, in 32- and 64-bit Windows
 * alike; they are the C++ interface's std::int32_t and std::int16_t. A
 * "truth value" is an int, 0 for false and 1 for true.
 *
 * Results. A function that does something returns ZELMIK_OK (1), or
 * ZELMIK_FAILED (0) when something went wrong inside the DLL: an error that
 * the C++ connector reports by an exception (an empty plugin name, a host
 * answer beyond 16 bits, memory exhausted), or a null handle. Each failure
 * also writes one line of diagnostics (zelmik_set_diagnostics). What the
 * C++ connector does without an exception is no failure: a request while
 * not connected sends nothing and returns ZELMIK_OK with its "not
 * connected" value. A value that a function writes through a pointer is
 * written in every case, and holds that "not connected" value (0, false,
 * an empty string) when the function failed; a null pointer is skipped.
 *
 * Text. Every function that takes or gives text comes twice: _w with UTF-16
 * (wchar_t), _a with text in the system's ANSI code page, the form the host
 * speaks. Text in is NUL-terminated; a null pointer is the empty string.
 * Text out ends at its first NUL and is written into the caller's buffer:
 * `size` is the buffer's size in characters (wchar_t for _w, bytes for _a),
 * the terminating NUL included. The function writes as much of the text as
 * fits, always ends it with a NUL when `size` is at least 1, never writes
 * beyond `size`, and returns the text's whole length in characters, without
 * the NUL: a result of `size` or more means the text was cut (it may then
 * end in half of a two-byte character). A null buffer, or a size of 0 or
 * less, writes nothing and only returns the length. It returns -1 when it
 * failed (the buffer then holds the empty string). Every call sends its
 * request to the host again: a buffer of ZELMIK_TEXT_SIZE characters holds
 * every answer the host can give, so a second call is never needed.
 *
 * Events. zelmik_events holds one function pointer per event of the C++
 * ZelmikEvents, in its order; a null pointer is an event that the plugin
 * does not handle. zelmik_create copies the structure, so it need not
 * outlive the call. Each callback gets the `context` given to
 * zelmik_create as its first argument. A text argument of a callback is
 * valid only during that call: copy it to keep it. A callback must return
 * normally: no C++ exception, longjmp or Rust panic may leave it.
 *
 * Lifetime. zelmik_create makes a connector and its window on the calling
 * thread; zelmik_destroy leaves the host (as zelmik_leave does) and frees
 * it, also from inside one of its events. The handle is invalid afterwards.
 * After zelmik_leave the handle stays valid and every request is a harmless
 * no-op until zelmik_connect_w joins again.
 *
 * Threads. A connector belongs to the thread that made it, which must run a
 * message loop (zelmik_run_message_loop). A call from another thread does
 * nothing, returns the "not connected" value and writes a line of
 * diagnostics, as in C++; zelmik_destroy from another thread leaves the
 * connector exactly as it was, connected and raising its events, and says
 * so (a leak, not a crash).
 */
#ifndef ZELMIK_ZELMIK_C_H
#define ZELMIK_ZELMIK_C_H

#include <stddef.h>
#include <windows.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ZELMIK_CALL __stdcall
#else
#define ZELMIK_CALL
#endif

/* Set while zelmik.dll itself is built; its exports come from zelmik.def. */
#ifdef ZELMIK_C_BUILDING_DLL
#define ZELMIK_C_API
#else
#define ZELMIK_C_API __declspec(dllimport)
#endif

#define ZELMIK_FAILED 0
#define ZELMIK_OK 1
/* zelmik_get_switching_exception while not connected: no value. */
#define ZELMIK_NO_VALUE 2

/* What zelmik_state gives: where the connector is in its life, as the C++
 * State() says (Zelmik.h, "States"). */
#define ZELMIK_STATE_IDLE 0
#define ZELMIK_STATE_HOST_NOT_FOUND 1
#define ZELMIK_STATE_REFUSED 2
#define ZELMIK_STATE_CONNECTED 3
#define ZELMIK_STATE_LEAVING 4

/* Characters that hold every text answer of the host, NUL included: the
 * host answers through a block of 1024 bytes, which is read to its end at
 * most. */
#define ZELMIK_TEXT_SIZE 1025

#ifdef __cplusplus
extern "C" {
#endif

/* The connector, a handle: only pointers to it exist; zelmik_create makes one. */
typedef struct zelmik_connector zelmik_connector;

/* The twelve events. Each runs on the connector's thread, inside the
 * connector's handling of the host's message, which the host gets its
 * answer to only when the callback has returned: keep callbacks short, and
 * never show a modal box from one. A callback may call any function of the
 * connector, zelmik_leave and zelmik_destroy included. */
typedef struct zelmik_events {
  /* 1. The host has loaded the plugin: register options, ask for settings. */
  void(ZELMIK_CALL *load)(void *context);
  /* 2. The host ends the plugin: zelmik_leave, and end the message loop. */
  void(ZELMIK_CALL *shutdown)(void *context);
  /* 3. The host asks the plugin to show its settings (modeless). */
  void(ZELMIK_CALL *configure)(void *context);
  /* 4. The hotkey registered under ID. */
  void(ZELMIK_CALL *hotkey)(void *context, int ID);
  /* 5. The main-menu item inserted under ID. */
  void(ZELMIK_CALL *menu_command)(void *context, int ID);
  /* 6. The stored value of the integer option ID. */
  void(ZELMIK_CALL *integer_option_value)(void *context, int ID, int Value);
  /* 7. The stored value of the string option ID, in both forms, each
   *    NUL-terminated and valid only during the call. */
  void(ZELMIK_CALL *string_option_value)(void *context, int ID, const wchar_t *Value, const char *AnsiValue);
  /* 8. The host has switched from FromDesktop to ToDesktop. The four values
   *    of the switch events lie in 0..32767; Flags and Trigger are the host's. */
  void(ZELMIK_CALL *switched)(void *context, short FromDesktop, short ToDesktop, short Flags, short Trigger);
  /* 9. The host is switching from FromDesktop to ToDesktop. */
  void(ZELMIK_CALL *switching)(void *context, short FromDesktop, short ToDesktop, short Flags, short Trigger);
  /* 10. The host asks about a switch: what the callback returns is the
   *     answer to the host (0 without a callback). */
  int(ZELMIK_CALL *switch_request)(void *context, short FromDesktop, short ToDesktop, short Flags, short Trigger);
  /* 11. The host now has DesktopCount desktops. */
  void(ZELMIK_CALL *desktop_count_changed)(void *context, int DesktopCount);
  /* 12. A power event: the host's two message values, unchanged. */
  void(ZELMIK_CALL *power_event)(void *context, int wParam, int lParam);
} zelmik_events;

/* Receives each line of diagnostics, NUL-terminated and without the
 * "Zelmik: " prefix, with the context given to zelmik_set_diagnostics. */
typedef void(ZELMIK_CALL *zelmik_diagnostics)(void *context, const char *line);

/* ---- Making and freeing ---------------------------------------------------- */

/* A connector and its window on the calling thread, not connected. `events`
 * may be null (no events) and is copied; `context` is handed to every
 * callback. Null only when memory is exhausted. */
ZELMIK_C_API zelmik_connector *ZELMIK_CALL zelmik_create(const zelmik_events *events, void *context);
/* Leaves the host as zelmik_leave does and frees the connector; no event
 * reaches the callbacks afterwards. A null handle does nothing. */
ZELMIK_C_API void ZELMIK_CALL zelmik_destroy(zelmik_connector *connector);

/* ---- Joining and leaving ---------------------------------------------------- */

/* Registers the plugin under Name: 1 when the host accepted it, 0 when it
 * did not (no host, a refusal: zelmik_plugin_id then holds the host's
 * answer) or when it failed (an empty Name: call zelmik_disconnect before
 * trying again, as in C++). */
ZELMIK_C_API int ZELMIK_CALL zelmik_connect_w(zelmik_connector *connector, const wchar_t *Name);
ZELMIK_C_API int ZELMIK_CALL zelmik_connect_a(zelmik_connector *connector, const char *Name);
/* Leaves the host at once, even from inside a request. */
ZELMIK_C_API int ZELMIK_CALL zelmik_disconnect(zelmik_connector *connector, int Flags);
/* The same for the end of the session (WM_ENDSESSION): the host's answer is
 * awaited at most `milliseconds`. Use it there only. */
ZELMIK_C_API int ZELMIK_CALL zelmik_disconnect_within(zelmik_connector *connector, DWORD milliseconds, int Flags);
/* Leaves the host once the connector's outermost running call has returned;
 * inert from now on. The way to end from the shutdown event. */
ZELMIK_C_API int ZELMIK_CALL zelmik_leave(zelmik_connector *connector);

/* ---- Desktops ----------------------------------------------------------------- */

/* Desktops are numbered from 1. Fails when the plugin number is above 32767. */
ZELMIK_C_API int ZELMIK_CALL zelmik_switch_desktop(zelmik_connector *connector, short Desktop, short Flags);
/* Write the host's answer to *Desktop or *Count; fail when it does not fit
 * in 16 bits. */
ZELMIK_C_API int ZELMIK_CALL zelmik_current_desktop(zelmik_connector *connector, short *Desktop);
ZELMIK_C_API int ZELMIK_CALL zelmik_desktop_count(zelmik_connector *connector, short *Count);
/* The name of desktop number Desktop, into buffer (see "Text"). */
ZELMIK_C_API int ZELMIK_CALL zelmik_get_desktop_name_w(zelmik_connector *connector, int Desktop, wchar_t *buffer,
                                                       int size);
ZELMIK_C_API int ZELMIK_CALL zelmik_get_desktop_name_a(zelmik_connector *connector, int Desktop, char *buffer,
                                                       int size);
/* Sent also after a refused registration, as in C++. */
ZELMIK_C_API int ZELMIK_CALL zelmik_set_desktop_wallpaper_w(zelmik_connector *connector, int Desktop,
                                                            const wchar_t *Wallpaper, int Style, int Force);
ZELMIK_C_API int ZELMIK_CALL zelmik_set_desktop_wallpaper_a(zelmik_connector *connector, int Desktop,
                                                            const char *Wallpaper, int Style, int Force);

/* ---- Switching exceptions ------------------------------------------------------- */

ZELMIK_C_API int ZELMIK_CALL zelmik_set_switching_exception(zelmik_connector *connector, HWND hWnd, int ExceptionType);
/* ZELMIK_OK with the host's answer in *ExceptionType; ZELMIK_NO_VALUE, and
 * 0 in it, while not connected; ZELMIK_FAILED for a null handle. */
ZELMIK_C_API int ZELMIK_CALL zelmik_get_switching_exception(zelmik_connector *connector, HWND hWnd, int *ExceptionType);

/* ---- Options and settings --------------------------------------------------------- */

ZELMIK_C_API int ZELMIK_CALL zelmik_register_integer_option_w(zelmik_connector *connector, int ID, const wchar_t *Name);
ZELMIK_C_API int ZELMIK_CALL zelmik_register_integer_option_a(zelmik_connector *connector, int ID, const char *Name);
ZELMIK_C_API int ZELMIK_CALL zelmik_register_string_option_w(zelmik_connector *connector, int ID, const wchar_t *Name);
ZELMIK_C_API int ZELMIK_CALL zelmik_register_string_option_a(zelmik_connector *connector, int ID, const char *Name);
ZELMIK_C_API int ZELMIK_CALL zelmik_set_integer_option(zelmik_connector *connector, int ID, int Value);
ZELMIK_C_API int ZELMIK_CALL zelmik_set_string_option_w(zelmik_connector *connector, int ID, const wchar_t *Value);
ZELMIK_C_API int ZELMIK_CALL zelmik_set_string_option_a(zelmik_connector *connector, int ID, const char *Value);
/* The stored values arrive as integer_option_value and string_option_value
 * events, usually during this call. */
ZELMIK_C_API int ZELMIK_CALL zelmik_load_settings(zelmik_connector *connector);
ZELMIK_C_API int ZELMIK_CALL zelmik_save_settings(zelmik_connector *connector);

/* ---- Other host services ------------------------------------------------------------ */

ZELMIK_C_API int ZELMIK_CALL zelmik_register_hotkey_w(zelmik_connector *connector, int ID, const wchar_t *Name);
ZELMIK_C_API int ZELMIK_CALL zelmik_register_hotkey_a(zelmik_connector *connector, int ID, const char *Name);
/* hIcon stays yours: keep it, undestroyed, while the plugin runs. */
ZELMIK_C_API int ZELMIK_CALL zelmik_insert_main_menu_item_w(zelmik_connector *connector, int ID, const wchar_t *Name,
                                                            HICON hIcon);
ZELMIK_C_API int ZELMIK_CALL zelmik_insert_main_menu_item_a(zelmik_connector *connector, int ID, const char *Name,
                                                            HICON hIcon);
/* The path of the host's language file, into buffer (see "Text"). */
ZELMIK_C_API int ZELMIK_CALL zelmik_language_file_w(zelmik_connector *connector, wchar_t *buffer, int size);
ZELMIK_C_API int ZELMIK_CALL zelmik_language_file_a(zelmik_connector *connector, char *buffer, int size);
/* *Portable: 1 when the host runs in portable mode, else 0. */
ZELMIK_C_API int ZELMIK_CALL zelmik_portable(zelmik_connector *connector, int *Portable);

/* ---- Diagnostics ------------------------------------------------------------------------ */

/* Sends each line of diagnostics to sink instead of OutputDebugStringA; a
 * null sink reports nothing. Set it right after zelmik_create. */
ZELMIK_C_API int ZELMIK_CALL zelmik_set_diagnostics(zelmik_connector *connector, zelmik_diagnostics sink,
                                                    void *context);

/* ---- Plumbing and state ------------------------------------------------------------------- */

/* The host's main-menu window, found afresh; null when the host is not running. */
ZELMIK_C_API HWND ZELMIK_CALL zelmik_get_zelmik_window(const zelmik_connector *connector);
/* Decodes one message of the connector's window and raises its event, as
 * the connector's window does by itself; *Result is the message's answer.
 * Fails for a message that the C++ HandleMessage throws for. */
ZELMIK_C_API int ZELMIK_CALL zelmik_handle_message(zelmik_connector *connector, HWND hWnd, UINT uMsg, WPARAM wParam,
                                                   LPARAM lParam, LRESULT *Result);
/* Where the connector is (ZELMIK_STATE_...), its own window (null when
 * Windows refused it), the host window that the last connect found, the
 * host's answer to the last registration (above 0: connected under it),
 * whether requests go out, whether the reply block is mapped, and why the
 * last registration came back 0 (a Win32 error code). A null handle gives
 * ZELMIK_STATE_IDLE, null, 0 or false. */
ZELMIK_C_API int ZELMIK_CALL zelmik_state(const zelmik_connector *connector);
ZELMIK_C_API HWND ZELMIK_CALL zelmik_hwnd(const zelmik_connector *connector);
ZELMIK_C_API HWND ZELMIK_CALL zelmik_host_wnd(const zelmik_connector *connector);
ZELMIK_C_API int ZELMIK_CALL zelmik_plugin_id(const zelmik_connector *connector);
ZELMIK_C_API int ZELMIK_CALL zelmik_is_connected(const zelmik_connector *connector);
ZELMIK_C_API int ZELMIK_CALL zelmik_has_reply_block(const zelmik_connector *connector);
ZELMIK_C_API DWORD ZELMIK_CALL zelmik_registration_error(const zelmik_connector *connector);

/* ---- The message loop ------------------------------------------------------------------------ */

/* Dispatches the thread's messages until one of these, and returns:
 * WM_QUIT: its exit code; the host's process has ended: hostEndedCode;
 * the connector is no longer connected (looked at on entry and after every
 * message handled: the plugin has left, with zelmik_leave in its shutdown
 * callback, a disconnect or a refused connect): 0. A zelmik_destroy while
 * the loop runs leaves the host at once and frees the connector when the
 * loop returns (0). dialog: a
 * modeless settings window whose keyboard gets dialog handling, or null. A
 * null connector: only WM_QUIT ends it. */
ZELMIK_C_API int ZELMIK_CALL zelmik_run_message_loop(const zelmik_connector *connector, int hostEndedCode, HWND dialog);
/* Closes a menu, move or size loop of Windows that runs on the calling
 * thread, so that the thread's own loop gets control back once the callback
 * that called this has returned; a shutdown the host sends while the user
 * has a menu open would otherwise keep the plugin running. Call it from the
 * shutdown callback, after zelmik_leave. Does nothing when no such loop runs. */
ZELMIK_C_API void ZELMIK_CALL zelmik_end_modal_loops(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELMIK_ZELMIK_C_H */
