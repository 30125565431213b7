// Sums two distributions through the installed library and checks the result.
#include <dubrix/dubrix.hpp>

#include <cmath>
#include <iostream>

int main() {
  using Numeric_PUD::RealPUD;
  const RealPUD x({{Interval::RealInterval(0.0, 1.0, false), 1.0}}, false);
  const RealPUD y({{Interval::RealInterval(2.0, 4.0, false), 1.0}}, false);
  const RealPUD sum = x + y;
  // The reduction to 15 pieces drops a little probability, so the mean of the
  // result is close to, not exactly, 0.5 + 3.
  const double mean = RealPUD::Mean(sum);
  const bool ok = !sum.pieces.empty() && sum.pieces.size() <= 15 && std::fabs(mean - 3.5) < 0.05 &&
                  sum.pieces.front().ri.getlowerBound() >= 2.0 &&
                  sum.pieces.back().ri.getupperBound() <= 5.0;
  std::cout << "mean of the sum: " << mean << (ok ? " (ok)" : " (WRONG)") << std::endl;
  return ok ? 0 : 1;
}
