// The simulator's readable transcript: every line goes to standard output as
// it happens, and is kept so that the script can wait for it. Lines are
// written by the host window's thread and read by the script's thread.
//
// Prefixes:  ""    a request received from a plugin, decoded
//            "! "  a request that is malformed or cannot be served
//            "> "  a message the simulator sends
//            "< "  the answer to a message the simulator sent
//            "# "  a note (processes, settings file, dialog state)
//            "! "  also a failed expectation or a script error (never matched)
//            "! "  also a plugin process that ended before it registered: a
//                  wait for a line stops there
//            "  "  raw bytes (--verbose)
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

enum class LineKind { Request, Problem, Sent, Answer, Note, Failure, Ended, Raw };

class Transcript {
 public:
  // Where the script has read up to; lines before it are never matched again.
  struct Cursor {
    std::size_t next = 0;
    // The Ended line at which the last wait stopped; empty when it did not.
    std::string stoppedAt;
  };

  // `echo`: every line also goes to standard output as it comes.
  explicit Transcript(bool echo = true) : echo_(echo) {}

  void Add(LineKind kind, const std::string& text);
  void Request(const std::string& text) { Add(LineKind::Request, text); }
  void Problem(const std::string& text) { Add(LineKind::Problem, text); }
  void Sent(const std::string& text) { Add(LineKind::Sent, text); }
  void Answer(const std::string& text) { Add(LineKind::Answer, text); }
  void Note(const std::string& text) { Add(LineKind::Note, text); }
  void Failure(const std::string& text) { Add(LineKind::Failure, text); }
  void Ended(const std::string& text) { Add(LineKind::Ended, text); }
  void Raw(const std::string& text) { Add(LineKind::Raw, text); }

  // Waits until a line of any kind but Raw and Failure after the cursor
  // matches; the cursor moves past it. Nullopt on timeout, and at an Ended
  // line (the cursor moves past it, and keeps it in stoppedAt): nothing the
  // wait is for can come from a plugin that has gone.
  std::optional<std::string> WaitFor(const std::string& pattern, std::chrono::milliseconds limit, Cursor& cursor);
  // The next Request or Problem line after the cursor, waiting for it; the
  // cursor moves past it. Nullopt on timeout, and at an Ended line, as WaitFor.
  std::optional<std::string> NextReceived(std::chrono::milliseconds limit, Cursor& cursor);
  // Watches Request and Problem lines after the cursor for the whole time;
  // returns the first that matches. The cursor ends after every line seen.
  std::optional<std::string> FindWithin(const std::string& pattern, std::chrono::milliseconds period, Cursor& cursor);

  // The Request and Problem lines after the cursor, which moves to the end.
  std::vector<std::string> ReceivedSince(Cursor& cursor);
  // A cursor at the end: what has been written so far is behind it.
  Cursor End() const;
  // The first Request or Problem line after the cursor, if any, with its kind.
  std::optional<std::pair<LineKind, std::string>> FirstReceived(Cursor from) const;

  // Problem lines so far (requests the simulator could not accept).
  std::size_t ProblemCount() const;

 private:
  struct Line {
    LineKind kind;
    std::string text;  // with its prefix
  };
  // True at an Ended line, which the cursor then passes and keeps.
  static bool StopsAt(const Line& line, Cursor& cursor);
  static bool IsReceived(LineKind kind) { return kind == LineKind::Request || kind == LineKind::Problem; }

  const bool echo_;
  mutable std::mutex mutex_;
  std::condition_variable added_;
  std::vector<Line> lines_;
  std::size_t problems_ = 0;
};

}  // namespace hostsim
