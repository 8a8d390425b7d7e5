/*
 * Sorts each window message that is WM_COPYDATA or at least WM_USER to a handler, which writes
 * what arrived into a PluginRecord. Expect has to make the record before its plugin connects.
 * CD_CONNECT then ties the sender's window to the record by name, and later requests find it by
 * that window, by plugin number or by owning process. The window belongs to the thread that built
 * the host, so nothing is recorded unless that thread processes its messages.
 */
#include "BenchHost.h"

#include <string_view>

#include "Clock.h"
#include "zelmik/HostWire.h"
#include "zelmik/Protocol.h"
#include "zelmik/internal/WindowTable.h"

namespace bench {
namespace {

// Bounds each single send to a plugin, in Notify and in OnLoadSettings alike.
constexpr DWORD kNotifyTimeoutMs = 10000;

// The host window's object, found without reading anything that the plugins
// under measurement could write.
constinit zelmik::internal::WindowTable<BenchHost> benchHosts;

std::string WindowTitle(HWND window) {
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  return title;
}

}  // namespace

BenchHost::BenchHost(std::int32_t unlockDesktop) : unlockDesktop_(unlockDesktop) {
  WNDCLASSA wc{};
  // Bound at its own WM_NCCREATE, unbound by its destructor: no message
  // from outside binds or unbinds it.
  wc.lpfnWndProc = &zelmik::internal::WindowProcedure<BenchHost, benchHosts, &BenchHost::OnWindowMessage>;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = zelmik::HOST_WINDOW_CLASS;
  RegisterClassA(&wc);
  hWnd_ = benchHosts.Create(this, [] {
    return CreateWindowExA(0, zelmik::HOST_WINDOW_CLASS, zelmik::HOST_WINDOW_TITLE, WS_OVERLAPPED, 0, 0, 10, 10,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  });
}

// The window goes while the object is still bound, so that the messages DestroyWindow sends still
// find it. DestroyWindow works only on the thread that created the window.
BenchHost::~BenchHost() {
  if (hWnd_) DestroyWindow(hWnd_);
  benchHosts.Unbind(this);
}

PluginRecord& BenchHost::Expect(const std::string& name, std::int32_t id) {
  // Reset in place, so references handed out earlier stay valid. The connector becomes null, and a
  // restarted plugin must connect again before its records are matched.
  if (auto* known = Find(name)) {
    *known = PluginRecord{};
    known->name = name;
    known->id = id;
    return *known;
  }
  // Held by pointer: growth of the vector moves the pointers and leaves the records where callers
  // refer to them.
  plugins_.push_back(std::make_unique<PluginRecord>());
  plugins_.back()->name = name;
  plugins_.back()->id = id;
  return *plugins_.back();
}

PluginRecord* BenchHost::Find(const std::string& name) {
  for (auto& p : plugins_)
    if (p->name == name) return p.get();
  return nullptr;
}

// The first match wins and Expect does not check for duplicates, so ids must differ between names.
PluginRecord* BenchHost::ById(std::int32_t id) {
  for (auto& p : plugins_)
    if (p->id == id) return p.get();
  return nullptr;
}

PluginRecord* BenchHost::ByConnector(HWND connector) {
  for (auto& p : plugins_)
    if (p->connector == connector) return p.get();
  return nullptr;
}

int BenchHost::TakeRequestCount() {
  int n = requests_;
  requests_ = 0;
  return n;
}

// With SMTO_NORMAL this thread still takes incoming sent messages while it waits, so a plugin can
// send requests back to the host from inside its handler, as during NTF_LOAD. The return value,
// not the answer, tells a timeout from a plugin that answered 0.
bool BenchHost::Notify(const PluginRecord& plugin, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) const {
  DWORD_PTR result = 0;
  bool answered = SendMessageTimeoutA(plugin.connector, message, wParam, lParam, SMTO_NORMAL, kNotifyTimeoutMs,
                                      &result) != 0;
  if (answer) *answer = static_cast<LRESULT>(result);
  return answered;
}

LRESULT BenchHost::OnWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // A request the bench cannot take is answered 0, as a real host would.
  if (uMsg == WM_COPYDATA || uMsg >= WM_USER) return HandleMessage(uMsg, wParam, lParam);
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

LRESULT BenchHost::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The clock is read first: the arrival of MSG_SWITCHDESKTOP ends a measurement.
  std::int64_t arrivedAt = Now();
  // Counted before the switch, so requests with an unknown number or from an unknown plugin count
  // too.
  ++requests_;
  switch (uMsg) {
    case WM_COPYDATA:
      return lParam ? OnCopyData(reinterpret_cast<HWND>(wParam), *reinterpret_cast<const COPYDATASTRUCT*>(lParam)) : 0;
    case zelmik::MSG_SWITCHDESKTOP: OnSwitchDesktop(arrivedAt, wParam, lParam); return 0;
    case zelmik::MSG_LOADSETTINGS: OnLoadSettings(wParam); return 0;
    case zelmik::MSG_SETSWITCHINGEXCEPTION: OnSetSwitchingException(reinterpret_cast<HWND>(wParam), lParam); return 0;
    case zelmik::MSG_DISCONNECT: OnDisconnect(wParam); return 0;
  }
  return 0;
}

LRESULT BenchHost::OnCopyData(HWND sender, const COPYDATASTRUCT& record) {
  std::int64_t arrivedAt = Now();
  const auto* bytes = static_cast<const std::uint8_t*>(record.lpData);
  // The length comes from cbData, not from a terminator: "Baseline" must arrive as 8 bytes, and a
  // ninth zero byte would make it another name. Null data gives an empty text whatever cbData
  // says.
  std::string_view text(reinterpret_cast<const char*>(bytes), bytes ? record.cbData : 0);
  switch (record.dwData) {
    case zelmik::CD_CONNECT: {
      PluginRecord* plugin = Find(std::string(text));
      if (!plugin) return 0;  // not one the bench started: refused
      plugin->connector = sender;
      return plugin->id;
    }
    case zelmik::CD_SHAREDMEMORY: {
      PluginRecord* plugin = ByConnector(sender);
      if (!plugin) return 0;
      // A wrong name is noted as a fault, yet the arrival is still stamped below.
      if (text != plugin->name) plugin->faults.push_back(zelmik::RecordLabel(record.dwData) + " names another block");
      plugin->sharedMemory = true;
      plugin->sharedMemoryAt = arrivedAt;
      return 0;
    }
    case zelmik::CD_REGISTEROPTION: {
      PluginRecord* plugin = ByConnector(sender);
      if (!plugin) return 0;
      // What follows type and id is the name. The baseline sends 1, then 1 as four bytes, then the
      // 7 letters of "Desktop", 12 bytes in all. A record that does not parse leaves the name
      // empty and ends as a fault.
      auto option = zelmik::wire::ParseOptionRecord(zelmik::wire::ByteView(bytes, bytes ? record.cbData : 0));
      std::string_view name = option ? std::string_view(reinterpret_cast<const char*>(option->rest.data()),
                                                        option->rest.size())
                                     : std::string_view();
      if (option && option->type == zelmik::OPT_INTEGER && option->id == 1 && name == "Desktop")
        plugin->optionRegistered = true;
      else plugin->faults.push_back(zelmik::RecordLabel(record.dwData) + " is not integer option 1 \"Desktop\"");
      return 0;
    }
  }
  return 0;
}

void BenchHost::OnLoadSettings(WPARAM pluginId) {
  PluginRecord* plugin = ById(static_cast<std::int32_t>(pluginId));
  if (!plugin) return;
  ++plugin->loadSettings;
  // The host answers with the stored values, sent from its own window.
  auto value = zelmik::wire::IntegerOptionValueRecord(1, unlockDesktop_);
  COPYDATASTRUCT record{zelmik::CD_OPTIONVALUE, static_cast<DWORD>(value.size()), value.data()};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(plugin->connector, WM_COPYDATA, reinterpret_cast<WPARAM>(hWnd_),
                      reinterpret_cast<LPARAM>(&record), SMTO_NORMAL, kNotifyTimeoutMs, &ignored);
}

void BenchHost::OnSetSwitchingException(HWND window, LPARAM type) {
  // The request names no plugin: it is the one whose process owns the window.
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  for (auto& p : plugins_) {
    DWORD pluginOwner = 0;
    if (!p->connector) continue;
    GetWindowThreadProcessId(p->connector, &pluginOwner);
    if (pluginOwner != owner) continue;
    p->exceptionWindow = window;
    p->exceptionType = static_cast<std::int32_t>(type);
    if (WindowTitle(window) != p->name) p->faults.push_back("switching exception window has another title");
    return;
  }
}

void BenchHost::OnSwitchDesktop(std::int64_t arrivedAt, WPARAM wParam, LPARAM lParam) {
  // The plugin number travels in the high word: id 5 arrives as 0x50000 and is shifted back to 5.
  PluginRecord* plugin = ById(static_cast<std::int32_t>(zelmik::wire::HiWord(static_cast<std::uint32_t>(wParam))));
  if (!plugin) return;
  ++plugin->switches;
  // A repeated request overwrites the time and parameters; only the count shows that there was
  // more than one.
  plugin->switchAt = arrivedAt;
  plugin->switchWParam = wParam;
  plugin->switchLParam = lParam;
}

// The record stays in the list with its connector, so its results can still be read after the
// plugin has gone.
void BenchHost::OnDisconnect(WPARAM pluginId) {
  if (PluginRecord* plugin = ById(static_cast<std::int32_t>(pluginId))) plugin->disconnected = true;
}

}  // namespace bench
