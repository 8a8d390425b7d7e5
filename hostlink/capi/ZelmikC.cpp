// The functions of zelmik_c.h. Each one forwards to the C++ connector
// through Guarded, which is where a null handle and every exception stop:
// nothing C++ may leave a function of a C interface.
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "CConnector.h"
#include "zelmik/AnsiText.h"
#include "zelmik/MessageLoop.h"
#include "zelmik/internal/ReportLine.h"

namespace {

using zelmik::Zelmik;

// Without a handle there is no plugin sink to ask for, so the line goes straight to the debugger.
void ReportNullHandle(const char* function) {
  zelmik::internal::ReportLine line;
  line << function << " called with a null connector; it did nothing";
  WriteToDebugger(nullptr, line.CString());
}

#ifdef ZELMIK_C_FAULT_SEAM
// Only in the tests' own build of the DLL, never in the one that ships: the
// function that the environment variable ZELMIK_C_THROW_IN names throws, so
// that a test can see every function stop what the connector throws. The
// connector itself throws in a few of them only.
void ThrowWhenAsked(const char* function) {
  char name[64] = {};
  const DWORD n = GetEnvironmentVariableA("ZELMIK_C_THROW_IN", name, sizeof name);
  // GetEnvironmentVariableA returns 0 for a variable that is not set and the size it needs when
  // the buffer is too small. Both are ruled out before name is compared, so a name of up to 63
  // characters can match.
  if (n > 0 && n < sizeof name && std::strcmp(name, function) == 0) throw std::bad_alloc();
}
#else
// The empty form lets Guarded make the call in either build without an #ifdef of its own.
void ThrowWhenAsked(const char*) {}
#endif

// call(connector) when there is a connector and nothing is thrown;
// otherwise `failed`, with one line of diagnostics that names `function`.
template <class Result, class Call>
Result Guarded(const zelmik_connector* self, const char* function, Result failed, Call&& call) {
  // Result is deduced from `failed` alone, so the type of that argument fixes what the function
  // returns and what the result of call is converted to.
  if (!self) {
    ReportNullHandle(function);
    return failed;
  }
  try {
    ThrowWhenAsked(function);
    // On the normal path nothing reads self after call returns. Keep it so: the call may deliver
    // an event whose callback destroys the connector. A const handle still gives a Zelmik& that
    // can be changed, since the constness covers the pointer and not what it points to.
    return call(*self->connector);
  } catch (const std::exception& error) {
    // Report is noexcept and needs no memory, so it can describe even a std::bad_alloc without
    // throwing out of this handler.
    self->Report(function, " failed: ", error.what());
  } catch (...) {
    self->Report(function, " failed: an exception that is not a std::exception");
  }
  return failed;
}

// A void operation of the connector: ZELMIK_OK when it returned.
template <class Call>
int Operation(const zelmik_connector* self, const char* function, Call&& call) {
  // The connector's call returns void, so ZELMIK_OK says just that it did not throw, not that the
  // host did what was asked.
  return Guarded(self, function, ZELMIK_FAILED, [&](Zelmik& connector) {
    call(connector);
    return ZELMIK_OK;
  });
}

// Writes `value` through `out` (when it is not null) and returns the status.
template <class Value, class Call>
int ValueOperation(const zelmik_connector* self, const char* function, Value* out, Call&& call) {
  // Cleared before Guarded runs, so that a null handle or an exception leaves a zero and not
  // whatever the caller's variable held. A null out is allowed: the call is still made and its
  // status returned.
  if (out) *out = Value{};
  return Guarded(self, function, ZELMIK_FAILED, [&](Zelmik& connector) {
    // The value is complete before it is stored; if call throws, *out keeps the zero from above.
    const Value value = call(connector);
    if (out) *out = value;
    return ZELMIK_OK;
  });
}

// A wstring_view must not be built from a null pointer, so null becomes empty text. The view
// points into the caller's string and copies nothing.
std::wstring_view Wide(const wchar_t* text) { return text ? std::wstring_view(text) : std::wstring_view(); }

// Callers use this inside the lambda they give to Guarded, so a failed allocation in the
// conversion is stopped there too. The temporary string lives until the connector's call has
// returned.
std::wstring FromAnsi(const char* text) {
  if (!text) return {};
  return zelmik::AnsiToWide(std::span(reinterpret_cast<const unsigned char*>(text), std::strlen(text)));
}

// The text up to its first NUL, as much as fits into buffer[size] with a
// NUL after it; its whole length.
template <class Char>
int WriteText(std::basic_string_view<Char> text, Char* buffer, int size) {
  // Without a NUL find gives npos, and substr then keeps the whole text.
  text = text.substr(0, text.find(Char{}));
  if (buffer && size > 0) {
    // One place is kept for the NUL. For "abcdef" and size 4, room is 3: the buffer gets "abc" and
    // a NUL, and the function returns 6.
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    text.copy(buffer, n);
    buffer[n] = Char{};
  }
  // The full length is returned even when the text was cut or there was no buffer, so a result of
  // size or more tells the caller that it did not fit. The NUL is not counted.
  return static_cast<int>(text.size());
}

// A text request: its answer into the caller's buffer, in UTF-16 or ANSI.
template <class Char, class Call>
int TextOperation(const zelmik_connector* self, const char* function, Char* buffer, int size, Call&& call) {
  // The buffer holds an empty string before anything can fail, so a caller that ignores the result
  // still reads terminated text.
  if (buffer && size > 0) buffer[0] = Char{};
  // Failure is -1 because 0 is a valid length, that of an empty answer.
  return Guarded(self, function, -1, [&](Zelmik& connector) {
    const std::wstring text = call(connector);
    // The width of Char picks the branch while compiling. It has to be if constexpr: in a plain
    // if, the branch for the other width would be compiled as well, and WriteText does not accept
    // a view and a buffer of different character types.
    if constexpr (sizeof(Char) == sizeof(wchar_t)) {
      return WriteText(std::wstring_view(text), buffer, size);
    } else {
      // The length is taken after the conversion, so the ANSI functions count bytes. It can differ
      // from the length that the wide function returns for the same text.
      const std::string ansi = zelmik::WideToAnsi(text);
      return WriteText(std::string_view(ansi), buffer, size);
    }
  });
}

}  // namespace

extern "C" {

// ---- Making and freeing ------------------------------------------------------------

zelmik_connector* ZELMIK_CALL zelmik_create(const zelmik_events* events, void* context) {
  // Guarded needs an existing handle, so this function has its own try. If the constructor throws,
  // new frees the memory again and the caller gets null, with the report going to the debugger
  // because no sink can have been set yet.
  try {
    return new zelmik_connector(events, context);
  } catch (...) {
    WriteToDebugger(nullptr, "zelmik_create failed: no connector was made");
    return nullptr;
  }
}

// Null is accepted without a report here, unlike in the functions that go through Guarded.
void ZELMIK_CALL zelmik_destroy(zelmik_connector* connector) {
  if (!connector) return;
  // The connector's own thread is the one that ran zelmik_create, since the thread id is stored
  // during construction.
  if (!connector->OnOwnThread()) {
    // What the C++ connector does when freed from another thread: it says
    // so and stays. Its handle stays as well, for its own thread to use.
    Zelmik::Deleter{}(connector->connector.get());
    return;
  }
  try {
    // This is the case of a callback that destroys its connector while zelmik_run_message_loop is
    // still on the stack. Deleting here would leave that loop with a dangling reference.
    if (connector->loops > 0) {
      // The loop reads the connector after every message: it ends, not
      // connected any more, and frees it then.
      connector->destroyed = true;
      // The flag is set before this call, so even if Leave throws, the loop still frees the object
      // when it ends.
      connector->connector->Leave();
      return;
    }
    delete connector;
  } catch (...) {
    // Freeing throws nothing; should it ever, it stops here.
  }
}

// ---- Joining and leaving -----------------------------------------------------------

int ZELMIK_CALL zelmik_connect_w(zelmik_connector* connector, const wchar_t* Name) {
  // 0 covers three cases: Connect returned false, it threw, or the handle was null. The last two
  // also write a line of diagnostics.
  return Guarded(connector, "zelmik_connect_w", 0, [&](Zelmik& c) { return c.Connect(Wide(Name)) ? 1 : 0; });
}

int ZELMIK_CALL zelmik_connect_a(zelmik_connector* connector, const char* Name) {
  return Guarded(connector, "zelmik_connect_a", 0, [&](Zelmik& c) { return c.Connect(FromAnsi(Name)) ? 1 : 0; });
}

int ZELMIK_CALL zelmik_disconnect(zelmik_connector* connector, int Flags) {
  return Operation(connector, "zelmik_disconnect", [&](Zelmik& c) { c.Disconnect(Flags); });
}

int ZELMIK_CALL zelmik_disconnect_within(zelmik_connector* connector, DWORD milliseconds, int Flags) {
  return Operation(connector, "zelmik_disconnect_within", [&](Zelmik& c) { c.DisconnectWithin(milliseconds, Flags); });
}

int ZELMIK_CALL zelmik_leave(zelmik_connector* connector) {
  return Operation(connector, "zelmik_leave", [&](Zelmik& c) { c.Leave(); });
}

// ---- Desktops ----------------------------------------------------------------------

int ZELMIK_CALL zelmik_switch_desktop(zelmik_connector* connector, short Desktop, short Flags) {
  return Operation(connector, "zelmik_switch_desktop", [&](Zelmik& c) { c.SwitchDesktop(Desktop, Flags); });
}

// The status has to be checked before the value is used, because *Desktop is 0 after a failure
// too.
int ZELMIK_CALL zelmik_current_desktop(zelmik_connector* connector, short* Desktop) {
  return ValueOperation(connector, "zelmik_current_desktop", Desktop,
                        [&](Zelmik& c) { return static_cast<short>(c.CurrentDesktop()); });
}

int ZELMIK_CALL zelmik_desktop_count(zelmik_connector* connector, short* Count) {
  return ValueOperation(connector, "zelmik_desktop_count", Count,
                        [&](Zelmik& c) { return static_cast<short>(c.DesktopCount()); });
}

// The wide and ANSI forms ask for the same name; the type of the buffer alone decides in
// TextOperation whether it is converted.
int ZELMIK_CALL zelmik_get_desktop_name_w(zelmik_connector* connector, int Desktop, wchar_t* buffer, int size) {
  return TextOperation(connector, "zelmik_get_desktop_name_w", buffer, size,
                       [&](Zelmik& c) { return c.GetDesktopName(Desktop); });
}

int ZELMIK_CALL zelmik_get_desktop_name_a(zelmik_connector* connector, int Desktop, char* buffer, int size) {
  return TextOperation(connector, "zelmik_get_desktop_name_a", buffer, size,
                       [&](Zelmik& c) { return c.GetDesktopName(Desktop); });
}

int ZELMIK_CALL zelmik_set_desktop_wallpaper_w(zelmik_connector* connector, int Desktop, const wchar_t* Wallpaper,
                                               int Style, int Force) {
  return Operation(connector, "zelmik_set_desktop_wallpaper_w",
                   [&](Zelmik& c) { c.SetDesktopWallpaper(Desktop, Wide(Wallpaper), Style, Force); });
}

int ZELMIK_CALL zelmik_set_desktop_wallpaper_a(zelmik_connector* connector, int Desktop, const char* Wallpaper,
                                               int Style, int Force) {
  return Operation(connector, "zelmik_set_desktop_wallpaper_a",
                   [&](Zelmik& c) { c.SetDesktopWallpaper(Desktop, FromAnsi(Wallpaper), Style, Force); });
}

// ---- Switching exceptions ------------------------------------------------------------

int ZELMIK_CALL zelmik_set_switching_exception(zelmik_connector* connector, HWND hWnd, int ExceptionType) {
  return Operation(connector, "zelmik_set_switching_exception",
                   [&](Zelmik& c) { c.SetSwitchingException(hWnd, ExceptionType); });
}

// There are three outcomes, one more than ValueOperation can tell apart: a value with ZELMIK_OK,
// no answer with ZELMIK_NO_VALUE, and ZELMIK_FAILED. In the last two *ExceptionType stays 0, so a
// 0 means something only together with ZELMIK_OK.
int ZELMIK_CALL zelmik_get_switching_exception(zelmik_connector* connector, HWND hWnd, int* ExceptionType) {
  if (ExceptionType) *ExceptionType = 0;
  return Guarded(connector, "zelmik_get_switching_exception", ZELMIK_FAILED, [&](Zelmik& c) {
    const std::optional<std::int32_t> answer = c.GetSwitchingException(hWnd);
    if (!answer) return ZELMIK_NO_VALUE;
    if (ExceptionType) *ExceptionType = *answer;
    return ZELMIK_OK;
  });
}

// ---- Options and settings --------------------------------------------------------------

int ZELMIK_CALL zelmik_register_integer_option_w(zelmik_connector* connector, int ID, const wchar_t* Name) {
  return Operation(connector, "zelmik_register_integer_option_w",
                   [&](Zelmik& c) { c.RegisterIntegerOption(ID, Wide(Name)); });
}

int ZELMIK_CALL zelmik_register_integer_option_a(zelmik_connector* connector, int ID, const char* Name) {
  return Operation(connector, "zelmik_register_integer_option_a",
                   [&](Zelmik& c) { c.RegisterIntegerOption(ID, FromAnsi(Name)); });
}

int ZELMIK_CALL zelmik_register_string_option_w(zelmik_connector* connector, int ID, const wchar_t* Name) {
  return Operation(connector, "zelmik_register_string_option_w",
                   [&](Zelmik& c) { c.RegisterStringOption(ID, Wide(Name)); });
}

int ZELMIK_CALL zelmik_register_string_option_a(zelmik_connector* connector, int ID, const char* Name) {
  return Operation(connector, "zelmik_register_string_option_a",
                   [&](Zelmik& c) { c.RegisterStringOption(ID, FromAnsi(Name)); });
}

int ZELMIK_CALL zelmik_set_integer_option(zelmik_connector* connector, int ID, int Value) {
  return Operation(connector, "zelmik_set_integer_option", [&](Zelmik& c) { c.SetIntegerOption(ID, Value); });
}

// A null Value sets the option to empty text; it does not leave the old value in place.
int ZELMIK_CALL zelmik_set_string_option_w(zelmik_connector* connector, int ID, const wchar_t* Value) {
  return Operation(connector, "zelmik_set_string_option_w", [&](Zelmik& c) { c.SetStringOption(ID, Wide(Value)); });
}

int ZELMIK_CALL zelmik_set_string_option_a(zelmik_connector* connector, int ID, const char* Value) {
  return Operation(connector, "zelmik_set_string_option_a", [&](Zelmik& c) { c.SetStringOption(ID, FromAnsi(Value)); });
}

int ZELMIK_CALL zelmik_load_settings(zelmik_connector* connector) {
  return Operation(connector, "zelmik_load_settings", [&](Zelmik& c) { c.LoadSettings(); });
}

int ZELMIK_CALL zelmik_save_settings(zelmik_connector* connector) {
  return Operation(connector, "zelmik_save_settings", [&](Zelmik& c) { c.SaveSettings(); });
}

// ---- Other host services -----------------------------------------------------------------

int ZELMIK_CALL zelmik_register_hotkey_w(zelmik_connector* connector, int ID, const wchar_t* Name) {
  return Operation(connector, "zelmik_register_hotkey_w", [&](Zelmik& c) { c.RegisterHotkey(ID, Wide(Name)); });
}

int ZELMIK_CALL zelmik_register_hotkey_a(zelmik_connector* connector, int ID, const char* Name) {
  return Operation(connector, "zelmik_register_hotkey_a", [&](Zelmik& c) { c.RegisterHotkey(ID, FromAnsi(Name)); });
}

int ZELMIK_CALL zelmik_insert_main_menu_item_w(zelmik_connector* connector, int ID, const wchar_t* Name, HICON hIcon) {
  return Operation(connector, "zelmik_insert_main_menu_item_w",
                   [&](Zelmik& c) { c.InsertMainMenuItem(ID, Wide(Name), hIcon); });
}

// The icon handle goes through unchanged; the text is the one argument that differs between the
// two forms.
int ZELMIK_CALL zelmik_insert_main_menu_item_a(zelmik_connector* connector, int ID, const char* Name, HICON hIcon) {
  return Operation(connector, "zelmik_insert_main_menu_item_a",
                   [&](Zelmik& c) { c.InsertMainMenuItem(ID, FromAnsi(Name), hIcon); });
}

// A caller can pass a null buffer first to learn the length: an answer of 20 needs a buffer of 21
// characters. Each call asks the connector again, so the second result should be checked against
// the size as well.
int ZELMIK_CALL zelmik_language_file_w(zelmik_connector* connector, wchar_t* buffer, int size) {
  return TextOperation(connector, "zelmik_language_file_w", buffer, size, [&](Zelmik& c) { return c.LanguageFile(); });
}

int ZELMIK_CALL zelmik_language_file_a(zelmik_connector* connector, char* buffer, int size) {
  return TextOperation(connector, "zelmik_language_file_a", buffer, size, [&](Zelmik& c) { return c.LanguageFile(); });
}

// The bool becomes 1 or 0, so C callers see an int with just those two values.
int ZELMIK_CALL zelmik_portable(zelmik_connector* connector, int* Portable) {
  return ValueOperation(connector, "zelmik_portable", Portable, [&](Zelmik& c) { return c.Portable() ? 1 : 0; });
}

// ---- Diagnostics ----------------------------------------------------------------------------

int ZELMIK_CALL zelmik_set_diagnostics(zelmik_connector* connector, zelmik_diagnostics sink, void* context) {
  // This changes the C object and not the Zelmik behind it, so it does not go through Guarded.
  // SetSink just stores two pointers and cannot throw.
  if (!connector) {
    ReportNullHandle("zelmik_set_diagnostics");
    return ZELMIK_FAILED;
  }
  // The new sink takes effect with the next line, for the connector's own reports as well, since
  // Report reads it on each call.
  connector->SetSink(sink, context);
  return ZELMIK_OK;
}

// ---- Plumbing and state -------------------------------------------------------------------------

HWND ZELMIK_CALL zelmik_get_zelmik_window(const zelmik_connector* connector) {
  // A null window can also mean that the handle was null or that the call threw; the diagnostics
  // tell these apart.
  return Guarded(connector, "zelmik_get_zelmik_window", HWND{}, [](Zelmik& c) { return c.GetZelmikWindow(); });
}

// Result may be null, and the message is handled all the same. Handling it can run callbacks, and
// one of them may destroy the connector; after that just a local and the caller's variable are
// used.
int ZELMIK_CALL zelmik_handle_message(zelmik_connector* connector, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                      LRESULT* Result) {
  return ValueOperation(connector, "zelmik_handle_message", Result,
                        [&](Zelmik& c) { return c.HandleMessage(hWnd, uMsg, wParam, lParam); });
}

int ZELMIK_CALL zelmik_state(const zelmik_connector* connector) {
  // Idle is also the answer for a null handle or an exception, so it does not prove that a
  // connector exists.
  return Guarded(connector, "zelmik_state", ZELMIK_STATE_IDLE, [](Zelmik& c) {
    switch (c.State()) {
      case zelmik::ConnectionState::Idle: return ZELMIK_STATE_IDLE;
      case zelmik::ConnectionState::HostNotFound: return ZELMIK_STATE_HOST_NOT_FOUND;
      case zelmik::ConnectionState::Refused: return ZELMIK_STATE_REFUSED;
      case zelmik::ConnectionState::Connected: return ZELMIK_STATE_CONNECTED;
      case zelmik::ConnectionState::Leaving: return ZELMIK_STATE_LEAVING;
    }
    // Reached if State gives a value that has no case above. Without a default label, a compiler
    // that warns about missing cases can point out a newly added state.
    return ZELMIK_STATE_IDLE;
  });
}

HWND ZELMIK_CALL zelmik_hwnd(const zelmik_connector* connector) {
  return Guarded(connector, "zelmik_hwnd", HWND{}, [](Zelmik& c) { return c.hWnd(); });
}

HWND ZELMIK_CALL zelmik_host_wnd(const zelmik_connector* connector) {
  return Guarded(connector, "zelmik_host_wnd", HWND{}, [](Zelmik& c) { return c.HostWnd(); });
}

int ZELMIK_CALL zelmik_plugin_id(const zelmik_connector* connector) {
  return Guarded(connector, "zelmik_plugin_id", 0, [](Zelmik& c) { return static_cast<int>(c.PluginID()); });
}

int ZELMIK_CALL zelmik_is_connected(const zelmik_connector* connector) {
  return Guarded(connector, "zelmik_is_connected", 0, [](Zelmik& c) { return c.IsConnected() ? 1 : 0; });
}

int ZELMIK_CALL zelmik_has_reply_block(const zelmik_connector* connector) {
  return Guarded(connector, "zelmik_has_reply_block", 0, [](Zelmik& c) { return c.HasReplyBlock() ? 1 : 0; });
}

// 0 is returned for a failure of this function too, so by itself it does not prove that
// registration went well.
DWORD ZELMIK_CALL zelmik_registration_error(const zelmik_connector* connector) {
  return Guarded(connector, "zelmik_registration_error", DWORD{}, [](Zelmik& c) { return c.RegistrationError(); });
}

// ---- The message loop ----------------------------------------------------------------------------

int ZELMIK_CALL zelmik_run_message_loop(const zelmik_connector* connector, int hostEndedCode, HWND dialog) {
  // Set first, so that a loop stopped by an exception returns the same code as one that the host
  // ended.
  int result = hostEndedCode;
  try {
    // A null connector is no error here and is not reported: the loop runs without a host to
    // watch.
    if (!connector) return zelmik::RunMessageLoop(HWND{}, hostEndedCode, dialog);
    // The const of the handle can be cast away because zelmik_create makes the object with a plain
    // new, not as a const one.
    auto* self = const_cast<zelmik_connector*>(connector);
    // Loops can nest when a callback starts another one. With two running, loops is 2; a
    // zelmik_destroy then sets the flag, the inner loop brings the count to 1 and frees nothing,
    // and the outer one brings it to 0 and deletes.
    ++self->loops;
    try {
      result = zelmik::RunMessageLoop(*self->connector, hostEndedCode, dialog);
    } catch (...) {
      // It throws nothing; should it ever, the loop ends as if the host had.
    }
    // This has to run after a throw as well, which is why the loop has a try of its own: a missed
    // decrement would keep the count above 0, and a destroyed connector would not be freed.
    if (--self->loops == 0 && self->destroyed) delete self;
  } catch (...) {
    // Nor does freeing.
  }
  // result is a local because self may have been deleted just above.
  return result;
}

// There is no handle to name a sink, so an exception is stopped here without a report.
void ZELMIK_CALL zelmik_end_modal_loops(void) {
  try {
    zelmik::EndModalLoops();
  } catch (...) {
    // It throws nothing; should it ever, the modal loops stay open.
  }
}

}  // extern "C"
