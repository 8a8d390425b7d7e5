// Order statistics of a series of timings.
#pragma once

#include <vector>

namespace bench {

struct Summary {
  double median = 0;
  double p99 = 0;
  std::size_t count = 0;
};

// Nearest-rank percentiles of the samples (any unit); an empty series gives
// zeros.
Summary Summarize(std::vector<double> samples);

}  // namespace bench
