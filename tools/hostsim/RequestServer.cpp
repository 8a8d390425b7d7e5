/*
 * Serves what plugins send to the host window: plain requests are told apart by message number,
 * WM_COPYDATA records by their dwData. A handler decodes the request, finds the plugin it belongs
 * to, changes the shared state or sends through the notifier, and writes the outcome to the
 * transcript, as a request when served and as a problem when malformed. Its return value is the
 * answer the plugin gets. A plugin has to connect first, since the handlers that need one accept
 * only a connected plugin. Text answers travel through a memory block that the plugin announced
 * beforehand.
 */
#include "RequestServer.h"

#include <algorithm>
#include <cstring>

#include "Format.h"
#include "zelmik/AnsiText.h"
#include "zelmik/Handles.h"
#include "zelmik/Protocol.h"

namespace hostsim {
namespace {

namespace wire = zelmik::wire;

// Keeps every byte, zero bytes included, so a handler can still see a terminator that the sender
// counted in.
std::string Text(wire::ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

// The transcript names every request as the protocol's table does.
std::string Name(UINT message) { return zelmik::MessageLabel(message); }
std::string RecordName(ULONG_PTR code) { return zelmik::RecordLabel(static_cast<std::uint32_t>(code)); }

// Null means a type the host does not know; OnRegisterOption then prints the bare number and
// registers nothing.
const char* TypeName(std::uint8_t type) {
  if (type == zelmik::OPT_INTEGER) return "integer";
  if (type == zelmik::OPT_STRING) return "string";
  return nullptr;
}

constexpr const char* kShorterThanTypeAndId = " is shorter than type and ID";

std::string PluginField(const Plugin& plugin) { return "plugin=" + std::to_string(plugin.number); }

}  // namespace

// Sends one NTF_SHUTDOWN to the plugin the test chose, while a request is still being handled.
// Requests count only once that plugin is connected: with shutdownSkip at 2, two of them pass and
// the third brings the notification.
void RequestServer::AfterRequest(UINT uMsg, ULONG_PTR code) {
  TestHooks& hooks = state_.hooks;
  if (!hooks.shutdownInside) return;
  Plugin* plugin = state_.plugins.Find(*hooks.shutdownInside);
  if (!plugin) return;
  if (hooks.shutdownSkip > 0) {
    --hooks.shutdownSkip;
    return;
  }
  // Disarmed before the notification goes out: the plugin may send requests while it handles it,
  // and one that came back here would otherwise send a second shutdown.
  hooks.shutdownInside.reset();
  hooks.shutdownSentDuring = uMsg == WM_COPYDATA ? RecordName(code) : Name(uMsg);
  notifier_.Notify(*plugin, zelmik::NTF_SHUTDOWN, 0, 0, " (inside its " + hooks.shutdownSentDuring + ")");
}

void RequestServer::RawPlain(WPARAM wParam, LPARAM lParam) {
  if (options_.verbose)
    transcript_.Raw("wParam=" + Hex32(static_cast<std::uint32_t>(wParam)) +
                    " lParam=" + Hex32(static_cast<std::uint32_t>(lParam)));
}

void RequestServer::RawRecord(const COPYDATASTRUCT& record) {
  if (!options_.verbose) return;
  std::string bytes;
  // This runs before OnRecord has checked the pointer, so it has to cope with a null pointer and a
  // zero size itself.
  if (record.lpData && record.cbData)
    bytes = " bytes=" + HexBytes({static_cast<const std::uint8_t*>(record.lpData), record.cbData});
  transcript_.Raw("dwData=" + std::to_string(record.dwData) + " cbData=" + std::to_string(record.cbData) + bytes);
}

// Builds a tail for a transcript line, which is why it starts with a space. The title is cut to
// 255 characters by the buffer.
std::string RequestServer::DescribeWindow(HWND window) {
  if (!window || !IsWindow(window)) return " window=none";
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  std::string owner;
  // The search by process also finds plugins that have disconnected, so a window left open after
  // MSG_DISCONNECT is still put down to its plugin.
  if (Plugin* plugin = state_.plugins.FindByProcess(processId)) owner = "plugin:" + std::to_string(plugin->number);
  else owner = "process:" + std::to_string(processId);
  return " title=" + Quote(title) + " owner=" + owner + " visible=" + (IsWindowVisible(window) ? "1" : "0");
}

LRESULT RequestServer::OnPlainRequest(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  RawPlain(wParam, lParam);
  // Only the two switching-exception requests carry a window in wParam; the others ignore this
  // value or read wParam as a number.
  auto window = reinterpret_cast<HWND>(wParam);
  switch (uMsg) {
    case zelmik::MSG_SWITCHDESKTOP: return OnSwitchDesktop(wParam, lParam);
    case zelmik::MSG_LOADSETTINGS: return OnLoadSettings(wParam);
    case zelmik::MSG_SAVESETTINGS: return OnSaveSettings(wParam);
    case zelmik::MSG_DISCONNECT: return OnDisconnect(wParam, lParam);
    case zelmik::MSG_GETCURRENTDESKTOP:
      transcript_.Request(Name(zelmik::MSG_GETCURRENTDESKTOP) + " -> " + std::to_string(state_.current));
      return state_.current;
    case zelmik::MSG_GETDESKTOPCOUNT:
      transcript_.Request(Name(zelmik::MSG_GETDESKTOPCOUNT) + " -> " + std::to_string(state_.desktops.size()));
      return static_cast<LRESULT>(state_.desktops.size());
    case zelmik::MSG_GETPORTABLE:
      transcript_.Request(Name(zelmik::MSG_GETPORTABLE) + " -> " + (options_.portable ? "1" : "0"));
      return options_.portable ? 1 : 0;
    case zelmik::MSG_SETSWITCHINGEXCEPTION:
      // Stored under the handle whether or not it is a live window, and a later request for the
      // same handle replaces the type.
      state_.switchingExceptions[window] = static_cast<std::int32_t>(lParam);
      transcript_.Request(Name(zelmik::MSG_SETSWITCHINGEXCEPTION) + " hwnd=" + HexHandle(window) +
                          " type=" + std::to_string(static_cast<std::int32_t>(lParam)) + DescribeWindow(window));
      return 0;
    case zelmik::MSG_GETSWITCHINGEXCEPTION: {
      auto found = state_.switchingExceptions.find(window);
      // A window that was never given an exception reads as type 0, the same as one that was set
      // to 0.
      std::int32_t type = found == state_.switchingExceptions.end() ? 0 : found->second;
      transcript_.Request(Name(zelmik::MSG_GETSWITCHINGEXCEPTION) + " hwnd=" + HexHandle(window) + " -> " +
                          std::to_string(type));
      return type;
    }
    default:
      transcript_.Problem("unknown request " + std::to_string(uMsg) +
                          " wParam=" + Hex32(static_cast<std::uint32_t>(wParam)) +
                          " lParam=" + Hex32(static_cast<std::uint32_t>(lParam)) + " -> 0");
      return 0;
  }
}

// Takes the finished transcript line so that a failure can quote the whole request. Only connected
// plugins are found, so a number that has been disconnected is reported like one that was never
// handed out.
Plugin* RequestServer::KnownPlugin(std::int32_t number, const std::string& line) {
  Plugin* plugin = state_.plugins.Find(number);
  if (!plugin) transcript_.Problem(line + ": no such plugin");
  return plugin;
}

LRESULT RequestServer::OnSwitchDesktop(WPARAM wParam, LPARAM lParam) {
  // Unlike the other plain requests, this one packs two values into wParam: the plugin number in
  // the high 16 bits and signed flags in the low 16. 0x0002FFFF means plugin 2 with flags -1.
  std::int32_t number = static_cast<std::int32_t>(wire::HiWord(static_cast<std::uint32_t>(wParam)));
  auto flags = static_cast<std::int16_t>(wire::LoWord(static_cast<std::uint32_t>(wParam)));
  auto desktop = static_cast<std::int32_t>(lParam);
  std::string line = Name(zelmik::MSG_SWITCHDESKTOP) + " plugin=" + std::to_string(number) +
                     " desktop=" + std::to_string(desktop) + " flags=" + std::to_string(flags);
  if (!KnownPlugin(number, line)) return 0;
  // A desktop that does not exist is still a well-formed request: it is logged as served, the
  // current desktop stays, and the answer is 0 either way.
  if (state_.IsDesktop(desktop)) {
    state_.current = desktop;
    transcript_.Request(line);
  } else {
    transcript_.Request(line + " (no such desktop: stays on " + std::to_string(state_.current) + ")");
  }
  return 0;
}

// Reads the whole of wParam as the plugin number. `line` is filled in before the lookup, so it
// holds the request's text even when the result is null.
Plugin* RequestServer::NamedByWParam(UINT message, WPARAM wParam, std::string& line, const std::string& details) {
  const auto number = static_cast<std::int32_t>(wParam);
  line = Name(message) + " plugin=" + std::to_string(number) + details;
  return KnownPlugin(number, line);
}

LRESULT RequestServer::OnLoadSettings(WPARAM wParam) {
  std::string line;
  if (!NamedByWParam(zelmik::MSG_LOADSETTINGS, wParam, line)) return 0;
  // Logged before the values go out, so the transcript shows the request ahead of the option
  // records it leads to.
  transcript_.Request(line);
  // A real host may answer from inside the request or a moment later; both must work.
  if (options_.settingsAfterRequest) {
    // The number is noted as well as posted, because DeliverOptions acts only on numbers it finds
    // in this list. Posting lets this request return to the plugin before the values are sent.
    dueDeliveries_.push_back(static_cast<std::int32_t>(wParam));
    PostMessageA(hostWindow_, kDeliverOptions, wParam, 0);
  } else {
    notifier_.SendStoredOptions(static_cast<std::int32_t>(wParam));
  }
  return 0;
}

// Handles the message that OnLoadSettings posted. A number that is not in the list is ignored, and
// each call uses up one entry, so two load requests lead to two deliveries.
void RequestServer::DeliverOptions(std::int32_t pluginNumber) {
  auto due = std::find(dueDeliveries_.begin(), dueDeliveries_.end(), pluginNumber);
  if (due == dueDeliveries_.end()) return;
  // Erased before sending: if the plugin asks for its settings again while it receives them,
  // OnLoadSettings adds to this list, which could invalidate `due`.
  dueDeliveries_.erase(due);
  notifier_.SendStoredOptions(pluginNumber);
}

LRESULT RequestServer::OnSaveSettings(WPARAM wParam) {
  std::string line;
  if (!NamedByWParam(zelmik::MSG_SAVESETTINGS, wParam, line)) return 0;
  transcript_.Request(line);
  // The answer is 0 however the saving turns out; the plugin is told nothing about it.
  state_.SaveSettingsFile();
  return 0;
}

LRESULT RequestServer::OnDisconnect(WPARAM wParam, LPARAM lParam) {
  std::string line;
  Plugin* plugin = NamedByWParam(zelmik::MSG_DISCONNECT, wParam, line,
                                 " flags=" + std::to_string(static_cast<std::int32_t>(lParam)));
  if (!plugin) return 0;
  // The entry itself stays, so the pointer remains valid, but the lookups by number and by window
  // now skip it. A second MSG_DISCONNECT for the number is reported as no such plugin, and so are
  // later records from its window refused.
  state_.plugins.Disconnect(*plugin);
  transcript_.Request(line);
  return 0;
}

LRESULT RequestServer::OnRecord(HWND from, const COPYDATASTRUCT& record) {
  RawRecord(record);
  // Has to come before the view is built, which would otherwise span bytes at a null pointer. A
  // null pointer with size 0 passes and becomes an empty payload, which the handler for that code
  // judges.
  if (record.cbData > 0 && !record.lpData) {
    transcript_.Problem(RecordName(record.dwData) + ": " + std::to_string(record.cbData) +
                        " bytes announced, none given");
    return 0;
  }
  // The record is the sender's; it is only valid while this message is handled.
  wire::ByteView payload(static_cast<const std::uint8_t*>(record.lpData), record.cbData);
  // Connecting is handled before the sender is looked up, since its window belongs to no plugin
  // until OnConnect has added it.
  if (record.dwData == zelmik::CD_CONNECT) return OnConnect(from, payload);
  // The sender is known only by the window it connected from; a record sent from another window of
  // the same process is refused.
  Plugin* plugin = state_.plugins.FindByWindow(from);
  if (!plugin) {
    transcript_.Problem(RecordName(record.dwData) + " from window " + HexHandle(from) +
                        ", which is no connected plugin");
    return 0;
  }
  switch (record.dwData) {
    case zelmik::CD_SHAREDMEMORY: return OnSharedMemory(*plugin, payload);
    case zelmik::CD_REGISTEROPTION: return OnRegisterOption(*plugin, payload);
    case zelmik::CD_SETOPTION: return OnSetOption(*plugin, payload);
    case zelmik::CD_REGISTERHOTKEY: return OnRegisterHotkey(*plugin, payload);
    case zelmik::CD_INSERTMAINMENUITEM: return OnInsertMainMenuItem(*plugin, payload);
    case zelmik::CD_SETDESKTOPWALLPAPER: return OnSetDesktopWallpaper(*plugin, payload);
    case zelmik::CD_GETDESKTOPNAME: return OnGetDesktopName(*plugin, payload);
    case zelmik::CD_GETLANGUAGEFILE: return OnGetLanguageFile(*plugin, payload);
    default:
      transcript_.Problem("unknown record code " + std::to_string(record.dwData) + " " + PluginField(*plugin) +
                          " cbData=" + std::to_string(record.cbData) + " -> 0");
      return 0;
  }
}

// Answers with the new plugin's number, or with 0 when the name is empty or the sender gave no
// live window. A window that connects again gets a second number, and its later records then count
// for the newer one.
LRESULT RequestServer::OnConnect(HWND from, wire::ByteView payload) {
  std::string name = Text(payload);
  std::string line = RecordName(zelmik::CD_CONNECT) + " name=" + Quote(name);
  if (name.empty()) {
    transcript_.Problem(line + " -> refused=0: empty name");
    return 0;
  }
  if (!from || !IsWindow(from)) {
    transcript_.Problem(line + " -> refused=0: wParam " + HexHandle(from) + " is no window to send notifications to");
    return 0;
  }
  // Comes after the checks, so a malformed connect is still reported as a problem. Nothing is
  // added, so records that the refused plugin sends afterwards are turned away in OnRecord.
  if (options_.refuseWith) {
    transcript_.Request(line + " -> refused=" + std::to_string(*options_.refuseWith));
    return *options_.refuseWith;
  }
  Plugin& plugin = state_.plugins.Add(name, from);
  transcript_.Request(line + " -> " + PluginField(plugin));
  return plugin.number;
}

// Remembers the name only. The mapping is opened when a text answer is due, so a name that leads
// nowhere shows up in WriteTextAnswer, not here.
LRESULT RequestServer::OnSharedMemory(Plugin& plugin, wire::ByteView payload) {
  std::string name = Text(payload);
  std::string line = RecordName(zelmik::CD_SHAREDMEMORY) + " " + PluginField(plugin) + " name=" + Quote(name);
  // The name is later passed on as a C string, which a zero byte would cut short. A sender that
  // counts its terminating zero in the size is therefore reported too.
  if (name.empty() || name.find('\0') != std::string::npos) {
    transcript_.Problem(line + ": not a mapping name");
    return 0;
  }
  // Set before the load below, because a plugin may ask for a desktop name while it handles
  // NTF_LOAD, and that answer needs the block. A second announcement replaces the first.
  plugin.replyBlock = name;
  transcript_.Request(line);
  // A host may load a plugin as soon as it has announced itself: the load
  // then runs inside the plugin's registration.
  if (options_.loadOnAnnounce) notifier_.Notify(plugin, zelmik::NTF_LOAD, 0, 0);
  return 0;
}

// Runs one of the wire parsers and hands its result back as it is; when it is empty, the problem
// has already been printed and the caller just returns 0. tooShort completes the sentence and
// brings its own space or comma, as in "record of 3 bytes is shorter than type and ID".
template <typename Parse>
auto RequestServer::ParseOrReport(std::uint32_t code, const Plugin& plugin, wire::ByteView payload, Parse parse,
                                  const char* tooShort) -> decltype(parse(payload)) {
  auto record = parse(payload);
  if (!record)
    transcript_.Problem(RecordName(code) + " " + PluginField(plugin) + ": record of " + std::to_string(payload.size()) +
                        " bytes" + tooShort);
  return record;
}

LRESULT RequestServer::OnRegisterOption(Plugin& plugin, wire::ByteView payload) {
  auto record = ParseOrReport(zelmik::CD_REGISTEROPTION, plugin, payload, wire::ParseOptionRecord,
                              kShorterThanTypeAndId);
  if (!record) return 0;
  std::string name = Text(record->rest);
  const char* type = TypeName(record->type);
  std::string line = RecordName(zelmik::CD_REGISTEROPTION) + " " + PluginField(plugin) +
                     " type=" + (type ? type : std::to_string(record->type)) + " id=" + std::to_string(record->id) +
                     " name=" + Quote(name);
  if (!type) {
    transcript_.Problem(line + ": unknown option type");
    return 0;
  }
  // Options are kept under the plugin's name, not its number, because each connect hands out a new
  // number while the name can stay the same.
  state_.settings.Register(plugin.name, record->id, record->type, name);
  transcript_.Request(line);
  return 0;
}

LRESULT RequestServer::OnSetOption(Plugin& plugin, wire::ByteView payload) {
  auto record = ParseOrReport(zelmik::CD_SETOPTION, plugin, payload, wire::ParseOptionRecord, kShorterThanTypeAndId);
  if (!record) return 0;
  std::string line = RecordName(zelmik::CD_SETOPTION) + " " + PluginField(plugin) + " id=" + std::to_string(record->id);
  if (record->type == zelmik::OPT_INTEGER) {
    // Checked before ReadInt32, which needs four bytes. The 9 in the message is one byte of type,
    // four of ID and four of value.
    if (record->rest.size() != 4) {
      transcript_.Problem(line + ": integer record of " + std::to_string(payload.size()) + " bytes, not 9");
      return 0;
    }
    std::int32_t value = wire::ReadInt32(record->rest.data());
    state_.settings.SetInteger(plugin.name, record->id, value);
    transcript_.Request(line + " integer=" + std::to_string(value));
  } else if (record->type == zelmik::OPT_STRING) {
    // A string is whatever follows the ID, of any length; nothing after the ID sets it to an empty
    // string.
    std::string value = Text(record->rest);
    state_.settings.SetString(plugin.name, record->id, value);
    transcript_.Request(line + " string=" + Quote(value));
  } else {
    transcript_.Problem(line + ": unknown option type " + std::to_string(record->type));
  }
  return 0;
}

// The hotkey goes into the transcript and nowhere else; the host's state does not change.
LRESULT RequestServer::OnRegisterHotkey(Plugin& plugin, wire::ByteView payload) {
  auto record = ParseOrReport(zelmik::CD_REGISTERHOTKEY, plugin, payload, wire::ParseRegisterHotkey,
                              " is shorter than its ID");
  if (!record) return 0;
  transcript_.Request(RecordName(zelmik::CD_REGISTERHOTKEY) + " " + PluginField(plugin) +
                      " id=" + std::to_string(record->id) + " name=" + Quote(record->text));
  return 0;
}

// Like a hotkey, the menu item is only logged, with its icon handle shown as a 32-bit number.
LRESULT RequestServer::OnInsertMainMenuItem(Plugin& plugin, wire::ByteView payload) {
  auto record = ParseOrReport(zelmik::CD_INSERTMAINMENUITEM, plugin, payload, wire::ParseInsertMainMenuItem,
                              " is shorter than ID and icon");
  if (!record) return 0;
  transcript_.Request(RecordName(zelmik::CD_INSERTMAINMENUITEM) + " " + PluginField(plugin) + " id=" +
                      std::to_string(record->id) + " icon=" + Hex32(record->hIcon) + " name=" + Quote(record->name));
  return 0;
}

LRESULT RequestServer::OnSetDesktopWallpaper(Plugin& plugin, wire::ByteView payload) {
  auto record = ParseOrReport(zelmik::CD_SETDESKTOPWALLPAPER, plugin, payload, wire::ParseSetDesktopWallpaper,
                              " is shorter than 12");
  if (!record) return 0;
  std::string line = RecordName(zelmik::CD_SETDESKTOPWALLPAPER) + " " + PluginField(plugin);
  line += " desktop=" + std::to_string(record->desktop) + " force=" + std::to_string(record->force) +
          " style=" + std::to_string(record->style) +
          " wallpaper=" + Quote(zelmik::WideToAnsi(std::wstring(record->wallpaper.begin(), record->wallpaper.end())));
  // The fixed fields take 12 bytes, an even number, so an odd total means that half a UTF-16 unit
  // is left over: 15 bytes are the fields, one unit and one stray byte. The line still shows the
  // text that could be read.
  if (payload.size() % 2 != 0) transcript_.Problem(line + ": odd byte after the UTF-16 text");
  else transcript_.Request(line);
  return 0;
}

LRESULT RequestServer::OnGetDesktopName(Plugin& plugin, wire::ByteView payload) {
  auto query = ParseOrReport(zelmik::CD_GETDESKTOPNAME, plugin, payload, wire::ParseGetDesktopName, ", not 8 -> 0");
  if (!query) return 0;
  std::string line = RecordName(zelmik::CD_GETDESKTOPNAME) + " " + PluginField(plugin) +
                     " desktop=" + std::to_string(query->desktop) + " capacity=" + std::to_string(query->capacity);
  // An unknown desktop is a fair question with the answer 0, not a malformed record. The test also
  // keeps the index below in range: desktops count from 1, so desktop 1 is element 0.
  if (!state_.IsDesktop(query->desktop)) {
    transcript_.Request(line + " -> 0 (no such desktop)");
    return 0;
  }
  return WriteTextAnswer(plugin, line, state_.desktops[static_cast<std::size_t>(query->desktop - 1)], query->capacity);
}

LRESULT RequestServer::OnGetLanguageFile(Plugin& plugin, wire::ByteView payload) {
  auto capacity = ParseOrReport(zelmik::CD_GETLANGUAGEFILE, plugin, payload, wire::ParseGetLanguageFileCapacity,
                                ", not 8 -> 0");
  if (!capacity) return 0;
  std::string line = RecordName(zelmik::CD_GETLANGUAGEFILE) + " " + PluginField(plugin) +
                     " capacity=" + std::to_string(*capacity);
  return WriteTextAnswer(plugin, line, options_.languageFile, *capacity);
}

// Copies the text into the plugin's own shared block and answers with the number of bytes written,
// terminating zero included. Where no block can be used, the answer is 0 and nothing is written.
LRESULT RequestServer::WriteTextAnswer(Plugin& plugin, const std::string& line, const std::string& text,
                                       std::int32_t capacity) {
  if (!plugin.replyBlock) {
    transcript_.Problem(line + " -> 0: the plugin announced no reply block");
    return 0;
  }
  // Protects the arithmetic below: a negative capacity would turn into a huge unsigned one, and
  // with 0 the `room - 1` would wrap around.
  if (capacity < 1) {
    transcript_.Problem(line + " -> 0: no room for even the terminating byte");
    return 0;
  }
  // Opened afresh for each answer and closed on return, so the host does not keep the plugin's
  // block alive between requests.
  zelmik::UniqueHandle mapping(OpenFileMappingA(FILE_MAP_WRITE, FALSE, plugin.replyBlock->c_str()));
  if (!mapping) {
    transcript_.Problem(line + " -> 0: cannot open the reply block " + Quote(*plugin.replyBlock));
    return 0;
  }
  zelmik::MappedView view(mapping.Get(), FILE_MAP_WRITE);
  MEMORY_BASIC_INFORMATION region{};
  // Asks for the size that is really mapped, as the plugin may have made its block smaller than
  // expected. Regions come in whole pages, so a small block can look larger than it was created.
  if (!view.Get() || !VirtualQuery(view.Get(), &region, sizeof region)) {
    transcript_.Problem(line + " -> 0: cannot map the reply block " + Quote(*plugin.replyBlock));
    return 0;
  }
  TestHooks& hooks = state_.hooks;
  // Counts only the requests that got as far as a mapped block.
  ++hooks.textRequests;
  if (!hooks.hostileCounts.empty()) {
    std::size_t size = std::min<std::size_t>(zelmik::REPLY_BLOCK_SIZE, region.RegionSize);
    std::memset(view.Get(), 'A', size);
    // Goes round the list: with counts -1 and 5000, the third request gets -1 again. The fill has
    // no terminating zero and ignores the plugin's capacity, so the count is all the plugin has to
    // go by.
    std::int32_t count = hooks.hostileCounts[hooks.nextHostile++ % hooks.hostileCounts.size()];
    transcript_.Request(line + " -> " + std::to_string(size) + " bytes of 'A', hostile count=" + std::to_string(count));
    return count;
  }
  // The plugin's capacity is the limit, and never more than the block that really exists.
  std::size_t room = std::min<std::size_t>(
      {static_cast<std::size_t>(capacity), zelmik::REPLY_BLOCK_SIZE, region.RegionSize});
  // One byte of the room is kept for the terminating zero. "Desktop 1" with capacity 5 has room 5,
  // so "Desk" and the zero are written and the count is 5; with capacity 100 all 9 characters fit
  // and the count is 10.
  std::size_t length = std::min(text.size(), room - 1);
  std::memcpy(view.Get(), text.data(), length);
  static_cast<char*>(view.Get())[length] = '\0';
  auto count = static_cast<LRESULT>(length + 1);
  std::string answer = line + " -> " + Quote(text.substr(0, length)) + " count=" + std::to_string(count);
  if (length < text.size()) answer += " (cut to fit)";
  // Judged after the text has been written, so the plugin gets its normal answer and only the
  // transcript shows the excessive capacity.
  if (static_cast<std::size_t>(capacity) > zelmik::REPLY_BLOCK_SIZE) {
    transcript_.Problem(answer + ": capacity beyond the 1024-byte reply block");
    return count;
  }
  transcript_.Request(answer);
  return count;
}

}  // namespace hostsim
