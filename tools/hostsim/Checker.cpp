#include "Checker.h"

#include <cstdio>
#include <memory>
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

// Notifications that every plugin must answer, whether it uses them or not.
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

// Text answers beyond the protocol: none, negative, and past the 1024-byte block.
const std::int32_t kHostileCounts[] = {0, -1, INT32_MIN, 1025, 4096, 65536, INT32_MAX};

std::string Between(const std::string& line, const std::string& before, const std::string& after) {
  std::size_t start = line.find(before);
  if (start == std::string::npos) return {};
  start += before.size();
  std::size_t end = after.empty() ? std::string::npos : line.find(after, start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Waits for a line as Transcript::WaitFor does, but gives up as soon as
// `gone()` says that nothing more can come.
template <typename Gone>
std::optional<std::string> WaitForLine(Transcript& transcript, const std::string& pattern, DWORD limitMs,
                                       Transcript::Cursor& cursor, Gone gone) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                            std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    if (auto line = transcript.WaitFor(pattern, std::min(left, std::chrono::milliseconds(200)), cursor)) return line;
    if (gone()) return transcript.WaitFor(pattern, std::chrono::milliseconds(0), cursor);
  }
}

}  // namespace

const Checker::Check Checker::kChecks[] = {
    {"registers", &Checker::Registers, false},
    {"reply-block", &Checker::ReplyBlock, true},
    {"notifications", &Checker::Notifications, true},
    {"malformed-records", &Checker::MalformedRecords, true},
    {"hostile-text-answers", &Checker::HostileTextAnswers, true},
    {"shutdown", &Checker::Shutdown, true},
    {"nested-shutdown", &Checker::NestedShutdown, true},
    {"host-dies", &Checker::HostDies, true},
    {"no-window-faults", &Checker::NoWindowFaults, false},
};

Checker::Checker(const Options& options, Transcript& transcript, Launcher& launcher, HostWindow& host)
    : options_(options), transcript_(transcript), launcher_(launcher), host_(host), limitMs_(options.timeoutMs) {}

int Checker::Run() {
  int counts[4] = {};
  std::printf("checking %s (time limit %u ms)\n", options_.checkPath.c_str(), static_cast<unsigned>(limitMs_));
  for (const Check& check : kChecks) {
    Result result = check.needsPlugin && !registered_ ? Result{Status::Skip, "the plugin never registered"}
                                                      : (this->*check.run)();
    // A fault that Wine swallowed while the check ran fails it, whatever it
    // saw; the next check gets a plugin that has not been through it.
    for (const auto& fault : NewFaults()) {
      if (result.status != Status::Fail) result = {Status::Fail, "a window procedure faulted: " + fault};
      faults_.push_back(fault);
      EndInstance();
    }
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
  Transcript::Cursor cursor = transcript_.End();
  auto processId = launcher_.Start(options_.checkPath, {});
  if (!processId) {
    why = "cannot start " + options_.checkPath;
    return std::nullopt;
  }
  auto gone = [this] { return launcher_.LatestExitCode().has_value(); };
  auto line = WaitForLine(transcript_, "*CD_CONNECT name=", limitMs_, cursor, gone);
  if (!line) {
    auto code = launcher_.LatestExitCode();
    why = code ? "its process ended with code " + std::to_string(*code) + " before it registered"
               : "no CD_CONNECT within " + std::to_string(limitMs_) + " ms";
    EndInstance();
    return std::nullopt;
  }
  if (line->rfind("! ", 0) == 0) {
    why = "its registration was refused: " + line->substr(2);
    EndInstance();
    return std::nullopt;
  }
  Instance instance;
  instance.processId = *processId;
  instance.quotedName = Between(*line, "name=", " -> ");
  instance.number = static_cast<std::int32_t>(std::stol(Between(*line, "-> plugin=", "")));
  // Its registration is done when it reads its messages; a plugin that
  // announces its reply block does so right after CD_CONNECT.
  launcher_.WaitUntilIdle(limitMs_);
  instance.replyBlock = transcript_
                            .WaitFor("*CD_SHAREDMEMORY plugin=" + std::to_string(instance.number) + " ",
                                     std::chrono::milliseconds(std::min<DWORD>(limitMs_, 1000)), cursor)
                            .has_value();
  instance_ = instance;
  return instance;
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
  instance_.reset();
  return false;
}

void Checker::EndInstance() {
  launcher_.EndRunning(0);
  instance_.reset();
}

TestHooks Checker::ReadHooks() {
  auto copy = std::make_shared<TestHooks>();
  host_.WithTestHooks([copy](TestHooks& hooks) { *copy = hooks; }, limitMs_);
  return *copy;
}

Checker::Result Checker::EndsWithDisconnect(std::int32_t number, Transcript::Cursor since, const std::string& what) {
  if (!launcher_.WaitExit(limitMs_)) {
    EndInstance();
    return {Status::Fail, "still running " + std::to_string(limitMs_) + " ms after " + what};
  }
  auto code = launcher_.LatestExitCode();
  instance_.reset();
  const std::string disconnect = "MSG_DISCONNECT plugin=" + std::to_string(number) + " ";
  std::vector<std::string> received = transcript_.ReceivedSince(since);
  std::size_t last = received.size();
  for (std::size_t i = 0; i < received.size(); ++i)
    if (received[i].rfind(disconnect, 0) == 0) last = i;
  if (last == received.size()) return {Status::Fail, "it ended after " + what + " without MSG_DISCONNECT"};
  if (last + 1 < received.size())
    return {Status::Fail, "MSG_DISCONNECT was not its last request: then came " + received[last + 1]};
  return {Status::Pass, "after " + what + ", MSG_DISCONNECT was its last request and its process ended (code " +
                            std::to_string(code.value_or(0)) + ")"};
}

std::vector<std::string> Checker::NewFaults() {
  std::vector<std::string> found;
  if (options_.faultLog.empty()) return found;
  zelmik::UniqueHandle file(CreateFileA(DosPath(options_.faultLog).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
  if (!file) return found;
  LARGE_INTEGER offset;
  offset.QuadPart = static_cast<LONGLONG>(faultLogRead_);
  if (!SetFilePointerEx(file.Get(), offset, nullptr, FILE_BEGIN)) return found;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  // Only whole lines: a line still being written is read next time.
  std::size_t end = text.rfind('\n');
  if (end == std::string::npos) return found;
  faultLogRead_ += end + 1;
  std::size_t start = 0;
  while (start <= end) {
    std::size_t stop = text.find('\n', start);
    std::string line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("ignoring exception") != std::string::npos) found.push_back(line);
    start = stop + 1;
  }
  return found;
}

// ---- The checks ----------------------------------------------------------------

Checker::Result Checker::Registers() {
  std::string why;
  auto instance = StartAndRegister(why);
  if (!instance) return {Status::Fail, why};
  registered_ = true;
  announced_ = instance->replyBlock;
  registeredAs_ = *instance;
  if (!options_.checkName.empty() && instance->quotedName != Quote(options_.checkName))
    return {Status::Fail, "registered as " + instance->quotedName + ", not as " + Quote(options_.checkName)};
  return {Status::Pass, "registered as " + instance->quotedName + " within " + std::to_string(limitMs_) + " ms"};
}

Checker::Result Checker::ReplyBlock() {
  if (!announced_)
    return {Status::Skip,
            "no reply block announced (CD_SHAREDMEMORY) right after its registration: a plugin needs "
            "one only to read text answers"};
  // The announcement as the host took it: a "! " line when it was no mapping name.
  Transcript::Cursor cursor{};
  auto line = transcript_.WaitFor("*CD_SHAREDMEMORY plugin=" + std::to_string(registeredAs_.number) + " ",
                                  std::chrono::milliseconds(0), cursor);
  if (!line) return {Status::Fail, "the announcement is gone from the transcript"};
  if (line->rfind("! ", 0) == 0) return {Status::Fail, line->substr(2)};
  std::string quoted = Between(*line, "name=", "");
  if (quoted != registeredAs_.quotedName)
    return {Status::Fail, "announced " + quoted + ", which is not its name " + registeredAs_.quotedName};
  // The block itself: a named mapping of at least 1024 bytes.
  std::string name = quoted.substr(1, quoted.size() - 2);
  zelmik::UniqueHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
  if (!mapping) return {Status::Fail, "announced " + quoted + ", but no file mapping of that name can be opened"};
  zelmik::MappedView view(mapping.Get(), FILE_MAP_READ);
  MEMORY_BASIC_INFORMATION region{};
  if (!view.Get() || !VirtualQuery(view.Get(), &region, sizeof region) || region.RegionSize < zelmik::REPLY_BLOCK_SIZE)
    return {Status::Fail, "the reply block " + quoted + " is smaller than 1024 bytes"};
  return {Status::Pass, "announced its reply block " + quoted + " of 1024 bytes"};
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
  if (!announced_) return {Status::Skip, "the plugin announced no reply block, so it reads no text answers"};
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
  // every count has been answered once.
  bool sent = true;
  for (int round = 0; round < 8 && sent && ReadHooks().textRequests < static_cast<std::int32_t>(counts.size()); ++round)
    sent = Send(round % 2 == 0 ? "configure" : "load", why);
  const std::int32_t asked = ReadHooks().textRequests;
  host_.WithTestHooks([](TestHooks& hooks) { hooks.hostileCounts.clear(); }, limitMs_);
  if (!sent) return {Status::Fail, why};
  if (asked == 0) return {Status::Skip, "the plugin asked for no text while it was loaded and configured"};
  if (!Send("hotkey 1", why)) return {Status::Fail, "after the hostile text answers, " + why};
  return {Status::Pass, std::to_string(asked) +
                            " text answers with counts 0, -1, -2147483648, 1025, 4096, 65536 and 2147483647 over "
                            "an unterminated block: still running, and answering"};
}

Checker::Result Checker::Shutdown() {
  std::string why;
  if (!EnsureLoaded(why)) return {Status::Fail, why};
  const std::int32_t number = instance_->number;
  Transcript::Cursor since = transcript_.End();
  // A plugin that has ended by the time the answer is seen has done just what it should.
  if (!Send("shutdown", why) && timedOut_) return {Status::Fail, why};
  return EndsWithDisconnect(number, since, "NTF_SHUTDOWN");
}

Checker::Result Checker::NestedShutdown() {
  std::string why;
  if (!StartAndRegister(why)) return {Status::Fail, why};
  const std::int32_t number = instance_->number;
  host_.WithTestHooks(
      [number](TestHooks& hooks) {
        hooks.shutdownInside = number;
        hooks.shutdownSentDuring.clear();
      },
      limitMs_);
  Transcript::Cursor since = transcript_.End();
  // Its own requests come while it is loaded or configured.
  for (const char* command : {"load", "configure"}) {
    if (!ReadHooks().shutdownSentDuring.empty()) break;
    Send(command, why);
    if (!instance_) break;
  }
  const std::string during = ReadHooks().shutdownSentDuring;
  host_.WithTestHooks([](TestHooks& hooks) { hooks.shutdownInside.reset(); }, limitMs_);
  if (during.empty()) {
    EndInstance();
    if (!why.empty()) return {Status::Fail, why};
    return {Status::Skip, "the plugin made no request of its own while it was loaded and configured"};
  }
  if (timedOut_) return {Status::Fail, why};
  return EndsWithDisconnect(number, since, "an NTF_SHUTDOWN inside its " + during);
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
  DWORD pluginId = started ? static_cast<DWORD>(std::stoul(Between(*started, "process=", " "))) : 0;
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
  } else if (WaitForSingleObject(plugin.Get(), limitMs_) == WAIT_OBJECT_0) {
    result = {Status::Pass, "it ended when its host's process died"};
  } else {
    TerminateProcess(plugin.Get(), 1);
    result = {Status::Warn, "still running " + std::to_string(limitMs_) +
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
