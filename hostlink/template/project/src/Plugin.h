// The plugin: it owns the connector, receives the host's events and keeps the
// options that the host stores for it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "Options.h"
#include "SettingsWindow.h"
#include "zelmik/Zelmik.h"

class Plugin : public zelmik::ZelmikEvents {
 public:
  // Registers with the host; false when no host runs, or it refused.
  bool Start();
  const zelmik::Zelmik& Connector() const { return *host_; }
  HWND SettingsHandle() const { return settings_.Handle(); }

 private:
  // ---- The host's events (see zelmik/ZelmikEvents.h) ----
  void Load() override;
  void Shutdown() override;
  void Configure() override;
  void Hotkey(std::int32_t ID) override;
  void MenuCommand(std::int32_t ID) override;
  void IntegerOptionValue(std::int32_t ID, std::int32_t Value) override;
  void StringOptionValue(std::int32_t ID, std::wstring& Value) override;
  void Switched(std::int16_t FromDesktop, std::int16_t ToDesktop, std::int16_t Flags, std::int16_t Trigger) override;
  void Switching(std::int16_t FromDesktop, std::int16_t ToDesktop, std::int16_t Flags, std::int16_t Trigger) override;
  void SwitchRequest(std::int16_t FromDesktop, std::int16_t ToDesktop, std::int16_t Flags, std::int16_t Trigger,
                     std::int32_t& ReturnValue) override;
  void DesktopCountChanged(std::int32_t DesktopCount) override;
  void PowerEvent(std::int32_t wParam, std::int32_t lParam) override;

  // The settings window's OK: what the user changed goes to the host.
  void Store(const OptionChanges& changes);

  zelmik::Zelmik::Ptr host_ = zelmik::Zelmik::Create(this);
  Options options_;
  SettingsWindow settings_{[this](const OptionChanges& changes) { Store(changes); }};
};
