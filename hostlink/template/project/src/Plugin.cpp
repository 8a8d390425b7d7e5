#include "Plugin.h"

#include "PluginInfo.h"
#include "zelmik/MessageLoop.h"

bool Plugin::Start() { return host_->Connect(L"" PLUGIN_NAME); }

// The host has loaded the plugin: register the options, then ask for their
// stored values, which arrive as IntegerOptionValue and StringOptionValue.
void Plugin::Load() {
  host_->RegisterIntegerOption(option::kEnabledId, option::kEnabledName);
  host_->RegisterStringOption(option::kNoteId, option::kNoteName);
  host_->LoadSettings();
}

// The host ends the plugin: leave it (the host hears it once this event has
// been answered), which ends the message loop, and close a menu or a move of
// the settings window that may be open now: its loop would keep the thread.
void Plugin::Shutdown() {
  host_->Leave();
  zelmik::EndModalLoops();
}

// The user asked for the settings: show the window and return at once.
void Plugin::Configure() { settings_.Show(options_); }

// A hotkey registered with RegisterHotkey(ID, ...) was pressed.
void Plugin::Hotkey(std::int32_t) {}

// A main-menu item inserted with InsertMainMenuItem(ID, ...) was chosen.
void Plugin::MenuCommand(std::int32_t) {}

// A stored integer option: after LoadSettings, or whenever the host changes it.
void Plugin::IntegerOptionValue(std::int32_t ID, std::int32_t Value) {
  if (ID != option::kEnabledId) return;
  options_.enabled = Value != 0;
  settings_.HostChanged(options_);
}

// A stored string option; Value is the connector's scratch copy: keep a copy.
void Plugin::StringOptionValue(std::int32_t ID, std::wstring& Value) {
  if (ID != option::kNoteId) return;
  options_.note = Value;
  settings_.HostChanged(options_);
}

// The host has switched to ToDesktop (desktops count from 1).
void Plugin::Switched(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}

// The host is about to switch to ToDesktop.
void Plugin::Switching(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}

// The host asks about a switch; ReturnValue (0 to begin with) is the answer.
void Plugin::SwitchRequest(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int32_t&) {}

// The host now has DesktopCount desktops: forget any desktop number above it.
void Plugin::DesktopCountChanged(std::int32_t) {}

// A power event: the host's two message values, unchanged.
void Plugin::PowerEvent(std::int32_t, std::int32_t) {}

void Plugin::Store(const OptionChanges& changes) {
  if (changes.enabled) {
    options_.enabled = *changes.enabled;
    host_->SetIntegerOption(option::kEnabledId, options_.enabled ? 1 : 0);
  }
  if (changes.note) {
    options_.note = *changes.note;
    host_->SetStringOption(option::kNoteId, options_.note);
  }
  host_->SaveSettings();
}
