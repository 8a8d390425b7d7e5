// The requests that reached the host, as the host took them: one typed record
// per request, in the order they arrived. A checker reads what plugins did
// from here, never from the printed transcript, whose lines carry text that
// the plugin chose. The host's window thread writes; any thread may read and
// wait.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct RequestRecord {
  UINT message = 0;        // WM_COPYDATA, or the plain request's number
  std::uint32_t code = 0;  // WM_COPYDATA: the record code (dwData)
  bool done = false;       // served and answered; a request still being served may have others nested in it
  bool accepted = false;   // served as the host serves it; false: printed as a "! " line
  // The plugin the request belongs to, where the host can tell: the number a
  // CD_CONNECT handed out, the number a MSG_DISCONNECT, MSG_LOADSETTINGS,
  // MSG_SAVESETTINGS or MSG_SWITCHDESKTOP names, or the plugin whose window
  // sent a record. 0: none.
  std::int32_t plugin = 0;
  // CD_CONNECT accepted: the name registered, the window notifications go to
  // and its process. CD_SHAREDMEMORY accepted: the name announced.
  // CD_REGISTEROPTION, CD_REGISTERHOTKEY, CD_INSERTMAINMENUITEM whole
  // enough to read: the name registered.
  std::string name;
  HWND window = nullptr;
  DWORD processId = 0;
  // CD_REGISTEROPTION: the option's type tag and ID; CD_REGISTERHOTKEY and
  // CD_INSERTMAINMENUITEM: the ID.
  std::uint8_t optionType = 0;
  std::int32_t id = 0;
  // CD_GETDESKTOPNAME whole enough to read, and MSG_SWITCHDESKTOP: the
  // desktop it names, and how many desktops the host had then.
  std::optional<std::int32_t> desktop;
  std::int32_t desktopCount = 0;
  // The transcript's line for it, for quoting in a report; never read for its content.
  std::string line;

  bool Is(UINT plainMessage) const { return message == plainMessage; }
  bool IsRecord(std::uint32_t recordCode) const { return message == WM_COPYDATA && code == recordCode; }
};

// A notification or record that the host sent to a plugin, and how long the
// plugin took to answer it.
struct AnswerRecord {
  UINT message = 0;         // WM_COPYDATA, or the notification's number
  std::int32_t plugin = 0;  // the plugin it went to
  std::size_t sentAt = 0;   // the requests that had arrived when it was sent
  std::chrono::milliseconds took{0};
  std::string line;  // the transcript's line for it, for quoting
};

class RequestLog {
 public:
  // The host has sent a message to a plugin and had its answer.
  void Answered(AnswerRecord answer);
  // A copy of every answer so far.
  std::vector<AnswerRecord> Answers() const;

  // A request arrives: its index, to be closed once it is served.
  std::size_t Open(UINT message, std::uint32_t code);
  void Close(std::size_t index, RequestRecord served);

  // How many requests have arrived so far: the index of the next one.
  std::size_t Size() const;
  // A copy of the records from `index` on.
  std::vector<RequestRecord> Since(std::size_t index) const;
  // Waits up to `limit`, while `worthWaiting()` holds, for a finished record
  // from `index` on that `wanted` accepts; `index` moves past it.
  std::optional<RequestRecord> WaitFor(std::size_t& index, const std::function<bool(const RequestRecord&)>& wanted,
                                       std::chrono::milliseconds limit, const std::function<bool()>& worthWaiting);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RequestRecord> records_;
  std::vector<AnswerRecord> answers_;
};

}  // namespace hostsim
