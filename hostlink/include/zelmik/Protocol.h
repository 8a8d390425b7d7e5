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
// tools and native test builds can use it as well. Its table needs only the
// preprocessor: a C program may include the header for the table alone.
#pragma once

// ---- The protocol's table -----------------------------------------------------
// One row per number: X(NAME, NUMBER). The constants of this header and the
// name of every number (MessageName, RecordName below) are made from these
// lists, so that a number and its name cannot part.

// Plain requests, plugin to host.
#define ZELMIK_PLAIN_REQUESTS(X)                                                             \
  X(MSG_SWITCHDESKTOP, 1803)         /* wParam MakeLong(Flags, PluginID), lParam desktop */  \
  X(MSG_GETCURRENTDESKTOP, 2006)     /* answer: current desktop number */                    \
  X(MSG_GETDESKTOPCOUNT, 2007)       /* answer: number of desktops */                        \
  X(MSG_SETSWITCHINGEXCEPTION, 2008) /* wParam window, lParam exception type */              \
  X(MSG_GETSWITCHINGEXCEPTION, 2009) /* wParam window; answer: its type */                   \
  X(MSG_LOADSETTINGS, 2014)          /* wParam PluginID; host replies with CD_OPTIONVALUE */ \
  X(MSG_SAVESETTINGS, 2018)          /* wParam PluginID */                                   \
  X(MSG_DISCONNECT, 2019)            /* wParam PluginID, lParam flags */                     \
  X(MSG_GETPORTABLE, 2025)           /* answer 1: the host runs in portable mode */

// Record codes (COPYDATASTRUCT::dwData), plugin to host.
#define ZELMIK_PLUGIN_RECORDS(X)                                                           \
  X(CD_CONNECT, 2002)             /* name; answer: plugin number (> 0) or refusal */       \
  X(CD_REGISTERHOTKEY, 2013)      /* id, name */                                           \
  X(CD_REGISTEROPTION, 2015)      /* type, id, name */                                     \
  X(CD_SETOPTION, 2016)           /* type, id, value */                                    \
  X(CD_SHAREDMEMORY, 2020)        /* name of the reply block's file mapping */             \
  X(CD_GETLANGUAGEFILE, 2021)     /* capacity, 0; answer: text in the reply block */       \
  X(CD_INSERTMAINMENUITEM, 2022)  /* id, icon, name */                                     \
  X(CD_GETDESKTOPNAME, 2023)      /* desktop, capacity; answer: text in the reply block */ \
  X(CD_SETDESKTOPWALLPAPER, 2046) /* desktop, force, style, UTF-16 path */

// Record code, host to plugin.
#define ZELMIK_HOST_RECORDS(X) X(CD_OPTIONVALUE, 1907) /* the stored value of one of the plugin's options */

// Notifications, host to plugin.
#define ZELMIK_NOTIFICATIONS(X)                                                               \
  X(NTF_SWITCHING, 1902)           /* lParam from | to << 16, wParam flags | trigger << 16 */ \
  X(NTF_SWITCHED, 1903)            /* as NTF_SWITCHING */                                     \
  X(NTF_SHUTDOWN, 1904)            /* the host ends the plugin */                             \
  X(NTF_LOAD, 1905)                /* the host has loaded the plugin */                       \
  X(NTF_HOTKEY, 1906)              /* wParam hotkey id */                                     \
  X(NTF_CONFIGURE, 1908)           /* show the settings dialog */                             \
  X(NTF_MENUCOMMAND, 1909)         /* wParam menu item id */                                  \
  X(NTF_SWITCHREQUEST, 1910)       /* as NTF_SWITCHING; the answer goes back to the host */   \
  X(NTF_DESKTOPCOUNTCHANGED, 1911) /* wParam new number of desktops */                        \
  X(NTF_POWEREVENT, 1912)          /* wParam, lParam passed through */

#ifdef __cplusplus

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelmik {

// The constants: zelmik::MSG_DISCONNECT is 2019, and so on.
#define ZELMIK_PROTOCOL_NUMBER(name, number) inline constexpr std::uint32_t name = number;
ZELMIK_PLAIN_REQUESTS(ZELMIK_PROTOCOL_NUMBER)
ZELMIK_PLUGIN_RECORDS(ZELMIK_PROTOCOL_NUMBER)
ZELMIK_HOST_RECORDS(ZELMIK_PROTOCOL_NUMBER)
ZELMIK_NOTIFICATIONS(ZELMIK_PROTOCOL_NUMBER)
#undef ZELMIK_PROTOCOL_NUMBER

// A number and its name, as the table gives them.
struct ProtocolName {
  std::uint32_t number;
  const char* name;
};

#define ZELMIK_PROTOCOL_NAME(name, number) ProtocolName{number, #name},
// Window messages: the requests and the notifications (their numbers differ).
inline constexpr ProtocolName kMessageNames[] = {ZELMIK_PLAIN_REQUESTS(ZELMIK_PROTOCOL_NAME)
                                                     ZELMIK_NOTIFICATIONS(ZELMIK_PROTOCOL_NAME)};
// Record codes, both ways (their numbers differ).
inline constexpr ProtocolName kRecordNames[] = {ZELMIK_PLUGIN_RECORDS(ZELMIK_PROTOCOL_NAME)
                                                    ZELMIK_HOST_RECORDS(ZELMIK_PROTOCOL_NAME)};
#undef ZELMIK_PROTOCOL_NAME

namespace protocol_detail {
template <std::size_t N>
constexpr const char* Find(const ProtocolName (&table)[N], std::uint32_t number) {
  for (const ProtocolName& row : table)
    if (row.number == number) return row.name;
  return nullptr;
}
template <std::size_t N>
constexpr bool Distinct(const ProtocolName (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (table[i].number == table[j].number) return false;
  return true;
}
static_assert(Distinct(kMessageNames), "two window messages of the protocol share a number");
static_assert(Distinct(kRecordNames), "two record codes of the protocol share a number");
}  // namespace protocol_detail

// The name of a window message of the protocol ("MSG_DISCONNECT",
// "NTF_LOAD"), or null when the number is none of them.
constexpr const char* MessageName(std::uint32_t message) { return protocol_detail::Find(kMessageNames, message); }
// The name of a record code ("CD_CONNECT", "CD_OPTIONVALUE"), or null.
constexpr const char* RecordName(std::uint32_t code) { return protocol_detail::Find(kRecordNames, code); }

// For logs and reports: the name, or "message 1999" / "record 4242" for a
// number that has none.
inline std::string MessageLabel(std::uint32_t message) {
  const char* name = MessageName(message);
  return name ? name : "message " + std::to_string(message);
}
inline std::string RecordLabel(std::uint32_t code) {
  const char* name = RecordName(code);
  return name ? name : "record " + std::to_string(code);
}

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

#endif  // __cplusplus
