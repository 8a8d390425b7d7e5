// An owner for a connector in tests: writes every event it receives into a
// log of readable lines ("Switching 2 4 3 1"), so that a test compares the
// whole sequence at once, and lets a test hook in what a handler should do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "zelmik/Zelmik.h"
#include "zelmik/ZelmikEvents.h"

namespace hostlink_tests {

// UTF-16 text as printable ASCII: every unit outside 0x20..0x7E as \uXXXX,
// so that a stray NUL or a wrong conversion shows in a failure message.
inline std::string Escape(const std::wstring& text) {
  std::string out;
  for (wchar_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F && unit != L'\\') {
      out.push_back(static_cast<char>(unit));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(unit));
      out += hex;
    }
  }
  return out;
}

class RecordingEvents : public zelmik::ZelmikEvents {
 public:
  std::vector<std::string> log;
  // Runs after each event has been logged, with the event's name.
  std::function<void(const std::string& event)> onEvent;
  // What SwitchRequest leaves in ReturnValue; untouched when not set.
  std::function<void(std::int32_t& ReturnValue)> onSwitchRequest;
  // Assigned to the string option's Value by the handler (to show that the
  // connector ignores it).
  std::wstring overwriteStringValue;

  void Load() override { Log("Load"); }
  void Shutdown() override { Log("Shutdown"); }
  void Configure() override { Log("Configure"); }
  void Hotkey(std::int32_t ID) override { Log("Hotkey " + std::to_string(ID)); }
  void MenuCommand(std::int32_t ID) override { Log("MenuCommand " + std::to_string(ID)); }
  void IntegerOptionValue(std::int32_t ID, std::int32_t Value) override {
    Log("IntegerOptionValue " + std::to_string(ID) + " " + std::to_string(Value));
  }
  void StringOptionValue(std::int32_t ID, std::wstring& Value) override {
    Log("StringOptionValue " + std::to_string(ID) + " \"" + Escape(Value) + "\"");
    if (!overwriteStringValue.empty()) Value = overwriteStringValue;
  }
  void Switched(std::int16_t From, std::int16_t To, std::int16_t Flags, std::int16_t Trigger) override {
    Log("Switched " + Four(From, To, Flags, Trigger));
  }
  void Switching(std::int16_t From, std::int16_t To, std::int16_t Flags, std::int16_t Trigger) override {
    Log("Switching " + Four(From, To, Flags, Trigger));
  }
  void SwitchRequest(std::int16_t From, std::int16_t To, std::int16_t Flags, std::int16_t Trigger,
                     std::int32_t& ReturnValue) override {
    Log("SwitchRequest " + Four(From, To, Flags, Trigger) + " " + std::to_string(ReturnValue));
    if (onSwitchRequest) onSwitchRequest(ReturnValue);
  }
  void DesktopCountChanged(std::int32_t DesktopCount) override {
    Log("DesktopCountChanged " + std::to_string(DesktopCount));
  }
  void PowerEvent(std::int32_t wParam, std::int32_t lParam) override {
    Log("PowerEvent " + std::to_string(wParam) + " " + std::to_string(lParam));
  }

 private:
  static std::string Four(int a, int b, int c, int d) {
    return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d);
  }
  void Log(const std::string& line) {
    log.push_back(line);
    if (onEvent) onEvent(line.substr(0, line.find(' ')));
  }
};

}  // namespace hostlink_tests
