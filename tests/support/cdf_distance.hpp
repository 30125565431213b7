// The distance of a result's CDF from an exact one, read on a fine grid and on both
// sides of every bound of the result (where a piecewise-linear CDF bends or jumps).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "dubrix/distribution/queries.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace dubrix_test {

// The positions to read x at: a grid of [lo, hi] and both sides of each bound of x.
inline std::vector<double> ReadingPositions(const Numeric_PUD::RealPUD& x, double lo, double hi,
                                            int grid = 4000) {
  std::vector<double> ts;
  for (int i = 0; i <= grid; ++i) ts.push_back(lo + (hi - lo) * i / grid);
  for (const Numeric_PUD::RealPUD::_PUD& p : x.pieces) {
    for (const double e : {p.ri.getlowerBound(), p.ri.getupperBound()}) {
      ts.push_back(e);
      ts.push_back(std::nextafter(e, -std::numeric_limits<double>::infinity()));
    }
  }
  std::sort(ts.begin(), ts.end());
  return ts;
}

// sup |Cdf(x, t) − exact(t)| over ReadingPositions.
inline double CdfDistance(const Numeric_PUD::RealPUD& x, const std::function<double(double)>& exact,
                          double lo, double hi) {
  double worst = 0.0;
  for (const double t : ReadingPositions(x, lo, hi)) {
    worst = std::max(worst, std::fabs(Numeric_PUD::Cdf(x, t) - exact(t)));
  }
  return worst;
}

// The standard normal CDF.
inline double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

}  // namespace dubrix_test
