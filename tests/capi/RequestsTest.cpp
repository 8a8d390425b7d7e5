// Every request of the C interface reaches the host as its C++ operation's
// does, both text forms alike, and the answers come back through the
// pointers given.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CConnected.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"

namespace capi_tests {
namespace {

namespace wire = zelmik::wire;
using testing_support::Request;

// Opaque handle values that the tests only pass along, so no real window is needed. Each has a
// pattern of its own that must come back out of the request: this one as the wParam 0x00012345 of
// set_switching_exception.
const HWND kSomeWindow = reinterpret_cast<HWND>(0x00012345);
// Shows up again as the number 0x00054321 inside the expected main menu records, for both text
// forms.
const HICON kSomeIcon = reinterpret_cast<HICON>(0x00054321);

// One call and the single request it must cause. For a plain message wParam and lParam are
// compared; for WM_COPYDATA only code and payload are, so the zeros that record rows give for
// wParam and lParam are fillers.
struct SentCase {
  const char* name;
  std::function<int(zelmik_connector*)> call;
  UINT message;  // WM_COPYDATA for a record
  // Kept at 32 bits so that a negative argument has one spelling whatever the pointer width: -2 is
  // 0xFFFFFFFE.
  std::uint32_t wParam;
  std::uint32_t lParam;
  std::uint32_t code = 0;  // a record's code and payload
  wire::Bytes payload = {};
};

// Widens char by char, which gives the right UTF-16 units for ASCII only; where char is signed, a
// byte above 0x7F would be sign-extended into a different unit.
std::u16string Units(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

// The rows assume the plugin number 5 that a default CConnected gets. switch_desktop(-2, 1) thus
// expects wParam 0x00050001, the number in the high word and the 1 in the low word, and lParam
// 0xFFFFFFFE. For disconnect_within only the 2 reaches the host, not the 5000. The _w and _a rows
// of one request expect the same record, so a difference in text conversion shows up; the
// wallpaper record takes UTF-16 units in both. A null text must give the same record as an empty
// one.
const SentCase kSentCases[] = {
    {"switch_desktop", [](zelmik_connector* c) { return zelmik_switch_desktop(c, -2, 1); }, zelmik::MSG_SWITCHDESKTOP,
     0x00050001u, 0xFFFFFFFEu},
    {"disconnect", [](zelmik_connector* c) { return zelmik_disconnect(c, 5); }, zelmik::MSG_DISCONNECT, 5u, 5u},
    {"disconnect_within", [](zelmik_connector* c) { return zelmik_disconnect_within(c, 5000, 2); },
     zelmik::MSG_DISCONNECT, 5u, 2u},
    {"leave", [](zelmik_connector* c) { return zelmik_leave(c); }, zelmik::MSG_DISCONNECT, 5u, 0u},
    {"set_switching_exception", [](zelmik_connector* c) { return zelmik_set_switching_exception(c, kSomeWindow, -1); },
     zelmik::MSG_SETSWITCHINGEXCEPTION, 0x00012345u, 0xFFFFFFFFu},
    {"load_settings", [](zelmik_connector* c) { return zelmik_load_settings(c); }, zelmik::MSG_LOADSETTINGS, 5u, 0u},
    {"save_settings", [](zelmik_connector* c) { return zelmik_save_settings(c); }, zelmik::MSG_SAVESETTINGS, 5u, 0u},
    {"set_integer_option", [](zelmik_connector* c) { return zelmik_set_integer_option(c, 1, -1); }, WM_COPYDATA, 0, 0,
     zelmik::CD_SETOPTION, wire::SetIntegerOptionRecord(1, -1)},
    {"register_integer_option_w", [](zelmik_connector* c) { return zelmik_register_integer_option_w(c, 1, L"Desk"); },
     WM_COPYDATA, 0, 0, zelmik::CD_REGISTEROPTION, wire::RegisterOptionRecord(zelmik::OPT_INTEGER, 1, "Desk")},
    {"register_integer_option_a", [](zelmik_connector* c) { return zelmik_register_integer_option_a(c, 1, "Desk"); },
     WM_COPYDATA, 0, 0, zelmik::CD_REGISTEROPTION, wire::RegisterOptionRecord(zelmik::OPT_INTEGER, 1, "Desk")},
    {"register_string_option_w", [](zelmik_connector* c) { return zelmik_register_string_option_w(c, -7, L"Path"); },
     WM_COPYDATA, 0, 0, zelmik::CD_REGISTEROPTION, wire::RegisterOptionRecord(zelmik::OPT_STRING, -7, "Path")},
    {"register_string_option_a", [](zelmik_connector* c) { return zelmik_register_string_option_a(c, -7, "Path"); },
     WM_COPYDATA, 0, 0, zelmik::CD_REGISTEROPTION, wire::RegisterOptionRecord(zelmik::OPT_STRING, -7, "Path")},
    {"set_string_option_w", [](zelmik_connector* c) { return zelmik_set_string_option_w(c, 2, L"v"); }, WM_COPYDATA, 0,
     0, zelmik::CD_SETOPTION, wire::SetStringOptionRecord(2, "v")},
    {"set_string_option_a", [](zelmik_connector* c) { return zelmik_set_string_option_a(c, 2, "v"); }, WM_COPYDATA, 0,
     0, zelmik::CD_SETOPTION, wire::SetStringOptionRecord(2, "v")},
    {"set_string_option_w, null text", [](zelmik_connector* c) { return zelmik_set_string_option_w(c, 2, nullptr); },
     WM_COPYDATA, 0, 0, zelmik::CD_SETOPTION, wire::SetStringOptionRecord(2, "")},
    {"register_hotkey_w", [](zelmik_connector* c) { return zelmik_register_hotkey_w(c, 3, L"Key"); }, WM_COPYDATA, 0, 0,
     zelmik::CD_REGISTERHOTKEY, wire::RegisterHotkeyRecord(3, "Key")},
    {"register_hotkey_a", [](zelmik_connector* c) { return zelmik_register_hotkey_a(c, 3, "Key"); }, WM_COPYDATA, 0, 0,
     zelmik::CD_REGISTERHOTKEY, wire::RegisterHotkeyRecord(3, "Key")},
    {"insert_main_menu_item_w",
     [](zelmik_connector* c) { return zelmik_insert_main_menu_item_w(c, 4, L"Item", kSomeIcon); }, WM_COPYDATA, 0, 0,
     zelmik::CD_INSERTMAINMENUITEM, wire::InsertMainMenuItemRecord(4, 0x00054321u, "Item")},
    {"insert_main_menu_item_a",
     [](zelmik_connector* c) { return zelmik_insert_main_menu_item_a(c, 4, "Item", kSomeIcon); }, WM_COPYDATA, 0, 0,
     zelmik::CD_INSERTMAINMENUITEM, wire::InsertMainMenuItemRecord(4, 0x00054321u, "Item")},
    {"set_desktop_wallpaper_w",
     [](zelmik_connector* c) { return zelmik_set_desktop_wallpaper_w(c, 2, L"C:\\w.bmp", 3, 1); }, WM_COPYDATA, 0, 0,
     zelmik::CD_SETDESKTOPWALLPAPER, wire::SetDesktopWallpaperRecord(2, Units("C:\\w.bmp"), 3, 1)},
    {"set_desktop_wallpaper_a",
     [](zelmik_connector* c) { return zelmik_set_desktop_wallpaper_a(c, 2, "C:\\w.bmp", 3, 1); }, WM_COPYDATA, 0, 0,
     zelmik::CD_SETDESKTOPWALLPAPER, wire::SetDesktopWallpaperRecord(2, Units("C:\\w.bmp"), 3, 1)},
};

// Builds a new connection for each row, because some rows disconnect and would silence the rows
// after them.
TEST(CRequests, EachSendsWhatItsOperationSends) {
  for (const SentCase& c : kSentCases) {
    SCOPED_TRACE(c.name);
    CConnected s;
    ASSERT_TRUE(s.connected);
    EXPECT_EQ(c.call(s.connector), ZELMIK_OK);
    const auto requests = s.host.Requests();
    // Must stop the test on a mismatch, since the lines below index the first element. Exactly one
    // also means that the call sent nothing extra.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message, c.message);
    // In a WM_COPYDATA message wParam is the sender's window and lParam a pointer, which differ
    // from run to run, so the record's content is compared instead.
    if (c.message == WM_COPYDATA) {
      EXPECT_EQ(requests[0].code, c.code);
      EXPECT_EQ(requests[0].payload, c.payload);
    } else {
      // The cast drops the upper half of a 64-bit parameter, where a sign-extended -1 would
      // otherwise not equal 0xFFFFFFFF.
      EXPECT_EQ(static_cast<std::uint32_t>(requests[0].wParam), c.wParam);
      EXPECT_EQ(static_cast<std::uint32_t>(requests[0].lParam), c.lParam);
    }
    EXPECT_EQ(s.recorder.diagnostics, Log{});
  }
}

// After a leave, and before any connect, nothing is sent and every call
// returns ZELMIK_OK, as the C++ operations return without a word.
TEST(CRequests, NothingIsSentWhileNotConnected) {
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "after zelmik_leave" : "never connected");
    // Exists in both passes, so the silence comes from the connector's state and not from the lack
    // of a host.
    testing_support::FakeHost host;
    Recorder recorder;
    zelmik_connector* connector = zelmik_create(nullptr, &recorder);
    if (left) {
      ASSERT_EQ(zelmik_connect_w(connector, L"CApi"), 1);
      ASSERT_EQ(zelmik_leave(connector), ZELMIK_OK);
    }
    // Drops what connecting and leaving sent in the first pass; the count of 0 below then covers
    // the table's calls and the getter alone.
    host.ClearRequests();
    for (const SentCase& c : kSentCases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.call(connector), ZELMIK_OK);
    }
    // 99 is a marker: the getter must overwrite it with 0 even though it reports ZELMIK_NO_VALUE.
    int type = 99;
    EXPECT_EQ(zelmik_get_switching_exception(connector, kSomeWindow, &type), ZELMIK_NO_VALUE);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(host.Requests().size(), 0u);
    EXPECT_EQ(zelmik_is_connected(connector), 0);
    zelmik_destroy(connector);
  }
}

// The host gives `answer` to `message`; the call must then return `status` and leave `value`
// behind the pointer.
struct AnswerCase {
  const char* name;
  UINT message;
  LRESULT answer;
  std::function<int(zelmik_connector*, int& value)> call;
  int status;
  int value;
};

// The rows probe how an answer is narrowed. Desktop numbers go through a short, so one is negative
// and one is 32767, its largest value. For portable only the answer 1 gives 1, and 2 gives 0. The
// switching exception passes through as it is, including -4.
const AnswerCase kAnswerCases[] = {
    {"current_desktop", zelmik::MSG_GETCURRENTDESKTOP, -3,
     [](zelmik_connector* c, int& v) {
       // The function takes a short*, so the lambda cannot hand it the int directly; it widens the
       // result afterwards, which keeps the sign of -3.
       short d = 99;
       const int status = zelmik_current_desktop(c, &d);
       v = d;
       return status;
     },
     ZELMIK_OK, -3},
    {"desktop_count", zelmik::MSG_GETDESKTOPCOUNT, 32767,
     [](zelmik_connector* c, int& v) {
       short n = 99;
       const int status = zelmik_desktop_count(c, &n);
       v = n;
       return status;
     },
     ZELMIK_OK, 32767},
    {"portable, 1", zelmik::MSG_GETPORTABLE, 1, [](zelmik_connector* c, int& v) { return zelmik_portable(c, &v); },
     ZELMIK_OK, 1},
    {"portable, 2", zelmik::MSG_GETPORTABLE, 2, [](zelmik_connector* c, int& v) { return zelmik_portable(c, &v); },
     ZELMIK_OK, 0},
    {"get_switching_exception, 0", zelmik::MSG_GETSWITCHINGEXCEPTION, 0,
     [](zelmik_connector* c, int& v) { return zelmik_get_switching_exception(c, kSomeWindow, &v); }, ZELMIK_OK, 0},
    {"get_switching_exception, -4", zelmik::MSG_GETSWITCHINGEXCEPTION, -4,
     [](zelmik_connector* c, int& v) { return zelmik_get_switching_exception(c, kSomeWindow, &v); }, ZELMIK_OK, -4},
};

TEST(CRequests, AnswersComeBackThroughThePointer) {
  CConnected s;
  ASSERT_TRUE(s.connected);
  for (const AnswerCase& c : kAnswerCases) {
    SCOPED_TRACE(c.name);
    // Any other message gets 0, so a getter that asked with the wrong message would miss its value
    // in the rows with a nonzero answer.
    s.host.SetAnswer([&](const Request& r) -> LRESULT { return r.message == c.message ? c.answer : 0; });
    int value = 99;
    EXPECT_EQ(c.call(s.connector, value), c.status);
    EXPECT_EQ(value, c.value);
  }
  // A null pointer is skipped.
  EXPECT_EQ(zelmik_portable(s.connector, nullptr), ZELMIK_OK);
  EXPECT_EQ(zelmik_current_desktop(s.connector, nullptr), ZELMIK_OK);
}

TEST(CRequests, StateOfAConnectedConnector) {
  // The argument is the number the host hands out, which zelmik_plugin_id must report.
  CConnected s(9);
  ASSERT_TRUE(s.connected);
  EXPECT_EQ(zelmik_plugin_id(s.connector), 9);
  EXPECT_EQ(zelmik_state(s.connector), ZELMIK_STATE_CONNECTED);
  EXPECT_EQ(zelmik_is_connected(s.connector), 1);
  EXPECT_EQ(zelmik_has_reply_block(s.connector), 1);
  EXPECT_EQ(zelmik_host_wnd(s.connector), s.host.Window());
  EXPECT_EQ(zelmik_get_zelmik_window(s.connector), s.host.Window());
  EXPECT_EQ(zelmik_registration_error(s.connector), 0u);
  EXPECT_NE(zelmik_hwnd(s.connector), nullptr);
  LRESULT result = 99;
  // Hands the notification over directly, with no window and no SendMessage. The return value is
  // the call's status; the message's own result arrives through the last pointer, replacing the
  // 99.
  EXPECT_EQ(zelmik_handle_message(s.connector, nullptr, zelmik::NTF_LOAD, 0, 0, &result), ZELMIK_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s.recorder.events, Log{"load"});
}

// A leave during an event is finished only after the event: the state reads LEAVING within the
// callback and IDLE once SendMessageA has returned. The host must hear of it exactly once.
TEST(CRequests, LeavingFromInsideAnEvent) {
  CConnected s;
  ASSERT_TRUE(s.connected);
  int inside = -1;
  // Captures locals by reference, which works because SendMessageA below does not return before
  // the callback has run.
  s.recorder.afterEvent = [&] {
    zelmik_leave(s.connector);
    inside = zelmik_state(s.connector);
  };
  EXPECT_EQ(SendMessageA(zelmik_hwnd(s.connector), zelmik::NTF_SHUTDOWN, 0, 0), 0);
  EXPECT_EQ(inside, ZELMIK_STATE_LEAVING);
  EXPECT_EQ(zelmik_state(s.connector), ZELMIK_STATE_IDLE);
  const auto requests = s.host.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].message, zelmik::MSG_DISCONNECT);
}

TEST(CRequests, RefusedAndNoHost) {
  {
    // The inner scope matters: it takes this fake host away before the second half, which needs a
    // session without one. A number of -1 is the host's refusal.
    CConnected refused(-1);
    EXPECT_FALSE(refused.connected);
    EXPECT_EQ(zelmik_state(refused.connector), ZELMIK_STATE_REFUSED);
    EXPECT_EQ(zelmik_plugin_id(refused.connector), -1);
    // Sent also after a refusal, as in C++.
    EXPECT_EQ(zelmik_set_desktop_wallpaper_a(refused.connector, 1, "w", 0, 0), ZELMIK_OK);
    EXPECT_EQ(refused.host.Requests().size(), 1u);
  }
  // With no host to find, connecting returns 0 and the number stays 0, which sets this case apart
  // from a refusal with its -1.
  zelmik_connector* alone = zelmik_create(nullptr, nullptr);
  EXPECT_EQ(zelmik_connect_w(alone, L"CApi"), 0);
  EXPECT_EQ(zelmik_state(alone), ZELMIK_STATE_HOST_NOT_FOUND);
  EXPECT_EQ(zelmik_host_wnd(alone), nullptr);
  EXPECT_EQ(zelmik_plugin_id(alone), 0);
  zelmik_destroy(alone);
}

}  // namespace
}  // namespace capi_tests
