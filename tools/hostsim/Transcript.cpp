/*
 * Keeps an append-only list of prefixed lines that one thread fills while another reads it through
 * cursors. Add stores a line under the mutex and wakes the waiting readers, which scan from their
 * cursor to the end of the list and sleep until more arrives or the deadline passes. The cursor
 * belongs to the caller, so successive calls must pass the same one to continue where the last
 * stopped.
 */
#include "Transcript.h"

#include <cstdio>

#include "Script.h"

namespace hostsim {
namespace {

const char* Prefix(LineKind kind) {
  switch (kind) {
    case LineKind::Request: return "";
    case LineKind::Problem: return "! ";
    case LineKind::Sent: return "> ";
    case LineKind::Answer: return "< ";
    case LineKind::Note: return "# ";
    case LineKind::Failure: return "! ";
    case LineKind::Ended: return "! ";
    case LineKind::Raw: return "  ";
  }
  return "";
}

}  // namespace

bool Transcript::StopsAt(const Line& line, Cursor& cursor) {
  if (line.kind != LineKind::Ended) return false;
  cursor.stoppedAt = line.text;
  // Stepping past the Ended line lets the next wait go on behind it instead of stopping there
  // again.
  ++cursor.next;
  return true;
}

void Transcript::Add(LineKind kind, const std::string& text) {
  std::lock_guard lock(mutex_);
  std::string line = Prefix(kind) + text;
  // Echoing under the lock keeps standard output in the same order as the stored lines.
  if (echo_) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  lines_.push_back({kind, std::move(line)});
  if (kind == LineKind::Problem) ++problems_;
  added_.notify_all();
}

std::optional<std::string> Transcript::WaitFor(const std::string& pattern, std::chrono::milliseconds limit,
                                               Cursor& cursor) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex_);
  cursor.stoppedAt.clear();
  for (;;) {
    for (; cursor.next < lines_.size(); ++cursor.next) {
      const Line& line = lines_[cursor.next];
      if (StopsAt(line, cursor)) return std::nullopt;
      if (line.kind == LineKind::Raw || line.kind == LineKind::Failure) continue;
      // The stored text includes its prefix, so a pattern is compared with "> ..." for a sent
      // line. The result is a copy, since a later Add may move the vector's elements.
      if (MatchesPattern(pattern, line.text)) return lines_[cursor.next++].text;
    }
    // A line added just as time runs out leaves the cursor short of the end, so it is still
    // scanned before giving up.
    if (added_.wait_until(lock, deadline) == std::cv_status::timeout && cursor.next == lines_.size())
      return std::nullopt;
  }
}

std::optional<std::string> Transcript::NextReceived(std::chrono::milliseconds limit, Cursor& cursor) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex_);
  cursor.stoppedAt.clear();
  for (;;) {
    for (; cursor.next < lines_.size(); ++cursor.next) {
      if (StopsAt(lines_[cursor.next], cursor)) return std::nullopt;
      if (IsReceived(lines_[cursor.next].kind)) return lines_[cursor.next++].text;
    }
    if (added_.wait_until(lock, deadline) == std::cv_status::timeout && cursor.next == lines_.size())
      return std::nullopt;
  }
}

std::optional<std::string> Transcript::FindWithin(const std::string& pattern, std::chrono::milliseconds period,
                                                  Cursor& cursor) {
  auto deadline = std::chrono::steady_clock::now() + period;
  std::unique_lock lock(mutex_);
  std::optional<std::string> found;
  for (;;) {
    for (; cursor.next < lines_.size(); ++cursor.next) {
      const Line& line = lines_[cursor.next];
      if (!found && IsReceived(line.kind) && MatchesPattern(pattern, line.text)) found = line.text;
    }
    if (found) {
      cursor.next = lines_.size();
      return found;
    }
    if (added_.wait_until(lock, deadline) == std::cv_status::timeout && cursor.next == lines_.size())
      return std::nullopt;
  }
}

std::vector<std::string> Transcript::ReceivedSince(Cursor& cursor) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  for (; cursor.next < lines_.size(); ++cursor.next)
    if (IsReceived(lines_[cursor.next].kind)) lines.push_back(lines_[cursor.next].text);
  return lines;
}

Transcript::Cursor Transcript::End() const {
  std::lock_guard lock(mutex_);
  Cursor end;
  end.next = lines_.size();
  return end;
}

// The cursor is taken by value, so looking ahead leaves the caller's position unchanged.
std::optional<std::pair<LineKind, std::string>> Transcript::FirstReceived(Cursor from) const {
  std::lock_guard lock(mutex_);
  for (std::size_t i = from.next; i < lines_.size(); ++i)
    if (IsReceived(lines_[i].kind)) return std::make_pair(lines_[i].kind, lines_[i].text);
  return std::nullopt;
}

std::size_t Transcript::ProblemCount() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

}  // namespace hostsim
