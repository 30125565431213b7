// Map: a function of one distribution, pushed forward segment by segment, and stretch
// by stretch where it turns.
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/combining.hpp"
#include "distribution/internal/exact_operations.hpp"
#include "distribution/internal/memory_limit.hpp"
#include "distribution/internal/monotone_stretches.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

constexpr const char* kMap = "Map";

// f turns inside the support: each piece is split at f's turning points, and the
// stretches, on each of which f is monotone, are segmented and pushed forward, so
// that every segment's image is the range between f at its two ends.
RealPUD MapByStretches(const RealPUD& x, const std::function<double(double)>& f,
                       const Precision& precision) {
  std::vector<RealPUD::_PUD> pieces;
  for (const internal::Stretch& s : internal::MonotoneStretches(x, f, kMap)) {
    pieces.push_back({Interval::RealInterval(s.lower, s.upper, false), s.prob});
  }
  const RealPUD stretches(std::move(pieces), false);
  const internal::SegmentCaller caller{kMap, {}};
  internal::CheckWorkingSetOf(kMap, internal::CountSegments(stretches, caller, precision),
                              "segments",
                              sizeof(RealPUD::_PUD) + internal::PieceBytes(precision.reduction, true));
  const std::vector<RealPUD::_PUD> segments =
      internal::Segment(stretches, precision.segment_probability, caller);
  internal::Accumulator accumulator(kMap, segments.size());
  for (const RealPUD::_PUD& s : segments) {
    const double fl = internal::CheckedValue(f, s.ri.getlowerBound(), kMap);
    const double fu = internal::CheckedValue(f, s.ri.getupperBound(), kMap);
    accumulator.Add(std::min(fl, fu), std::max(fl, fu), s.prob);
  }
  return internal::Reduced(accumulator, precision);
}

}  // namespace

RealPUD Map(const RealPUD& x, const std::function<double(double)>& f, const Precision& precision) {
  internal::CheckPrecision(kMap, precision);
  if (x.unknown) return RealPUD();
  if (precision.combining == Combining::Exact) {
    return internal::MapOperand(x, f, precision, kMap).value;
  }
  const internal::SegmentCaller caller{kMap, {}};
  // Each segment is held as a piece, with f at its two ends, while it is accumulated;
  // neighbouring segments share their ends, and so do their images.
  internal::CheckWorkingSetOf(kMap, internal::CountSegments(x, caller, precision), "segments",
                              sizeof(RealPUD::_PUD) + 2 * sizeof(std::pair<double, double>) +
                                  internal::PieceBytes(precision.reduction, true));
  const std::vector<RealPUD::_PUD> segments =
      internal::Segment(x, precision.segment_probability, caller);
  // f at every segment end, kept with its position for the monotonicity check. The
  // segments of ascending pieces share their ends, so f runs once per end.
  std::vector<std::pair<double, double>> values;
  values.reserve(2 * segments.size());
  const auto value = [&](double t) {
    if (!values.empty() && values.back().first == t) return values.back().second;
    const double v = internal::CheckedValue(f, t, kMap);
    values.emplace_back(t, v);
    return v;
  };
  internal::Accumulator accumulator(kMap, segments.size());
  for (const RealPUD::_PUD& s : segments) {
    const double fl = value(s.ri.getlowerBound());
    const double fu = value(s.ri.getupperBound());
    accumulator.Add(std::min(fl, fu), std::max(fl, fu), s.prob);
  }
  const auto by_position = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(values.begin(), values.end(), by_position)) {
    std::sort(values.begin(), values.end(), by_position);
  }
  int direction = 0;  // +1 rising, −1 falling, 0 not yet known
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double step = values[i].second - values[i - 1].second;
    const int d = step > 0.0 ? 1 : (step < 0.0 ? -1 : 0);
    if (d == 0) continue;
    if (direction == 0) direction = d;
    // Not monotone over the segment ends: f turns inside the support.
    if (d != direction) return MapByStretches(x, f, precision);
  }
  return internal::Reduced(accumulator, precision);
}

}  // namespace Numeric_PUD
