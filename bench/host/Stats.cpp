#include "Stats.h"

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

double Rank(const std::vector<double>& sorted, double fraction) {
  auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

Summary Summarize(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  Summary s;
  s.count = samples.size();
  // The median of an even series is the mean of its two middle values.
  std::size_t mid = samples.size() / 2;
  s.median = samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
  s.p99 = Rank(samples, 0.99);
  return s;
}

}  // namespace bench
