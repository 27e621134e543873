#pragma once
// What the benchmarks that compare against a yardstick share: the number of
// rounds (BENCH_ROUNDS, or a default), which side goes first in a round (the
// sides alternate, so neither always runs on a cold or a warm machine), and
// the median of a side's figures.

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bench {

inline int Rounds(int Default) {
  const char* v = std::getenv("BENCH_ROUNDS");
  const int n = v ? std::atoi(v) : Default;
  return n > 0 ? n : Default;
}

// Round 0 starts with ours, round 1 with the yardstick, and so on.
inline bool OursFirst(int Round) { return Round % 2 == 0; }

inline double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  const size_t n = Values.size();
  return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

}  // namespace bench
