#include "Checker.h"

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "Format.h"
#include "Paths.h"
#include "Script.h"
#include "zelmik/Handles.h"
#include "zelmik/Protocol.h"

namespace hostsim {
namespace {

const char* StatusWord(int status) {
  static const char* const kWords[] = {"PASS", "FAIL", "WARN", "SKIP"};
  return kWords[status];
}

// Notifications that every plugin must answer, whether it uses them or not;
// nested-shutdown also sends each of them with a shutdown waiting for the
// first request the plugin makes in it.
const char* const kNotifications[] = {
    "load",   "configure",      "switching 1 2", "switched 1 2", "switchrequest 1 2",     "hotkey 1",
    "menu 1", "desktopcount 4", "power 10 0",    "option 1 2",   "option-string 2 \"x\"", "send 1913 0 0",
};

// Records and messages that no host sends, but any program can: each must
// leave the plugin running and answering.
const char* const kMalformed[] = {
    "record 1907",                          // no bytes at all
    "record 1907 01",                       // type only
    "record 1907 01 010000",                // the ID cut short
    "record 1907 01 01000000 0300",         // an integer value cut short
    "record 1907 02 01000000",              // a string without even its terminating byte
    "record 1907 02 01000000 41424344",     // a string whose last byte is no terminator
    "record 1907 03 01000000 03000000",     // an unknown type
    "record 1907 FF FFFFFFFF FFFFFFFF FF",  // every bit set
    "record 4242 01 02 03",                 // an unknown record code
    "record 2002 52 65",                    // a request's code, sent the other way
    "send 1907 1 2",                        // the option record's number as a plain message
    "switching 65535 65535 65535 65535",    // halves that fit no 16-bit desktop number
    "switchrequest 32768 1",
    "send 1901 0 0",
    "send 1913 0xFFFFFFFF 0xFFFFFFFF",
};

// Text answers beyond the protocol: none, negative, and past the 1024-byte
// block. Every one of them: a plugin may well refuse the small ones and
// trust the largest.
const std::int32_t kHostileCounts[] = {0, -1, INT32_MIN, 1025, 4096, 65536, INT32_MAX};

std::string CountList() {
  std::string list;
  for (std::size_t i = 0; i < std::size(kHostileCounts); ++i) {
    if (i) list += i + 1 == std::size(kHostileCounts) ? " and " : ", ";
    list += std::to_string(kHostileCounts[i]);
  }
  return list;
}

// The process number of the second host's "# started PATH process=N ..."
// line: the last "process=" of it, since the path is the user's to choose.
DWORD ProcessIdOf(const std::string& line) {
  std::size_t at = line.rfind(" process=");
  if (at == std::string::npos) return 0;
  std::string digits = line.substr(at + 9, line.find(' ', at + 9) - (at + 9));
  auto value = ParseInteger(digits);
  return value && *value > 0 ? static_cast<DWORD>(*value) : 0;
}

// Wine prints what a program gives OutputDebugStringA on its debugstr
// channel: 0123:warn:debugstr:OutputDebugStringA "Zelmik: ...\n". The
// connector's reports start with "Zelmik: ". What follows the function's
// name is quoted as Wine quoted it.
std::optional<std::string> ConnectorReport(const std::string& line) {
  std::size_t at = line.find(":debugstr:OutputDebugString");
  if (at == std::string::npos) return std::nullopt;
  std::size_t text = line.find(' ', at);
  if (text == std::string::npos) return std::nullopt;
  std::string quoted = line.substr(text + 1);
  std::size_t open = quoted.find('"');
  if (open == std::string::npos || open > 1 || quoted.compare(open + 1, 8, "Zelmik: ") != 0) return std::nullopt;
  return quoted;
}

// A list of desktop names as the desktops command takes it: one quoted text.
std::string ScriptText(const std::vector<std::string>& names) {
  std::string out = "\"";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    for (char c : names[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

const Checker::Check Checker::kChecks[] = {
    {"registers", &Checker::Registers, false},
    {"reply-block", &Checker::ReplyBlock, true},
    {"notifications", &Checker::Notifications, true},
    {"malformed-records", &Checker::MalformedRecords, true},
    {"hostile-text-answers", &Checker::HostileTextAnswers, true},
    {"desktop-numbers", &Checker::DesktopNumbers, true},
    {"shutdown", &Checker::Shutdown, true},
    {"nested-shutdown", &Checker::NestedShutdown, true},
    {"host-dies", &Checker::HostDies, true},
    // These judge the whole run, once every instance has ended.
    {"nothing-after-disconnect", &Checker::NothingAfterDisconnect, true},
    {"option-types", &Checker::OptionTypes, true},
    {"names-in-code-page", &Checker::NamesInCodePage, true},
    {"prompt-answers", &Checker::PromptAnswers, true},
    {"no-diagnostics", &Checker::NoDiagnostics, false},
    {"no-window-faults", &Checker::NoWindowFaults, false},
};

Checker::Checker(const Options& options, Transcript& transcript, Launcher& launcher, HostWindow& host)
    : options_(options),
      transcript_(transcript),
      launcher_(launcher),
      host_(host),
      requests_(host.Requests()),
      limitMs_(options.timeoutMs) {
  // Marks that a plugin cannot write ahead of time into the same log.
  std::random_device random;
  marker_ = "zelmik-hostsim: mark " + Hex32(random()) + Hex32(random()).substr(2) + " ";
}

int Checker::Run() {
  int counts[4] = {};
  std::printf("checking %s (time limit %u ms)\n", options_.checkPath.c_str(), static_cast<unsigned>(limitMs_));
  for (const Check& check : kChecks) {
    Result result = check.needsPlugin && !registered_ ? Result{Status::Skip, "the plugin never registered"}
                                                      : (this->*check.run)();
    // A fault that Wine swallowed while the check ran fails it, whatever it
    // saw; the next check gets a plugin that has not been through it.
    CatchUpWithFaultLog();
    for (const auto& fault : newFaults_) {
      if (result.status != Status::Fail) result = {Status::Fail, "a window procedure faulted: " + fault};
      faults_.push_back(fault);
      EndInstance();
    }
    newFaults_.clear();
    ++counts[static_cast<int>(result.status)];
    std::printf("%s %s: %s\n", StatusWord(static_cast<int>(result.status)), check.name, result.reason.c_str());
    std::fflush(stdout);
  }
  EndInstance();
  std::printf("%d passed, %d failed, %d warned, %d skipped\n", counts[0], counts[1], counts[2], counts[3]);
  std::fflush(stdout);
  const bool failed = counts[1] > 0 || (options_.strict && counts[2] > 0);
  return failed ? 1 : 0;
}

// ---- Helpers -----------------------------------------------------------------

std::optional<Checker::Instance> Checker::StartAndRegister(std::string& why) {
  EndInstance();
  Instance instance;
  instance.firstRequest = requests_.Size();
  auto processId = launcher_.Start(options_.checkPath, {});
  if (!processId) {
    why = "cannot start " + options_.checkPath;
    return std::nullopt;
  }
  instance.processId = *processId;
  auto running = [this] { return !launcher_.LatestExitCode().has_value(); };
  std::size_t next = instance.firstRequest;
  auto connect = requests_.WaitFor(
      next, [](const RequestRecord& request) { return request.IsRecord(zelmik::CD_CONNECT); },
      std::chrono::milliseconds(limitMs_), running);
  if (!connect) {
    auto ended = launcher_.LatestEarlyExit();
    // The watch on its end may report a moment after the wait saw it.
    for (int tries = 0; !ended && launcher_.LatestExitCode() && tries < 100; ++tries) {
      Sleep(20);
      ended = launcher_.LatestEarlyExit();
    }
    why = ended ? "its process ended before it registered: " + *ended
          : launcher_.LatestExitCode()
              ? "its process ended with code " + Hex32(*launcher_.LatestExitCode()) + " before it registered"
              : "no CD_CONNECT within " + std::to_string(limitMs_) + " ms";
    EndInstance();
    return std::nullopt;
  }
  if (!connect->accepted || connect->plugin <= 0) {
    why = "its registration was refused: " + connect->line;
    EndInstance();
    return std::nullopt;
  }
  instance.number = connect->plugin;
  instance.name = connect->name;
  instance.window = connect->window;
  instance_ = instance;
  // A plugin that announces its reply block does so right after CD_CONNECT,
  // still inside its own registration: whatever the host sent it before
  // that would arrive there, and a shutdown would end the registration
  // instead of the running plugin. On a busy machine the announcement can
  // take seconds, and the plugin's first idle moment (WaitForInputIdle sees
  // only that one) may have come before it. So the first instance gets the
  // whole time limit; once it has announced, every instance of the plugin
  // will, and gets the same. One that never announces costs that wait once,
  // and its later instances only a moment.
  launcher_.WaitUntilIdle(limitMs_);
  const std::int32_t number = instance.number;
  const DWORD announcementLimit = announces_.value_or(true) ? limitMs_ : std::min<DWORD>(limitMs_, 1000);
  instance_->announcement = requests_.WaitFor(
      next,
      [number](const RequestRecord& request) {
        return request.IsRecord(zelmik::CD_SHAREDMEMORY) && request.plugin == number;
      },
      std::chrono::milliseconds(announcementLimit), running);
  if (!announces_) announces_ = instance_->announcement.has_value();
  return instance_;
}

bool Checker::EnsureLoaded(std::string& why) {
  if (instance_ && StillRunning(why)) return true;
  if (!StartAndRegister(why)) return false;
  return Send("load", why);
}

bool Checker::Send(const std::string& command, std::string& why) {
  if (!instance_) {
    why = "no plugin is running";
    return false;
  }
  // plugin=N right after the verb, where every command takes it.
  std::size_t verbEnd = std::min(command.find(' '), command.size());
  auto parsed = ParseCommand(command.substr(0, verbEnd) + " plugin=" + std::to_string(instance_->number) +
                                 command.substr(verbEnd),
                             0);
  auto done = host_.RunCommand(*parsed, limitMs_);
  timedOut_ = !done;
  if (!done) {
    why = "\"" + command + "\" was not answered within " + std::to_string(limitMs_) + " ms";
    // The host waits for the answer: only ending the plugin frees it.
    EndInstance();
    return false;
  }
  if (!*done) {
    why = "\"" + command + "\" could not be sent (is the plugin still connected?)";
    return false;
  }
  if (!StillRunning(why)) {
    why = "after \"" + command + "\", " + why;
    return false;
  }
  return true;
}

bool Checker::StillRunning(std::string& why) {
  auto code = launcher_.LatestExitCode();
  if (!code) return true;
  why = "its process ended with code " + Hex32(*code);
  Forget();
  return false;
}

void Checker::EndInstance() {
  launcher_.EndRunning(0);
  Forget();
}

void Checker::Forget() {
  if (!instance_) return;
  // Once the host has told the instance to end (NTF_SHUTDOWN), or it has
  // left by its own MSG_DISCONNECT, the host has nothing more to hear from
  // it, least of all a new registration: a plugin that comes back so goes on
  // behind the host's back. Only this instance runs, so every request in its
  // part of the log is its own.
  const std::int32_t number = instance_->number;
  std::optional<std::size_t> toldToEnd;
  for (const AnswerRecord& answer : requests_.Answers())
    if (!toldToEnd && answer.message == zelmik::NTF_SHUTDOWN && answer.plugin == number) toldToEnd = answer.sentAt;
  bool left = false;
  std::size_t index = instance_->firstRequest;
  for (const RequestRecord& request : requests_.Since(instance_->firstRequest)) {
    const bool registers = request.IsRecord(zelmik::CD_CONNECT) && request.accepted && request.plugin > 0;
    const bool afterShutdown = toldToEnd && index >= *toldToEnd;
    if (registers && (left || afterShutdown)) {
      reregistered_.push_back((afterShutdown ? "after NTF_SHUTDOWN: " : "after its own MSG_DISCONNECT: ") +
                              request.line);
      break;
    }
    if (left) {
      afterDisconnect_.push_back(request.line);
      break;
    }
    left = request.Is(zelmik::MSG_DISCONNECT) && request.accepted && request.plugin == number;
    ++index;
  }
  instance_.reset();
}

TestHooks Checker::ReadHooks() {
  auto copy = std::make_shared<TestHooks>();
  host_.WithTestHooks([copy](TestHooks& hooks) { *copy = hooks; }, limitMs_);
  return *copy;
}

Checker::Result Checker::EndsWithDisconnect(std::int32_t number, std::size_t since, const std::string& what) {
  if (!launcher_.WaitExit(limitMs_)) {
    EndInstance();
    return {Status::Fail, "still running " + std::to_string(limitMs_) + " ms after " + what};
  }
  auto code = launcher_.LatestExitCode();
  Forget();
  for (const RequestRecord& request : requests_.Since(since))
    if (request.Is(zelmik::MSG_DISCONNECT) && request.accepted && request.plugin == number)
      return {Status::Pass, "after " + what + ", it sent MSG_DISCONNECT and its process ended (code " +
                                std::to_string(code.value_or(0)) + ")"};
  return {Status::Fail, "it ended after " + what + " without MSG_DISCONNECT"};
}

void Checker::CatchUpWithFaultLog() {
  if (options_.faultLog.empty()) return;
  // The plugin answers only once it has done with every message before this
  // one; Wine writes its report of a fault before the faulted message is
  // answered, and a debug string before OutputDebugStringA returns.
  if (instance_) {
    std::string why;
    Send("send 0 0 0", why);  // WM_NULL
  }
  // Everything the plugin wrote went to the same standard error as this mark,
  // before it: once the mark is in the log, so is all of it, however late a
  // pipe on the way hands it on.
  const std::string mark = marker_ + std::to_string(++marks_);
  const std::string line = mark + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ReadFaultLog(mark);
}

void Checker::ReadFaultLog(const std::string& mark) {
  // Should the log not be this process's standard error after all, the mark
  // never comes: read what there is after a while, and from then on at once.
  const auto wait = std::chrono::milliseconds(marksArrive_ ? std::min<DWORD>(limitMs_, 5000) : 0);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    zelmik::UniqueHandle file(CreateFileA(DosPath(options_.faultLog).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    std::string text;
    LARGE_INTEGER offset;
    offset.QuadPart = static_cast<LONGLONG>(faultLogRead_);
    if (file && SetFilePointerEx(file.Get(), offset, nullptr, FILE_BEGIN)) {
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    }
    // Only whole lines: a line still being written is read next time.
    std::size_t start = 0;
    for (std::size_t stop; (stop = text.find('\n', start)) != std::string::npos; start = stop + 1) {
      faultLogRead_ += stop + 1 - start;
      std::string line = text.substr(start, stop - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line == mark) return;
      if (line.rfind(marker_, 0) == 0) continue;  // an earlier mark, read after it was given up on
      if (line.find("ignoring exception") != std::string::npos) newFaults_.push_back(line);
      else if (auto report = ConnectorReport(line)) diagnostics_.push_back(*report);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      marksArrive_ = false;
      return;
    }
    Sleep(20);
  }
}

// ---- The checks ----------------------------------------------------------------

Checker::Result Checker::Registers() {
  std::string why;
  auto instance = StartAndRegister(why);
  if (!instance) return {Status::Fail, why};
  registered_ = true;
  registeredAs_ = *instance;
  if (!options_.checkName.empty() && instance->name != options_.checkName)
    return {Status::Fail, "registered as " + Quote(instance->name) + ", not as " + Quote(options_.checkName)};
  return {Status::Pass, "registered as " + Quote(instance->name) + " within " + std::to_string(limitMs_) + " ms"};
}

Checker::Result Checker::ReplyBlock() {
  const auto& announcement = registeredAs_.announcement;
  if (!announcement)
    return {Status::Skip,
            "no reply block announced (CD_SHAREDMEMORY) right after its registration: a plugin needs "
            "one only to read text answers"};
  if (!announcement->accepted) return {Status::Fail, announcement->line};
  const std::string& name = announcement->name;
  if (name != registeredAs_.name)
    return {Status::Fail, "announced " + Quote(name) + ", which is not its name " + Quote(registeredAs_.name)};
  // The block itself: a named mapping of at least 1024 bytes.
  zelmik::UniqueHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
  if (!mapping) return {Status::Fail, "announced " + Quote(name) + ", but no file mapping of that name can be opened"};
  zelmik::MappedView view(mapping.Get(), FILE_MAP_READ);
  MEMORY_BASIC_INFORMATION region{};
  if (!view.Get() || !VirtualQuery(view.Get(), &region, sizeof region) || region.RegionSize < zelmik::REPLY_BLOCK_SIZE)
    return {Status::Fail, "the reply block " + Quote(name) + " is smaller than 1024 bytes"};
  return {Status::Pass, "announced its reply block " + Quote(name) + " of 1024 bytes"};
}

Checker::Result Checker::Notifications() {
  std::string why;
  if (!instance_ && !StartAndRegister(why)) return {Status::Fail, why};
  for (const char* command : kNotifications)
    if (!Send(command, why)) return {Status::Fail, why};
  return {Status::Pass, std::to_string(std::size(kNotifications)) + " notifications, each answered within " +
                            std::to_string(limitMs_) + " ms"};
}

Checker::Result Checker::MalformedRecords() {
  std::string why;
  if (!EnsureLoaded(why)) return {Status::Fail, why};
  for (const char* command : kMalformed)
    if (!Send(command, why)) return {Status::Fail, why};
  if (!Send("hotkey 1", why)) return {Status::Fail, "after the malformed records, " + why};
  return {Status::Pass,
          std::to_string(std::size(kMalformed)) + " malformed records and messages: still running, and answering"};
}

Checker::Result Checker::HostileTextAnswers() {
  if (!registeredAs_.announcement)
    return {Status::Skip, "the plugin announced no reply block, so it reads no text answers"};
  std::string why;
  if (!EnsureLoaded(why)) return {Status::Fail, why};
  std::vector<std::int32_t> counts(std::begin(kHostileCounts), std::end(kHostileCounts));
  host_.WithTestHooks(
      [counts](TestHooks& hooks) {
        hooks.hostileCounts = counts;
        hooks.nextHostile = 0;
        hooks.textRequests = 0;
      },
      limitMs_);
  // The plugin asks for text when it wants to: give it its reasons, until
  // every count has been answered once (a plugin that asks only on Configure
  // needs one Configure for each).
  const auto all = static_cast<std::int32_t>(counts.size());
  bool sent = true;
  for (int round = 0; round < 4 * all && sent && ReadHooks().textRequests < all; ++round)
    sent = Send(round % 2 == 0 ? "configure" : "load", why);
  const std::int32_t asked = ReadHooks().textRequests;
  host_.WithTestHooks([](TestHooks& hooks) { hooks.hostileCounts.clear(); }, limitMs_);
  if (!sent) return {Status::Fail, why};
  if (asked == 0) return {Status::Skip, "the plugin asked for no text while it was loaded and configured"};
  if (!Send("hotkey 1", why)) return {Status::Fail, "after the hostile text answers, " + why};
  if (asked < all)
    return {Status::Warn, "it asked for text only " + std::to_string(asked) + " times in " + std::to_string(4 * all) +
                              " notifications: the counts after the first " + std::to_string(asked) + " of " +
                              CountList() + " were never tried"};
  return {Status::Pass, std::to_string(asked) + " text answers with counts " + CountList() +
                            " over an unterminated block: still running, and answering"};
}

Checker::Result Checker::Shutdown() {
  std::string why;
  if (!EnsureLoaded(why)) return {Status::Fail, why};
  const std::int32_t number = instance_->number;
  const std::size_t since = requests_.Size();
  // A plugin that has ended by the time the answer is seen has done just what it should.
  if (!Send("shutdown", why) && timedOut_) return {Status::Fail, why};
  return EndsWithDisconnect(number, since, "NTF_SHUTDOWN");
}

Checker::Result Checker::NestedShutdown() {
  // Each notification in turn, to a loaded instance, with a shutdown waiting
  // for the first request that the plugin makes while it handles it; then,
  // to a fresh instance, for the second, and so on, until the plugin makes
  // no more requests in it. The instance that made none goes on with the next
  // notification.
  constexpr int kMostRequests = 16;  // looked at in each notification
  std::vector<std::string> ended;
  for (const char* event : kNotifications) {
    int requests = 0;
    for (; requests < kMostRequests; ++requests) {
      std::string why;
      const bool load = std::string_view(event) == "load";
      if (!instance_ && (!StartAndRegister(why) || (!load && !Send("load", why))))
        return {Status::Fail, "before \"" + std::string(event) + "\": " + why};
      const std::int32_t number = instance_->number;
      host_.WithTestHooks(
          [number, requests](TestHooks& hooks) {
            hooks.shutdownInside = number;
            hooks.shutdownSkip = requests;
            hooks.shutdownSentDuring.clear();
          },
          limitMs_);
      const std::size_t since = requests_.Size();
      const bool sent = Send(event, why);
      const std::string during = ReadHooks().shutdownSentDuring;
      host_.WithTestHooks([](TestHooks& hooks) { hooks.shutdownInside.reset(); }, limitMs_);
      if (timedOut_) return {Status::Fail, why};
      if (during.empty()) {
        if (!sent) return {Status::Fail, why};
        break;
      }
      const std::string what = "an NTF_SHUTDOWN inside its " + during + ", request " + std::to_string(requests + 1) +
                               " of its \"" + event + "\"";
      Result result = EndsWithDisconnect(number, since, what);
      if (result.status != Status::Pass) return result;
    }
    if (requests > 0) ended.push_back(std::string(event) + ": " + std::to_string(requests));
  }
  if (ended.empty()) return {Status::Skip, "the plugin made no request of its own while it handled any notification"};
  std::string list;
  for (const auto& item : ended) list += (list.empty() ? "" : ", ") + item;
  return {Status::Pass, std::to_string(ended.size()) +
                            " notification(s) answered with requests, and an NTF_SHUTDOWN inside each of their "
                            "requests in turn ended it, with MSG_DISCONNECT and the process's end (requests: " +
                            list + ")"};
}

Checker::Result Checker::HostDies() {
  EndInstance();
  // A second host of our own, on a desktop of its own, that loads the plugin and is then ended.
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string commandLine = "\"";
  commandLine.append(self).append("\" --isolated --timeout ").append(std::to_string(limitMs_));
  commandLine.append(" --plugin \"").append(DosPath(options_.checkPath)).append("\"");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) return {Status::Skip, "cannot make a pipe to a second host"};
  zelmik::UniqueHandle childIn(inRead), toChild(inWrite);
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return {Status::Skip, "cannot make a pipe to a second host"};
  zelmik::UniqueHandle fromChild(outRead), childOut(outWrite);
  SetHandleInformation(toChild.Get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(fromChild.Get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn.Get();
  startup.hStdOutput = childOut.Get();
  startup.hStdError = childOut.Get();
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    return {Status::Skip, "cannot start a second host (error " + std::to_string(GetLastError()) + ")"};
  zelmik::UniqueHandle child(info.hProcess);
  CloseHandle(info.hThread);
  childIn.Reset();
  childOut.Reset();

  // The second host's transcript, read on a thread of its own until the pipe closes.
  Transcript childLines(false);
  std::thread reader([&childLines, pipe = fromChild.Get()] {
    std::string pending;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      pending.append(buffer, got);
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        std::string line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        childLines.Request(line);
      }
    }
  });
  const char typed[] = "load\necho loaded\n";
  DWORD written = 0;
  WriteFile(toChild.Get(), typed, sizeof typed - 1, &written, nullptr);

  Transcript::Cursor cursor{};
  auto started = childLines.WaitFor("# started * process=", std::chrono::milliseconds(limitMs_), cursor);
  auto loaded = childLines.WaitFor("# loaded", std::chrono::milliseconds(limitMs_), cursor);
  DWORD pluginId = started ? ProcessIdOf(*started) : 0;
  zelmik::UniqueHandle plugin(
      pluginId ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pluginId) : nullptr);
  TerminateProcess(child.Get(), 1);
  WaitForSingleObject(child.Get(), limitMs_);
  toChild.Reset();
  Result result;
  if (!plugin) {
    result = {Status::Skip, "the second host could not start the plugin"};
  } else if (!loaded) {
    TerminateProcess(plugin.Get(), 1);
    result = {Status::Fail, "the second host could not load the plugin within " + std::to_string(limitMs_) + " ms"};
  } else if (WaitForSingleObject(plugin.Get(), 2 * limitMs_) == WAIT_OBJECT_0) {
    // Twice the limit: the question is whether it ends at all, and on a busy
    // machine Wine can take seconds to end a process and wake its watchers.
    result = {Status::Pass, "it ended when its host's process died"};
  } else {
    TerminateProcess(plugin.Get(), 1);
    result = {Status::Warn, "still running " + std::to_string(2 * limitMs_) +
                                " ms after its host's process died (the host does not require a plugin to end then, "
                                "but nobody is left to send it Shutdown)"};
  }
  // The plugin may hold the second host's output as its own: the pipe closes
  // only once both are gone.
  if (plugin && WaitForSingleObject(plugin.Get(), 0) != WAIT_OBJECT_0) {
    TerminateProcess(plugin.Get(), 1);
    WaitForSingleObject(plugin.Get(), limitMs_);
  }
  reader.join();
  return result;
}

Checker::Result Checker::NothingAfterDisconnect() {
  EndInstance();
  if (!reregistered_.empty())
    return {Status::Fail, std::to_string(reregistered_.size()) +
                              " instance(s) registered again once the host had told them to end or they had left; "
                              "the first, " +
                              reregistered_.front()};
  if (!afterDisconnect_.empty())
    return {Status::Fail,
            std::to_string(afterDisconnect_.size()) +
                " instance(s) sent requests after their own MSG_DISCONNECT; the first: " + afterDisconnect_.front()};
  return {Status::Pass,
          "no request after its own MSG_DISCONNECT, and no new registration after NTF_SHUTDOWN, in any instance of "
          "the run"};
}

Checker::Result Checker::DesktopNumbers() {
  std::string why;
  if (!EnsureLoaded(why)) return {Status::Fail, why};
  // Fewer desktops between two configures: a plugin that kept the count
  // from before asks for a desktop that has gone.
  const std::vector<std::string>& all = options_.desktops;
  const std::size_t fewer = all.size() / 2;
  std::string change;
  if (fewer > 0) {
    const std::vector<std::string> kept(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(fewer));
    const std::string count = std::to_string(fewer);
    for (const std::string& command :
         {std::string("configure"), "desktops " + ScriptText(kept), "desktopcount " + count, std::string("configure"),
          "switched 1 " + count, "desktops " + ScriptText(all), "desktopcount " + std::to_string(all.size())})
      if (!Send(command, why)) return {Status::Fail, why};
    change = ", before and after the host went from " + std::to_string(all.size()) + " desktops to " + count;
  }
  std::size_t named = 0;
  std::vector<std::string> outside;
  for (const RequestRecord& request : requests_.Since(0)) {
    if (!request.desktop) continue;
    ++named;
    if (*request.desktop < 1 || *request.desktop > request.desktopCount)
      outside.push_back(request.line + " (the host had " + std::to_string(request.desktopCount) + " desktops)");
  }
  if (!outside.empty())
    return {Status::Warn, std::to_string(outside.size()) + " of " + std::to_string(named) +
                              " requests named a desktop outside 1 to the count" + change +
                              "; the first: " + outside.front()};
  if (named == 0)
    return {Status::Skip,
            "the plugin named no desktop (CD_GETDESKTOPNAME, MSG_SWITCHDESKTOP) while it was loaded, "
            "configured and switched" +
                change};
  return {Status::Pass, std::to_string(named) + " requests named a desktop, each from 1 to the count" + change};
}

Checker::Result Checker::OptionTypes() {
  // The host keeps an option's value under its plugin's name and ID, whatever the instance.
  std::map<std::int32_t, std::string> pluginNames;
  std::map<std::pair<std::string, std::int32_t>, std::map<std::uint8_t, std::string>> types;
  for (const RequestRecord& request : requests_.Since(0)) {
    if (!request.accepted) continue;
    if (request.IsRecord(zelmik::CD_CONNECT)) pluginNames[request.plugin] = request.name;
    if (!request.IsRecord(zelmik::CD_REGISTEROPTION)) continue;
    auto& byType = types[{pluginNames[request.plugin], request.id}];
    byType.try_emplace(request.optionType, request.line);
    if (byType.size() > 1)
      return {Status::Fail, "option " + std::to_string(request.id) +
                                " registered with two types: " + byType.begin()->second + ", then " + request.line};
  }
  if (types.empty()) return {Status::Skip, "the plugin registered no option"};
  return {Status::Pass, std::to_string(types.size()) + " option(s), each registered with one type"};
}

Checker::Result Checker::NamesInCodePage() {
  // A name in the host's ANSI code page arrives as the plugin's conversion
  // made it: a character that the code page cannot hold became '?'. The
  // bytes cannot tell that from a question mark meant as one, so any '?' warns.
  std::size_t names = 0;
  std::vector<std::string> questioned;
  for (const RequestRecord& request : requests_.Since(0)) {
    const bool named = request.IsRecord(zelmik::CD_CONNECT) || request.IsRecord(zelmik::CD_REGISTEROPTION) ||
                       request.IsRecord(zelmik::CD_REGISTERHOTKEY) || request.IsRecord(zelmik::CD_INSERTMAINMENUITEM);
    if (!named || !request.accepted) continue;
    ++names;
    if (request.name.find('?') != std::string::npos) questioned.push_back(request.line);
  }
  if (!questioned.empty())
    return {Status::Warn, std::to_string(questioned.size()) +
                              " registered name(s) hold a '?', which is what a character becomes that the ANSI "
                              "code page cannot hold; the first: " +
                              questioned.front()};
  return {Status::Pass, std::to_string(names) + " name(s) registered, none with a '?'"};
}

Checker::Result Checker::PromptAnswers() {
  const std::vector<AnswerRecord> answers = requests_.Answers();
  if (answers.empty()) return {Status::Skip, "nothing was sent to the plugin"};
  const AnswerRecord* slowest = &answers.front();
  std::size_t slow = 0;
  const AnswerRecord* firstSlow = nullptr;
  for (const AnswerRecord& answer : answers) {
    if (answer.took > slowest->took) slowest = &answer;
    if (answer.took.count() <= static_cast<long long>(options_.slowMs)) continue;
    ++slow;
    if (!firstSlow) firstSlow = &answer;
  }
  auto describe = [](const AnswerRecord& answer) {
    return answer.line + " after " + std::to_string(answer.took.count()) + " ms";
  };
  const std::string limit = std::to_string(options_.slowMs) + " ms";
  if (slow > 0)
    return {Status::Warn, std::to_string(slow) + " of " + std::to_string(answers.size()) +
                              " messages were answered after more than " + limit +
                              ", the host waiting all that time; the first: " + describe(*firstSlow) +
                              "; the slowest: " + describe(*slowest)};
  return {Status::Pass, std::to_string(answers.size()) + " messages, each answered within " + limit +
                            " (the slowest: " + describe(*slowest) + ")"};
}

Checker::Result Checker::NoDiagnostics() {
  if (options_.faultLog.empty())
    return {Status::Skip,
            "Wine prints the connector's reports of misuse only on its own standard error: run the "
            "check through zelmik-check.sh to see them"};
  char debug[256] = {};
  if (!GetEnvironmentVariableA("WINEDEBUG", debug, sizeof debug) ||
      std::string(debug).find("+debugstr") == std::string::npos)
    return {Status::Skip,
            std::string("WINEDEBUG=") + debug + " hides the connector's reports of misuse (add warn+debugstr)"};
  if (!diagnostics_.empty())
    return {Status::Fail, std::to_string(diagnostics_.size()) + " report(s) of misuse, the first: " + diagnostics_[0]};
  return {Status::Pass, "no report of misuse (no OutputDebugString line starting \"Zelmik: \")"};
}

Checker::Result Checker::NoWindowFaults() {
  if (options_.faultLog.empty())
    return {Status::Skip,
            "Wine reports the faults it swallows in window procedures only on its own standard error: "
            "run the check through zelmik-check.sh to see them"};
  char debug[256] = {};
  if (GetEnvironmentVariableA("WINEDEBUG", debug, sizeof debug) && std::string(debug).find("seh") == std::string::npos)
    return {Status::Skip, std::string("WINEDEBUG=") + debug + " hides Wine's reports of faults (add err+seh)"};
  if (!faults_.empty())
    return {Status::Fail, std::to_string(faults_.size()) + " fault(s) in window procedures, the first: " + faults_[0]};
  return {Status::Pass, "Wine reported no fault in a window procedure"};
}

}  // namespace hostsim
