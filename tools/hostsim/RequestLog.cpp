/*
 * Records requests in order of arrival and lets other threads wait for them. Open adds an
 * unfinished record and returns its index, Close fills that record in and wakes the waiters, and
 * WaitFor scans for a finished one. Records are not removed, so an index stays good for the log's
 * life. One mutex guards requests and answers, and readers get copies.
 */
#include "RequestLog.h"

#include <algorithm>

namespace hostsim {

std::size_t RequestLog::Open(UINT message, std::uint32_t code) {
  std::lock_guard lock(mutex_);
  RequestRecord record;
  record.message = message;
  record.code = code;
  records_.push_back(std::move(record));
  return records_.size() - 1;
}

void RequestLog::Close(std::size_t index, RequestRecord served) {
  {
    std::lock_guard lock(mutex_);
    if (index >= records_.size()) return;
    // What Open noted wins over what the caller filled in, so a record keeps the message and code
    // it arrived with.
    served.message = records_[index].message;
    served.code = records_[index].code;
    served.done = true;
    records_[index] = std::move(served);
  }
  changed_.notify_all();
}

void RequestLog::Answered(AnswerRecord answer) {
  // Wakes no waiter, as WaitFor looks only at requests.
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<AnswerRecord> RequestLog::Answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

std::size_t RequestLog::Size() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

std::vector<RequestRecord> RequestLog::Since(std::size_t index) const {
  std::lock_guard lock(mutex_);
  if (index >= records_.size()) return {};
  return {records_.begin() + static_cast<std::ptrdiff_t>(index), records_.end()};
}

std::optional<RequestRecord> RequestLog::WaitFor(std::size_t& index,
                                                 const std::function<bool(const RequestRecord&)>& wanted,
                                                 std::chrono::milliseconds limit,
                                                 const std::function<bool()>& worthWaiting) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Records are finished out of order (nested ones first): look at every one
    // from `index`, and move `index` only past those that are done.
    bool allDone = true;
    for (std::size_t i = index; i < records_.size(); ++i) {
      if (!records_[i].done) {
        allDone = false;
        continue;
      }
      // wanted runs with the mutex held, so it must not call the log.
      if (wanted(records_[i])) {
        index = i + 1;
        return records_[i];
      }
      // With record 0 done, 1 open and 2 done but unwanted, index goes from 0 to 1, so the next
      // pass looks at 1 and 2 again.
      if (allDone) index = i + 1;
    }
    // Tested after the scan, so a limit of 0 still looks once.
    if (std::chrono::steady_clock::now() >= deadline || !worthWaiting()) return std::nullopt;
    // A plugin that ends says nothing: look at it again now and then.
    auto slice = std::min<std::chrono::steady_clock::duration>(deadline - std::chrono::steady_clock::now(),
                                                               std::chrono::milliseconds(100));
    changed_.wait_for(lock, slice);
  }
}

}  // namespace hostsim
