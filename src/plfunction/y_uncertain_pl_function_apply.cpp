// The read-outs of yUncertainPLFunction: the range at a number and over an interval,
// and the mean function.
#include <cmath>
#include <iostream>
#include <iterator>

#include "detail/checks.hpp"
#include "detail/diagnostics.hpp"
#include "detail/interpolation.hpp"
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"
#include "dubrix/xml/number_text.hpp"

namespace PLFunction {

Interval::RealInterval yUncertainPLFunction::Apply(const yUncertainPLFunction& plf,
                                                   double xval) const {
  constexpr const char* kOperation = "yUncertainPLFunction::Apply";
  if (plf.points_.empty()) {
    Dubrix::detail::ThrowInvalidArgument(
        kOperation, "the function has no points (x " + Dubrix::Xml::FormatDouble(xval) + ")");
  }
  // NaN is neither a key nor between two keys: there is no range to give.
  if (std::isnan(xval)) Dubrix::detail::ThrowInvalidArgument(kOperation, "x nan is not a number");

  const auto right = plf.points_.lower_bound(xval);  // first key >= xval
  if (right != plf.points_.end() && right->first == xval) {
    const Tuple hull = getMin_Max(plf, xval);
    return Interval::RealInterval(hull.first, hull.second, false);
  }
  // The range is constant beyond the first and the last key.
  if (right == plf.points_.begin()) {
    const Tuple hull = getMin_Max(plf, right->first);
    return Interval::RealInterval(hull.first, hull.second, false);
  }
  if (right == plf.points_.end()) {
    const Tuple hull = getMin_Max(plf, std::prev(right)->first);
    return Interval::RealInterval(hull.first, hull.second, false);
  }

  const double x1 = std::prev(right)->first;
  const double x2 = right->first;
  const Tuple hull1 = getMin_Max(plf, x1);
  const Tuple hull2 = getMin_Max(plf, x2);
  const double min1 = hull1.first, max1 = hull1.second;
  const double min2 = hull2.first, max2 = hull2.second;
  const double su = (max2 - max1) / (x2 - x1);
  const double bu = max2 - su * x2;
  const double sl = (min2 - min1) / (x2 - x1);
  const double bl = min2 - sl * x2;
  const bool finite_ends = std::isfinite(min1) && std::isfinite(max1) && std::isfinite(min2) &&
                           std::isfinite(max2) && std::isfinite(x1) && std::isfinite(x2);
  if (std::isnan(su) && std::isnan(bu) && std::isnan(sl) && std::isnan(bl) && !finite_ends) {
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kApplyNan);
    return Interval::RealInterval();
  }
  // Keys or hulls so far apart that a difference overflows give no usable slope or
  // intercept: such a line is interpolated from the fraction of the way instead.
  const auto line = [&](double slope, double intercept, double y1, double y2) {
    const double y = slope * xval + intercept;
    if (std::isfinite(y) && std::isfinite(x2 - x1)) [[likely]]
      return y;
    if (!std::isfinite(xval) || !std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) ||
        !std::isfinite(y2)) {
      return y;
    }
    return Dubrix::detail::Between(y1, y2, Dubrix::detail::Fraction(xval, x1, x2));
  };
  return Interval::RealInterval(line(sl, bl, min1, min2), line(su, bu, max1, max2), false);
}

Interval::RealInterval yUncertainPLFunction::Apply(const yUncertainPLFunction& plf,
                                                   Interval::RealInterval ii) const {
  const double lo = ii.getlowerBound();
  const double hi = ii.getupperBound();
  if (lo > hi) return Interval::RealInterval(1.0, 0.0, false);

  // Between neighbouring keys both bounds are linear, so the extremes over [lo, hi]
  // lie at its ends or at the keys inside it.
  // Both ends first: they refuse an empty function and NaN bounds, so the walk
  // below runs over a well-ordered range.
  Interval::RealInterval result = Apply(plf, lo);
  const Interval::RealInterval at_hi = Apply(plf, hi);
  if (lo < hi) {
    const auto last = plf.points_.lower_bound(hi);  // keys from here on are >= hi
    for (auto key = plf.points_.upper_bound(lo); key != last; ++key) {
      result = Interval::RealInterval::interval_union(result, Apply(plf, key->first));
    }
  }
  return Interval::RealInterval::interval_union(result, at_hi);
}

CertainPLFunction yUncertainPLFunction::MeanPLF() const {
  CertainPLFunction result;
  for (const auto& [x, pud] : points_) result.addPoint(x, Numeric_PUD::RealPUD::Mean(pud));
  return result;
}

}  // namespace PLFunction
