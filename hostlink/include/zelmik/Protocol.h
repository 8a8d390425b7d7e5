// The numbers of the Zelmik host's plugin protocol. The host fixes them; a
// plugin only ever uses them by these names.
//
// Plugin to host:
//   MSG_*  plain requests: SendMessageA(host window, MSG_x, wParam, lParam),
//          answered with a 32-bit result.
//   CD_*   record codes: SendMessageA(host window, WM_COPYDATA, plugin window,
//          &COPYDATASTRUCT{code, cbData, lpData}). The payloads are built by
//          the functions of Wire.h.
// Host to plugin (sent to the connector's own window):
//   NTF_*  notifications, plain window messages.
//   CD_OPTIONVALUE  the one record the host sends: an option's stored value
//                   (built by HostWire.h, read by Wire.h).
//
// This header needs nothing but the C++ standard library, so that host-side
// tools and native test builds can use it as well.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmik {

// Plain requests, plugin to host.
inline constexpr std::uint32_t MSG_SWITCHDESKTOP = 1803;          // wParam MakeLong(Flags, PluginID), lParam desktop
inline constexpr std::uint32_t MSG_GETCURRENTDESKTOP = 2006;      // answer: current desktop number
inline constexpr std::uint32_t MSG_GETDESKTOPCOUNT = 2007;        // answer: number of desktops
inline constexpr std::uint32_t MSG_SETSWITCHINGEXCEPTION = 2008;  // wParam window, lParam exception type
inline constexpr std::uint32_t MSG_GETSWITCHINGEXCEPTION = 2009;  // wParam window; answer: its type
inline constexpr std::uint32_t MSG_LOADSETTINGS = 2014;  // wParam PluginID; host replies with CD_OPTIONVALUE records
inline constexpr std::uint32_t MSG_SAVESETTINGS = 2018;  // wParam PluginID
inline constexpr std::uint32_t MSG_DISCONNECT = 2019;    // wParam PluginID, lParam flags
inline constexpr std::uint32_t MSG_GETPORTABLE = 2025;   // answer 1: the host runs in portable mode

// Record codes (COPYDATASTRUCT::dwData), plugin to host.
inline constexpr std::uint32_t CD_CONNECT = 2002;              // name; answer: plugin number (> 0) or refusal
inline constexpr std::uint32_t CD_REGISTERHOTKEY = 2013;       // id, name
inline constexpr std::uint32_t CD_REGISTEROPTION = 2015;       // type, id, name
inline constexpr std::uint32_t CD_SETOPTION = 2016;            // type, id, value
inline constexpr std::uint32_t CD_SHAREDMEMORY = 2020;         // name of the reply block's file mapping
inline constexpr std::uint32_t CD_GETLANGUAGEFILE = 2021;      // capacity, 0; answer: text in the reply block
inline constexpr std::uint32_t CD_INSERTMAINMENUITEM = 2022;   // id, icon, name
inline constexpr std::uint32_t CD_GETDESKTOPNAME = 2023;       // desktop, capacity; answer: text in the reply block
inline constexpr std::uint32_t CD_SETDESKTOPWALLPAPER = 2046;  // desktop, force, style, UTF-16 path

// Record code, host to plugin: the stored value of one of the plugin's options.
inline constexpr std::uint32_t CD_OPTIONVALUE = 1907;

// Notifications, host to plugin.
inline constexpr std::uint32_t NTF_SWITCHING = 1902;            // lParam from | to << 16, wParam flags | trigger << 16
inline constexpr std::uint32_t NTF_SWITCHED = 1903;             // as NTF_SWITCHING
inline constexpr std::uint32_t NTF_SHUTDOWN = 1904;             // the host ends the plugin
inline constexpr std::uint32_t NTF_LOAD = 1905;                 // the host has loaded the plugin
inline constexpr std::uint32_t NTF_HOTKEY = 1906;               // wParam hotkey id
inline constexpr std::uint32_t NTF_CONFIGURE = 1908;            // show the settings dialog
inline constexpr std::uint32_t NTF_MENUCOMMAND = 1909;          // wParam menu item id
inline constexpr std::uint32_t NTF_SWITCHREQUEST = 1910;        // as NTF_SWITCHING; the answer goes back to the host
inline constexpr std::uint32_t NTF_DESKTOPCOUNTCHANGED = 1911;  // wParam new number of desktops
inline constexpr std::uint32_t NTF_POWEREVENT = 1912;           // wParam, lParam passed through

// Option type tags, the first byte of every option record.
inline constexpr std::uint8_t OPT_INTEGER = 1;
inline constexpr std::uint8_t OPT_STRING = 2;

// The reply block: a named file mapping of this many bytes through which the
// host returns text. Its name is the plugin name.
inline constexpr std::size_t REPLY_BLOCK_SIZE = 1024;

// The host's main-menu window, to which every request is sent. The class is
// tried in this order.
inline constexpr const char* HOST_WINDOW_TITLE = "Zelmik - Main Menu";
inline constexpr const char* HOST_WINDOW_CLASS = "ThunderRT6FormDC";
inline constexpr const char* HOST_WINDOW_CLASS_ALT = "ThunderFormDC";

}  // namespace zelmik
