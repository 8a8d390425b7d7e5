// What the C interface does where the C++ connector throws, with a null
// handle, from another thread and from inside its own events: a "failed"
// result and a line of diagnostics, never an exception or a crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CConnected.h"
#include "zelmik/HostWire.h"
#include "zelmik/Protocol.h"
#include "zelmik/internal/WholeFile.h"

namespace capi_tests {
namespace {

using testing_support::Request;

// ---- What the connector throws -----------------------------------------------

struct ThrowCase {
  const char* name;
  // What the fake host answers to the registration. 40000 is accepted there and fails only later,
  // in a call that needs it as a 16-bit number.
  LRESULT pluginNumber;
  LRESULT hostAnswer;  // to every request but the registration
  // Makes the failing call and returns its status; `out` receives what the function wrote to its
  // result, where it has one.
  std::function<int(CConnected&, long long& out)> call;
  // The complete line expected: the C function's name, " failed: " and the text of the exception.
  std::string diagnostics;
};

// The numbers lie outside the signed 16-bit range, -32768 to 32767, at both ends. Merely cut to 16
// bits, 70000 would become 4464 and -40000 would become 25536, both believable answers; the cases
// show that the call fails instead.
const ThrowCase kThrowCases[] = {
    {"connect_w with an empty name", 5, 0, [](CConnected& s, long long&) { return zelmik_connect_w(s.connector, L""); },
     "zelmik_connect_w failed: Connect: the plugin name is empty"},
    {"connect_a with a null name", 5, 0,
     [](CConnected& s, long long&) { return zelmik_connect_a(s.connector, nullptr); },
     "zelmik_connect_a failed: Connect: the plugin name is empty"},
    {"current_desktop beyond 16 bits", 5, 70000,
     [](CConnected& s, long long& out) {
       // 99 is neither the host's answer nor the 0 expected on failure, so a result left unwritten
       // is noticed.
       short d = 99;
       const int status = zelmik_current_desktop(s.connector, &d);
       out = d;
       return status;
     },
     "zelmik_current_desktop failed: value does not fit in 16 bits"},
    {"desktop_count beyond 16 bits", 5, -40000,
     [](CConnected& s, long long& out) {
       short n = 99;
       const int status = zelmik_desktop_count(s.connector, &n);
       out = n;
       return status;
     },
     "zelmik_desktop_count failed: value does not fit in 16 bits"},
    {"switch_desktop with a plugin number beyond 16 bits", 40000, 0,
     [](CConnected& s, long long&) { return zelmik_switch_desktop(s.connector, 1, 0); },
     "zelmik_switch_desktop failed: value does not fit in 16 bits"},
    {"handle_message, a switch with a half beyond 32767", 5, 0,
     [](CConnected& s, long long& out) {
       LRESULT result = 99;
       // The high half of 0x80000001 is 32768, one more than a short can hold; the low half is 1.
       const int status = zelmik_handle_message(s.connector, nullptr, zelmik::NTF_SWITCHED, 0, 0x80000001, &result);
       out = result;
       return status;
     },
     "zelmik_handle_message failed: value does not fit in 16 bits"},
    {"handle_message, a string option without its last byte", 5, 0,
     [](CConnected& s, long long& out) {
       const std::vector<std::uint8_t> record = {2, 1, 0, 0, 0};
       // lpData is not a pointer to const, hence the cast. The record stays alive until the call
       // below has returned.
       COPYDATASTRUCT data{zelmik::CD_OPTIONVALUE, static_cast<DWORD>(record.size()),
                           const_cast<std::uint8_t*>(record.data())};
       LRESULT result = 99;
       // Called directly and not through SendMessage, which would return only the message's
       // answer: here the status and the answer can be checked apart. For WM_COPYDATA, wParam is
       // the sending window.
       const int status = zelmik_handle_message(s.connector, nullptr, WM_COPYDATA,
                                                reinterpret_cast<WPARAM>(s.host.Window()),
                                                reinterpret_cast<LPARAM>(&data), &result);
       out = result;
       return status;
     },
     "zelmik_handle_message failed: string option record without its terminating byte"},
};

// Runs each row on a connector of its own that is already connected, then checks the status, the
// value written, the one line of diagnostics and that the connector can still be used.
TEST(CFailures, WhatTheConnectorThrowsBecomesFailed) {
  for (const ThrowCase& c : kThrowCases) {
    SCOPED_TRACE(c.name);
    CConnected s(c.pluginNumber);
    ASSERT_TRUE(s.connected);
    // Set after the fixture has connected. The registration keeps its own answer, because the
    // connect at the end of the case asks for it again; a hostAnswer of 0 there would not give it
    // the plugin number.
    s.host.SetAnswer([&](const Request& r) {
      return r.message == WM_COPYDATA && r.code == zelmik::CD_CONNECT ? c.pluginNumber : c.hostAnswer;
    });
    // Stays 0 in the rows whose function has no result to write; the check of `out` means
    // something only in the rows that start from 99.
    long long out = 0;
    EXPECT_EQ(c.call(s, out), ZELMIK_FAILED);
    EXPECT_EQ(out, 0) << "the value written on failure";
    EXPECT_EQ(s.recorder.diagnostics, Log{c.diagnostics});
    EXPECT_EQ(s.recorder.events, Log{}) << "no event";
    // The connector goes on: it still answers, and leaves as ever.
    zelmik_disconnect(s.connector, 0);
    // A second registration only after leaving: it shows that the failure has not left the
    // connector stuck in a half-finished state.
    EXPECT_EQ(zelmik_connect_w(s.connector, L"CApi"), 1);
  }
}

// ---- Every function, failing ----------------------------------------------------

// Every function that works on a connector, with the value that it gives
// when it fails (as a number: a status, a length, a handle).
struct FunctionCase {
  // The exact exported name. It is compared with the header, given to the test DLL to choose where
  // to throw, and expected at the start of the diagnostics line.
  const char* name;
  std::function<long long(zelmik_connector*)> call;
  // Rows that give no third value fail with ZELMIK_FAILED. The functions that return a length use
  // -1, which keeps a failure apart from an empty text of length 0.
  long long failed = ZELMIK_FAILED;
};

// Brings a window handle into the table's common result type; a null handle becomes 0.
long long Handle(HWND window) { return static_cast<long long>(reinterpret_cast<INT_PTR>(window)); }

// The result pointers are null and the buffers have size 0 because both tests that run this table
// expect the failed value, never a result.
const FunctionCase kFunctions[] = {
    {"zelmik_connect_w", [](zelmik_connector* c) { return zelmik_connect_w(c, L"CApi"); }, 0},
    {"zelmik_connect_a", [](zelmik_connector* c) { return zelmik_connect_a(c, "CApi"); }, 0},
    {"zelmik_disconnect", [](zelmik_connector* c) { return zelmik_disconnect(c, 0); }},
    {"zelmik_disconnect_within", [](zelmik_connector* c) { return zelmik_disconnect_within(c, 100, 0); }},
    {"zelmik_leave", [](zelmik_connector* c) { return zelmik_leave(c); }},
    {"zelmik_switch_desktop", [](zelmik_connector* c) { return zelmik_switch_desktop(c, 1, 0); }},
    {"zelmik_current_desktop", [](zelmik_connector* c) { return zelmik_current_desktop(c, nullptr); }},
    {"zelmik_desktop_count", [](zelmik_connector* c) { return zelmik_desktop_count(c, nullptr); }},
    {"zelmik_get_desktop_name_w", [](zelmik_connector* c) { return zelmik_get_desktop_name_w(c, 1, nullptr, 0); }, -1},
    {"zelmik_get_desktop_name_a", [](zelmik_connector* c) { return zelmik_get_desktop_name_a(c, 1, nullptr, 0); }, -1},
    {"zelmik_set_desktop_wallpaper_w",
     [](zelmik_connector* c) { return zelmik_set_desktop_wallpaper_w(c, 1, L"w", 0, 0); }},
    {"zelmik_set_desktop_wallpaper_a",
     [](zelmik_connector* c) { return zelmik_set_desktop_wallpaper_a(c, 1, "w", 0, 0); }},
    {"zelmik_set_switching_exception",
     [](zelmik_connector* c) { return zelmik_set_switching_exception(c, nullptr, 4); }},
    {"zelmik_get_switching_exception",
     [](zelmik_connector* c) { return zelmik_get_switching_exception(c, nullptr, nullptr); }},
    {"zelmik_register_integer_option_w",
     [](zelmik_connector* c) { return zelmik_register_integer_option_w(c, 1, L"o"); }},
    {"zelmik_register_integer_option_a",
     [](zelmik_connector* c) { return zelmik_register_integer_option_a(c, 1, "o"); }},
    {"zelmik_register_string_option_w",
     [](zelmik_connector* c) { return zelmik_register_string_option_w(c, 1, L"o"); }},
    {"zelmik_register_string_option_a", [](zelmik_connector* c) { return zelmik_register_string_option_a(c, 1, "o"); }},
    {"zelmik_set_integer_option", [](zelmik_connector* c) { return zelmik_set_integer_option(c, 1, 1); }},
    {"zelmik_set_string_option_w", [](zelmik_connector* c) { return zelmik_set_string_option_w(c, 1, L"v"); }},
    {"zelmik_set_string_option_a", [](zelmik_connector* c) { return zelmik_set_string_option_a(c, 1, "v"); }},
    {"zelmik_load_settings", [](zelmik_connector* c) { return zelmik_load_settings(c); }},
    {"zelmik_save_settings", [](zelmik_connector* c) { return zelmik_save_settings(c); }},
    {"zelmik_register_hotkey_w", [](zelmik_connector* c) { return zelmik_register_hotkey_w(c, 1, L"k"); }},
    {"zelmik_register_hotkey_a", [](zelmik_connector* c) { return zelmik_register_hotkey_a(c, 1, "k"); }},
    {"zelmik_insert_main_menu_item_w",
     [](zelmik_connector* c) { return zelmik_insert_main_menu_item_w(c, 1, L"i", nullptr); }},
    {"zelmik_insert_main_menu_item_a",
     [](zelmik_connector* c) { return zelmik_insert_main_menu_item_a(c, 1, "i", nullptr); }},
    {"zelmik_language_file_w", [](zelmik_connector* c) { return zelmik_language_file_w(c, nullptr, 0); }, -1},
    {"zelmik_language_file_a", [](zelmik_connector* c) { return zelmik_language_file_a(c, nullptr, 0); }, -1},
    {"zelmik_portable", [](zelmik_connector* c) { return zelmik_portable(c, nullptr); }},
    {"zelmik_get_zelmik_window", [](zelmik_connector* c) { return Handle(zelmik_get_zelmik_window(c)); }, 0},
    {"zelmik_handle_message",
     [](zelmik_connector* c) { return zelmik_handle_message(c, nullptr, zelmik::NTF_LOAD, 0, 0, nullptr); }},
    {"zelmik_state", [](zelmik_connector* c) { return zelmik_state(c); }, ZELMIK_STATE_IDLE},
    {"zelmik_hwnd", [](zelmik_connector* c) { return Handle(zelmik_hwnd(c)); }, 0},
    {"zelmik_host_wnd", [](zelmik_connector* c) { return Handle(zelmik_host_wnd(c)); }, 0},
    {"zelmik_plugin_id", [](zelmik_connector* c) { return zelmik_plugin_id(c); }, 0},
    {"zelmik_is_connected", [](zelmik_connector* c) { return zelmik_is_connected(c); }, 0},
    {"zelmik_has_reply_block", [](zelmik_connector* c) { return zelmik_has_reply_block(c); }, 0},
    {"zelmik_registration_error",
     [](zelmik_connector* c) { return static_cast<long long>(zelmik_registration_error(c)); }, 0},
};

// These stand outside the table: making, freeing, the diagnostics' own
// sink and the message loop's two functions have no connector to fail on.
const std::set<std::string> kOutsideTheTable = {"zelmik_create", "zelmik_destroy", "zelmik_set_diagnostics",
                                                "zelmik_run_message_loop", "zelmik_end_modal_loops"};

// Keeps the table complete: the names are read out of the header's text and compared with the rows
// plus the functions left out on purpose.
TEST(CFailures, TheTableHasEveryFunctionOfTheHeader) {
  std::string header;
  // An unreadable header ends the test here, with its path, rather than as a long list of missing
  // names.
  ASSERT_TRUE(zelmik::internal::ReadWholeFile(CAPI_HEADER, header)) << "cannot read " << CAPI_HEADER;
  std::set<std::string> declared;
  // Finds a declaration only when the calling convention and the name stand on one line with a
  // single space between them; a function declared with a line break there would be missed.
  for (std::size_t at = header.find("ZELMIK_CALL zelmik_"); at != std::string::npos;
       at = header.find("ZELMIK_CALL zelmik_", at + 1)) {
    const std::size_t begin = at + std::string("ZELMIK_CALL ").size();
    // The name runs up to the opening parenthesis: "ZELMIK_CALL zelmik_leave(" gives
    // "zelmik_leave".
    declared.insert(header.substr(begin, header.find('(', begin) - begin));
  }
  std::set<std::string> covered = kOutsideTheTable;
  for (const FunctionCase& f : kFunctions) covered.insert(f.name);
  // Equal sets, so it fails both ways: for a declared function without a row and for a row whose
  // function is no longer declared.
  EXPECT_EQ(covered, declared);
}

TEST(CFailures, ANullHandleFailsEveryFunction) {
  for (const FunctionCase& f : kFunctions) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.call(nullptr), f.failed);
  }
  // Returns nothing to check; coming back from the call is the test.
  zelmik_destroy(nullptr);
  EXPECT_EQ(zelmik_set_diagnostics(nullptr, &RecordDiagnostics, nullptr), ZELMIK_FAILED);
  // Posted before the loop starts: without a connector the loop has nothing else to end it, and
  // the test would hang.
  PostQuitMessage(6);
  EXPECT_EQ(zelmik_run_message_loop(nullptr, 0, nullptr), 6) << "only WM_QUIT ends it";
}

// Through the tests' own build of the DLL, whose functions throw on request
// (ZELMIK_C_THROW_IN): each one stops it, gives its failed value and says so.
TEST(Seam, EveryFunctionStopsWhatIsThrownInside) {
  for (const FunctionCase& f : kFunctions) {
    SCOPED_TRACE(f.name);
    // Connected before the variable is set. The fixture itself calls zelmik_connect_w, the first
    // row of the table, and would otherwise be stopped in its own set-up.
    CConnected s;
    ASSERT_TRUE(s.connected);
    ASSERT_TRUE(SetEnvironmentVariableA("ZELMIK_C_THROW_IN", f.name));
    const long long result = f.call(s.connector);
    // Cleared before the checks, so that neither the fixture's zelmik_destroy nor the next case's
    // set-up runs with a throw still requested.
    SetEnvironmentVariableA("ZELMIK_C_THROW_IN", nullptr);
    EXPECT_EQ(result, f.failed);
    EXPECT_EQ(s.recorder.diagnostics, Log{std::string(f.name) + " failed: std::bad_alloc"});
  }
}

// ---- Threads, and freeing from inside an event -------------------------------------

TEST(CFailures, ACallFromAnotherThreadDoesNothingAndSaysSo) {
  CConnected s;
  ASSERT_TRUE(s.connected);
  int status = -1;
  // Joined at once: the other thread is done before `status` and the host's requests are read, so
  // nothing here runs in parallel.
  std::thread([&] { status = zelmik_load_settings(s.connector); }).join();
  // The status is ZELMIK_OK although nothing was sent: a caller on the wrong thread learns of it
  // only from the diagnostics.
  EXPECT_EQ(status, ZELMIK_OK);
  EXPECT_EQ(s.host.Requests().size(), 0u);
  EXPECT_EQ(s.recorder.diagnostics, Log{"LoadSettings called from another thread; nothing was sent"});

  // Freed from another thread, it stays, and its own thread frees it.
  s.recorder.diagnostics.clear();
  // The fixture keeps its pointer, as the call frees nothing; its destructor then frees the
  // connector on the thread that made it.
  std::thread([&] { zelmik_destroy(s.connector); }).join();
  EXPECT_EQ(s.recorder.diagnostics,
            Log{"the connector was destroyed from another thread; it was left in place, not freed"});
  EXPECT_EQ(zelmik_is_connected(s.connector), 1);
  EXPECT_EQ(zelmik_load_settings(s.connector), ZELMIK_OK);
  // The same call from the connector's own thread does reach the host, so the 0 requests above
  // came from the thread and not from the call.
  EXPECT_EQ(s.host.Requests().size(), 1u);
}

// What the host must have heard once a connector under `pluginNumber` was freed.
void ExpectOneDisconnect(const testing_support::FakeHost& host, LRESULT pluginNumber) {
  const auto requests = host.Requests();
  // Ends this function before requests[0] is read from an empty list; the calling test goes on.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].message, zelmik::MSG_DISCONNECT);
  EXPECT_EQ(requests[0].wParam, static_cast<WPARAM>(pluginNumber));
}

TEST(CFailures, DestroyedFromItsOwnShutdownEvent) {
  CConnected s(3);
  ASSERT_TRUE(s.connected);
  // Read beforehand: once the event has run, s.connector is null and the window can no longer be
  // asked for.
  const HWND window = zelmik_hwnd(s.connector);
  s.DestroyInTheNextEvent();
  // The connector is freed while its own window procedure is still handling this message; the
  // message must still be answered with 0.
  EXPECT_EQ(SendMessageA(window, zelmik::NTF_SHUTDOWN, 0, 0), 0);
  EXPECT_EQ(s.recorder.events, Log{"shutdown"});
  ExpectOneDisconnect(s.host, 3);
  EXPECT_FALSE(IsWindow(window)) << "the connector's window went with it";
}

// The connect with an empty name is simply a call that is sure to fail and to report. The failure
// that happens without a sink is not delivered later: the final log holds one line, not two.
TEST(CFailures, DiagnosticsGoWhereTheySay) {
  CConnected s;
  ASSERT_TRUE(s.connected);
  EXPECT_EQ(zelmik_set_diagnostics(s.connector, nullptr, nullptr), ZELMIK_OK);
  EXPECT_EQ(zelmik_connect_w(s.connector, L""), 0);
  EXPECT_EQ(s.recorder.diagnostics, Log{}) << "a null sink reports nothing";
  EXPECT_EQ(zelmik_set_diagnostics(s.connector, &RecordDiagnostics, &s.recorder), ZELMIK_OK);
  EXPECT_EQ(zelmik_connect_w(s.connector, L""), 0);
  EXPECT_EQ(s.recorder.diagnostics, Log{"zelmik_connect_w failed: Connect: the plugin name is empty"});
}

// ---- The message loop and the version ---------------------------------------------

TEST(CMessageLoop, EndsOnWmQuitWithItsCode) {
  CConnected s;
  ASSERT_TRUE(s.connected);
  // Windows hands out WM_QUIT only after the messages already posted, so the configure event is
  // dispatched before the loop ends with 7.
  PostMessageA(zelmik_hwnd(s.connector), zelmik::NTF_CONFIGURE, 0, 0);
  PostQuitMessage(7);
  EXPECT_EQ(zelmik_run_message_loop(s.connector, 3, nullptr), 7);
  EXPECT_EQ(s.recorder.events, Log{"configure"}) << "the message before WM_QUIT was dispatched";
}

// The plugin leaves from its shutdown callback, as the example does, and
// the loop ends with 0: no WM_QUIT is needed.
TEST(CMessageLoop, EndsOnceThePluginHasLeft) {
  CConnected s;
  ASSERT_TRUE(s.connected);
  // The callback leaves the host from inside the event. The loop has to notice this by itself: no
  // WM_QUIT is posted in this test.
  s.recorder.afterEvent = [&] {
    zelmik_leave(s.connector);
    zelmik_end_modal_loops();
  };
  PostMessageA(zelmik_hwnd(s.connector), zelmik::NTF_SHUTDOWN, 0, 0);
  EXPECT_EQ(zelmik_run_message_loop(s.connector, 3, nullptr), 0);
  EXPECT_EQ(s.recorder.events, Log{"shutdown"});
  EXPECT_EQ(zelmik_state(s.connector), ZELMIK_STATE_IDLE);
  // Not connected on entry: at once.
  EXPECT_EQ(zelmik_run_message_loop(s.connector, 3, nullptr), 0);
}

// Freed from a callback while the loop runs on it: the loop, which reads the
// connector after every message, ends first, and frees it.
TEST(CMessageLoop, DestroyedWhileItRuns) {
  CConnected s(4);
  ASSERT_TRUE(s.connected);
  const HWND window = zelmik_hwnd(s.connector);
  // A copy of the pointer, since the event sets s.connector to null while the loop still works
  // with the connector.
  zelmik_connector* const connector = s.connector;
  s.DestroyInTheNextEvent();
  PostMessageA(window, zelmik::NTF_SHUTDOWN, 0, 0);
  // Already waiting in the queue when the shutdown event frees the connector; its callback must
  // not run any more.
  PostMessageA(window, zelmik::NTF_LOAD, 0, 0);
  EXPECT_EQ(zelmik_run_message_loop(connector, 3, nullptr), 0);
  EXPECT_EQ(s.recorder.events, Log{"shutdown"}) << "no event after zelmik_destroy";
  EXPECT_FALSE(IsWindow(window)) << "freed when the loop returned";
  ExpectOneDisconnect(s.host, 4);
}

TEST(CVersion, TheDllsVersionIsTheKits) {
  // Finds only a module that is already loaded in this process, so the version read is that of the
  // DLL under test and not of some other copy on the disk.
  const HMODULE dll = GetModuleHandleA("zelmik.dll");
  ASSERT_NE(dll, nullptr);
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(dll, path, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u) << "zelmik.dll has no version resource";
  // The pointers that VerQueryValueW gives below point into this buffer, so it has to stay alive
  // and unchanged until the last comparison.
  std::vector<std::uint8_t> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  char numbers[64];
  // Each 32-bit half holds two numbers, the first in its high word: 0x00010002 reads as 1.2. The
  // braces widen each WORD to the unsigned that %u takes.
  std::snprintf(numbers, sizeof numbers, "%u.%u.%u.%u", unsigned{HIWORD(fixed->dwFileVersionMS)},
                unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
                unsigned{LOWORD(fixed->dwFileVersionLS)});
  EXPECT_EQ(std::string(numbers), CAPI_VERSION_QUAD);
  wchar_t* text = nullptr;
  // The string is looked up under exactly this language and code page key. A resource that stores
  // its strings under another one fails here, before `text` is read.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_EQ(std::wstring(text), std::wstring(CAPI_VERSION_W));
}

}  // namespace
}  // namespace capi_tests
