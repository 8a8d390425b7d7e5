// The performance counter as the one clock of every measurement.
#pragma once

#include <windows.h>

#include <cstdint>

namespace bench {

inline std::int64_t Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

inline double TicksToMicroseconds(std::int64_t ticks) {
  static const double perSecond = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  return static_cast<double>(ticks) * 1e6 / perSecond;
}

}  // namespace bench
