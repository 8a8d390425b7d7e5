// The twelve events that a Zelmik connector raises to its owner.
//
// Derive from ZelmikEvents, override the events you want (each does nothing
// by default) and pass the object to Zelmik::Create. Every event is raised
// synchronously on the connector's thread, from inside the connector's
// handling of the host's message: the host gets its answer only when your
// handler has returned, so keep handlers short. An event can also arrive
// nested inside one of your own requests, while it waits for the host (the
// option values that answer LoadSettings do).
//
// A handler may call any operation of the connector, Connect, Disconnect and
// Leave included (see Zelmik.h, "Lifetime"); after Leave it receives no
// further event. Do not let an exception leave a handler: the window
// procedure that delivered the message stops it and answers the host 0, and
// all you get is one line of diagnostics (Zelmik.h, "Diagnostics").
//
// The 16-bit arguments of the switch events always lie in 0..32767: a
// notification whose halves do not fit raises nothing. The other integers
// are the host's 32-bit values, sign included.
#pragma once

#include <cstdint>
#include <string>

namespace zelmik {

class ZelmikEvents {
 public:
  virtual ~ZelmikEvents() = default;

  // 1. NTF_LOAD: the host has loaded the plugin. Register options and ask for
  //    settings here.
  virtual void Load() {}
  // 2. NTF_SHUTDOWN: the host ends the plugin.
  virtual void Shutdown() {}
  // 3. NTF_CONFIGURE: the host asks the plugin to show its settings.
  virtual void Configure() {}
  // 4. NTF_HOTKEY: the hotkey registered under ID with RegisterHotkey.
  virtual void Hotkey(std::int32_t /*ID*/) {}
  // 5. NTF_MENUCOMMAND: the main-menu item inserted under ID.
  virtual void MenuCommand(std::int32_t /*ID*/) {}
  // 6. The stored value of the integer option ID (after LoadSettings, or
  //    whenever the host sends it).
  virtual void IntegerOptionValue(std::int32_t /*ID*/, std::int32_t /*Value*/) {}
  // 7. The stored value of the string option ID, converted from the ANSI
  //    code page: exactly the host's text, without its terminating byte.
  //    Value is the connector's scratch copy: whatever the handler assigns to
  //    it is discarded.
  virtual void StringOptionValue(std::int32_t /*ID*/, std::wstring& /*Value*/) {}
  // 8. NTF_SWITCHED: the host has switched from FromDesktop to ToDesktop.
  virtual void Switched(std::int16_t /*FromDesktop*/, std::int16_t /*ToDesktop*/, std::int16_t /*Flags*/,
                        std::int16_t /*Trigger*/) {}
  // 9. NTF_SWITCHING: the host is switching from FromDesktop to ToDesktop.
  virtual void Switching(std::int16_t /*FromDesktop*/, std::int16_t /*ToDesktop*/, std::int16_t /*Flags*/,
                         std::int16_t /*Trigger*/) {}
  // 10. NTF_SWITCHREQUEST: the host asks about a switch. ReturnValue starts
  //     at 0; what the handler leaves in it is the answer to the host.
  virtual void SwitchRequest(std::int16_t /*FromDesktop*/, std::int16_t /*ToDesktop*/, std::int16_t /*Flags*/,
                             std::int16_t /*Trigger*/, std::int32_t& /*ReturnValue*/) {}
  // 11. NTF_DESKTOPCOUNTCHANGED: the host now has DesktopCount desktops.
  virtual void DesktopCountChanged(std::int32_t /*DesktopCount*/) {}
  // 12. NTF_POWEREVENT: the host's two message values, unchanged.
  virtual void PowerEvent(std::int32_t /*wParam*/, std::int32_t /*lParam*/) {}
};

}  // namespace zelmik
