// The twelve events through the C interface: each reaches its callback with
// its arguments, a null pointer is an event not handled, and a connector
// made without events answers every message.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "CConnected.h"
#include "zelmik/HostWire.h"
#include "zelmik/Protocol.h"

namespace capi_tests {

namespace {

// The context handed to zelmik_create and to zelmik_set_diagnostics must point to a Recorder: the
// cast checks nothing.
Recorder& Of(void* context) { return *static_cast<Recorder*>(context); }

// Formats one line and appends it to the log of events. vsnprintf never writes beyond the 160
// bytes and cuts a longer line short, so a longer expected text could not match.
void Record(void* context, const char* format, ...) {
  char line[160];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  Recorder& recorder = Of(context);
  recorder.events.push_back(line);
  // Last on purpose: the hook may free the connector. The line is in the log by then, and the
  // Recorder belongs to the test, not to the connector, so it is still there afterwards.
  if (recorder.afterEvent) recorder.afterEvent();
}

void ZELMIK_CALL Load(void* c) { Record(c, "load"); }
void ZELMIK_CALL Shutdown(void* c) { Record(c, "shutdown"); }
void ZELMIK_CALL Configure(void* c) { Record(c, "configure"); }
void ZELMIK_CALL Hotkey(void* c, int ID) { Record(c, "hotkey %d", ID); }
void ZELMIK_CALL MenuCommand(void* c, int ID) { Record(c, "menu_command %d", ID); }
void ZELMIK_CALL IntegerOptionValue(void* c, int ID, int Value) { Record(c, "integer_option_value %d %d", ID, Value); }
// Logs both forms of the value, so that one comparison covers the wide and the ANSI text. The
// quotes keep an empty value visible in the log.
void ZELMIK_CALL StringOptionValue(void* c, int ID, const wchar_t* Value, const char* AnsiValue) {
  std::string wide;
  // A unit from 0x80 up becomes '?', which keeps the log plain ASCII; a surrogate pair gives two
  // of them.
  for (const wchar_t* unit = Value; *unit; ++unit) wide += *unit < 0x80 ? static_cast<char>(*unit) : '?';
  Record(c, "string_option_value %d \"%s\" \"%s\"", ID, wide.c_str(), AnsiValue);
}
// The shorts are promoted to int on their way through the variable arguments, which is why %d is
// right for them.
void ZELMIK_CALL Switched(void* c, short From, short To, short Flags, short Trigger) {
  Record(c, "switched %d %d %d %d", From, To, Flags, Trigger);
}
void ZELMIK_CALL Switching(void* c, short From, short To, short Flags, short Trigger) {
  Record(c, "switching %d %d %d %d", From, To, Flags, Trigger);
}
// The only callback with a result. The answer is read after Record has returned, so a hook run by
// this very event can still change it.
int ZELMIK_CALL SwitchRequest(void* c, short From, short To, short Flags, short Trigger) {
  Record(c, "switch_request %d %d %d %d", From, To, Flags, Trigger);
  return Of(c).switchAnswer;
}
void ZELMIK_CALL DesktopCountChanged(void* c, int Count) { Record(c, "desktop_count_changed %d", Count); }
void ZELMIK_CALL PowerEvent(void* c, int w, int l) { Record(c, "power_event %d %d", w, l); }

// One message of the host for each event, in the order of zelmik_events.
struct EventCase {
  // Spelled as in kEventNames: the null callback test finds the handled case by comparing the two
  // texts.
  const char* event;
  // The host's window is needed only by the two option events, which go as records with a sender.
  std::function<LRESULT(HWND plugin, HWND host)> send;
  std::string logged;
  // What the message returns when its callback is set; without one the tests expect 0 instead.
  LRESULT answer = 0;
};

// SendMessage returns only after the window procedure has run, so the log can be checked at once.
// The unsigned parameters let the table give bit patterns as they are: 0xFFFFFFFB arrives as -5.
LRESULT Notify(HWND plugin, UINT message, std::uint32_t w, std::uint32_t l) {
  return SendMessageA(plugin, message, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
}

LRESULT OptionValue(HWND plugin, HWND host, const zelmik::wire::Bytes& record) {
  return testing_support::SendRecord(plugin, host, zelmik::CD_OPTIONVALUE, record);
}

// The switch events pack four 16-bit numbers. For switched, l = 0x00040002 gives From 2 (low half)
// and To 4 (high half), and w = 0x00010003 gives Flags 3 and Trigger 1. The hotkey's 70000 would
// show an ID cut to 16 bits, and the 7 and 9 sent with load must not appear in its line.
const EventCase kEventCases[] = {
    {"load", [](HWND p, HWND) { return Notify(p, zelmik::NTF_LOAD, 7, 9); }, "load"},
    {"shutdown", [](HWND p, HWND) { return Notify(p, zelmik::NTF_SHUTDOWN, 0, 0); }, "shutdown"},
    {"configure", [](HWND p, HWND) { return Notify(p, zelmik::NTF_CONFIGURE, 0, 0); }, "configure"},
    {"hotkey", [](HWND p, HWND) { return Notify(p, zelmik::NTF_HOTKEY, 70000, 0); }, "hotkey 70000"},
    {"menu_command", [](HWND p, HWND) { return Notify(p, zelmik::NTF_MENUCOMMAND, 0xFFFFFFFB, 0); }, "menu_command -5"},
    {"integer_option_value",
     [](HWND p, HWND h) { return OptionValue(p, h, zelmik::wire::IntegerOptionValueRecord(1, -1)); },
     "integer_option_value 1 -1"},
    {"string_option_value",
     [](HWND p, HWND h) { return OptionValue(p, h, zelmik::wire::StringOptionValueRecord(2, "abc")); },
     "string_option_value 2 \"abc\" \"abc\""},
    {"switched", [](HWND p, HWND) { return Notify(p, zelmik::NTF_SWITCHED, 0x00010003, 0x00040002); },
     "switched 2 4 3 1"},
    {"switching", [](HWND p, HWND) { return Notify(p, zelmik::NTF_SWITCHING, 0x7FFF0000, 0x00057FFF); },
     "switching 32767 5 0 32767"},
    {"switch_request", [](HWND p, HWND) { return Notify(p, zelmik::NTF_SWITCHREQUEST, 0, 0x00030001); },
     "switch_request 1 3 0 0", -7},
    {"desktop_count_changed", [](HWND p, HWND) { return Notify(p, zelmik::NTF_DESKTOPCOUNTCHANGED, 6, 0); },
     "desktop_count_changed 6"},
    {"power_event", [](HWND p, HWND) { return Notify(p, zelmik::NTF_POWEREVENT, 0xFFFFFFFF, 0x80000000); },
     "power_event -1 -2147483648"},
};

}  // namespace

// The position counts: OnlyEvent(9) keeps switch_request because that name has index 9 here. Two
// names swapped would make the null callback test expect the wrong event.
const char* const kEventNames[12] = {"load",
                                     "shutdown",
                                     "configure",
                                     "hotkey",
                                     "menu_command",
                                     "integer_option_value",
                                     "string_option_value",
                                     "switched",
                                     "switching",
                                     "switch_request",
                                     "desktop_count_changed",
                                     "power_event"};

// The braces clear the structure first, so a member without an assignment here would be null, an
// event not handled.
zelmik_events AllEvents() {
  zelmik_events events{};
  events.load = Load;
  events.shutdown = Shutdown;
  events.configure = Configure;
  events.hotkey = Hotkey;
  events.menu_command = MenuCommand;
  events.integer_option_value = IntegerOptionValue;
  events.string_option_value = StringOptionValue;
  events.switched = Switched;
  events.switching = Switching;
  events.switch_request = SwitchRequest;
  events.desktop_count_changed = DesktopCountChanged;
  events.power_event = PowerEvent;
  return events;
}

zelmik_events OnlyEvent(int index) {
  // The structure is twelve function pointers in a row, as the header
  // declares them: the one at `index` is kept, the others cleared.
  zelmik_events events = AllEvents();
  // Guards the two copies below: a member added to the structure stops the build here instead of
  // writing past the array.
  static_assert(sizeof events == 12 * sizeof events.load);
  // A neutral function pointer type, used only to hold the values; nothing is called through it.
  void (*pointers[12])();
  std::memcpy(pointers, &events, sizeof events);
  for (int i = 0; i < 12; ++i) {
    if (i != index) pointers[i] = nullptr;
  }
  std::memcpy(&events, pointers, sizeof events);
  return events;
}

// The text is copied into the log, so `line` need not stay valid after the return.
void ZELMIK_CALL RecordDiagnostics(void* context, const char* line) { Of(context).diagnostics.push_back(line); }

namespace {

// One connector takes the whole table. The callbacks only log, so it stays connected after the
// shutdown message and the later cases still reach it.
TEST(CEvents, EachReachesItsCallbackWithItsArguments) {
  CConnected s;
  ASSERT_TRUE(s.connected);
  s.recorder.switchAnswer = -7;
  for (const EventCase& c : kEventCases) {
    SCOPED_TRACE(c.event);
    s.recorder.events.clear();
    EXPECT_EQ(c.send(zelmik_hwnd(s.connector), s.host.Window()), c.answer);
    EXPECT_EQ(s.recorder.events, Log{c.logged});
  }
  // Checked once after the loop, as the diagnostics are not cleared between cases: a line from
  // whichever case would show here.
  EXPECT_EQ(s.recorder.diagnostics, Log{});
}

// A callback left null is an event not handled: every message is answered
// (0 for a switch request), and only the one callback set ever runs.
TEST(CEvents, ANullCallbackIsAnEventNotHandled) {
  // Twelve connectors with twelve messages each: a callback stored in the wrong place shows up as
  // a line under another event.
  for (int only = 0; only < 12; ++only) {
    SCOPED_TRACE(std::string("only ") + kEventNames[only]);
    CConnected s(5, OnlyEvent(only));
    ASSERT_TRUE(s.connected);
    // Set in the passes without a switch_request callback too, so that the 0 expected there cannot
    // be the recorder's own answer.
    s.recorder.switchAnswer = -7;
    for (const EventCase& c : kEventCases) {
      SCOPED_TRACE(c.event);
      s.recorder.events.clear();
      const bool handled = std::string(c.event) == kEventNames[only];
      EXPECT_EQ(c.send(zelmik_hwnd(s.connector), s.host.Window()), handled ? c.answer : 0);
      EXPECT_EQ(s.recorder.events, handled ? Log{c.logged} : Log{});
    }
  }
}

// Covers both ways to handle nothing: no structure at all, and a structure whose pointers are
// null. Both must connect and answer 0, the switch request included.
TEST(CEvents, NoEventsAtAll) {
  testing_support::FakeHost host;
  for (const bool nullPointer : {true, false}) {
    SCOPED_TRACE(nullPointer ? "events null" : "every event null");
    const zelmik_events none{};
    Recorder recorder;
    zelmik_connector* connector = zelmik_create(nullPointer ? nullptr : &none, &recorder);
    ASSERT_NE(connector, nullptr);
    ASSERT_EQ(zelmik_connect_a(connector, "CApi"), 1);
    for (const EventCase& c : kEventCases) {
      SCOPED_TRACE(c.event);
      EXPECT_EQ(c.send(zelmik_hwnd(connector), host.Window()), 0);
    }
    EXPECT_EQ(recorder.events, Log{});
    // Freed before the next pass, which connects a new connector to the same fake host.
    zelmik_destroy(connector);
  }
}

}  // namespace
}  // namespace capi_tests
