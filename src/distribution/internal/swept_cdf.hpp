// A CDF swept from closed forms: the one representation every exact combination
// builds, whatever the operation.
//
// A producer describes its CDF as a sum of terms, each switched on at a position and
// written in one global basis, F(z) = constant + linear·z + top·g(z), with g(z) = z²
// (sums, differences, extremes), z·ln z (products, z >= 0) or 1/z (quotients, z > 0).
// The coefficients of the switched-on terms are summed in double-double, so that the
// terms of a pair of pieces, added at its first breakpoint and cancelled at its last,
// leave residues of order 2^-104 of their size instead of 2^-53. Between neighbouring
// breakpoints the CDF is then stored in plain doubles in a local form about the
// interval's right end o,
//     F(t) = value + slope·(t − o) + top·φ(t),   φ(t) = g(t) − g(o) − g'(o)·(t − o),
// whose terms are of the size of the probability the interval holds, not of the
// positions, so a value far from 0 (U(1e9, 1e9 + 1) + U(0, 1)) stays accurate. The
// right end is the origin because z·ln z has an infinite slope at 0, where a product
// of two pieces starting at 0 begins.
//
// Positions are doubles rounded in the direction that keeps switching exact: a term
// whose true position s is not a double is switched on at the least double above s,
// so that every double t has t >= s exactly when it is at or above the switch (the
// mirror of a side, evaluated strictly left, is rounded down for the same reason).
// Memory: 32 bytes per interval kept, and whatever the producer's events take.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "distribution/internal/double_double.hpp"
#include "distribution/internal/exact_cdf.hpp"

namespace Numeric_PUD::internal {

enum class Basis { Square, XLogX, Reciprocal };

// MakeMonotone: values made a CDF whatever the rounding, within [0, total] and
// non-decreasing along each ascending run of ts. Neither step moves a value further
// from the exact CDF, which has both properties.
void MakeMonotone(const std::vector<double>& ts, std::vector<double>& out, double total);

// SweepEvent: a term switched on at `position`; the two indices say which term, in
// the producer's own numbering.
struct SweepEvent {
  double position;
  std::uint32_t first;
  std::uint32_t second;
};

// ClosedForm: the global coefficients, F(z) = constant + linear·z + top·g(z), with z
// measured from the sweep's origin.
struct ClosedForm {
  DoubleDouble constant;
  DoubleDouble linear;
  DoubleDouble top;
};

// TermSizes: the sums of the absolute values of every coefficient added, which bound
// the double-double rounding, and `model`, a bound per unit |z| on the error of
// coefficients computed in plain doubles (the logarithms of a product's bounds).
struct TermSizes {
  double constant = 0.0;
  double linear = 0.0;
  double top = 0.0;
  double model = 0.0;
};

class SweptCdf {
 public:
  SweptCdf() = default;

  // Sweep: events in ascending order of position, from `next(event)`, which gives
  // the next one and returns false when there is none (at most `count` of them);
  // contribute(event, form, sizes, atom) adds the event's term to form and sizes and
  // its point mass, if any, to atom. The square basis may take its z from an origin
  // near the support (a sum far from 0 then keeps its coefficients of the size of the
  // support's width); the others are anchored at 0.
  template <class Next, class Contribute>
  static SweptCdf Sweep(Basis basis, std::size_t count, Next&& next, Contribute&& contribute,
                        DoubleDouble origin = {});
  // Sweep over events already sorted by position.
  template <class Contribute>
  static SweptCdf Sweep(Basis basis, const std::vector<SweepEvent>& events, Contribute&& contribute,
                        DoubleDouble origin = {}) {
    std::size_t i = 0;
    return Sweep(
        basis, events.size(),
        [&](SweepEvent& e) {
          if (i == events.size()) return false;
          e = events[i++];
          return true;
        },
        contribute, origin);
  }

  bool Empty() const noexcept { return breakpoints_.empty(); }
  double Lower() const noexcept { return breakpoints_.front(); }
  double Upper() const noexcept { return breakpoints_.back(); }
  const std::vector<double>& Breakpoints() const noexcept { return breakpoints_; }
  const std::vector<Atom>& Atoms() const noexcept { return atoms_; }
  // RoundingError: a bound on |computed − F| of the closed forms the producer gave.
  double RoundingError() const noexcept { return error_; }

  // Evaluate: out[i] = F(ts[i]) for ascending ts, or the left limit F(ts[i]−) with
  // `left_limits`, as computed: neither clamped nor made monotone.
  void Evaluate(const std::vector<double>& ts, std::vector<double>& out, bool left_limits) const;

 private:
  // An interval between neighbouring breakpoints, under the form its left one leaves.
  struct OpenInterval {
    ClosedForm form;
    TermSizes sizes;
    double left;
    double right;
    std::size_t events;
  };
  // The intervals are closed in batches: each one's local form depends only on its own
  // snapshot, so a batch overlaps their long double-double chains, which one interval
  // at a time between the events leaves waiting on each other.
  static constexpr std::size_t kCloseBatch = 16;
  // Close: the local forms of `count` intervals, in ascending order.
  void Close(const OpenInterval* intervals, std::size_t count);
  template <Basis basis>
  void CloseIn(const OpenInterval* intervals, std::size_t count);
  template <Basis basis, std::size_t lanes>
  void CloseLanes(const OpenInterval* intervals);
  void Finish(const ClosedForm& form, const TermSizes& sizes, std::size_t events);
  template <Basis basis, bool left_limits>
  void EvaluateIn(const std::vector<double>& ts, std::vector<double>& out) const;

  Basis basis_ = Basis::Square;
  DoubleDouble origin_;
  std::vector<double> breakpoints_;
  // Per interval [breakpoints_[k], breakpoints_[k + 1]): the local form about its right end.
  std::vector<double> value_;
  std::vector<double> slope_;
  std::vector<double> top_;
  double final_value_ = 0.0;  // F at and beyond the last breakpoint
  std::vector<Atom> atoms_;
  double error_ = 0.0;
};

template <class Next, class Contribute>
SweptCdf SweptCdf::Sweep(Basis basis, std::size_t count, Next&& next, Contribute&& contribute,
                         DoubleDouble origin) {
  SweptCdf cdf;
  cdf.basis_ = basis;
  cdf.origin_ = basis == Basis::Square ? origin : DoubleDouble{};
  SweepEvent event;
  bool more = next(event);
  if (!more) return cdf;
  // At most one interval per event: reserved at once, so nothing is copied as it grows.
  cdf.breakpoints_.reserve(count);
  cdf.value_.reserve(count);
  cdf.slope_.reserve(count);
  cdf.top_.reserve(count);
  ClosedForm form;
  TermSizes sizes;
  std::size_t processed = 0;
  OpenInterval open[kCloseBatch];
  std::size_t pending = 0;
  while (more) {
    const double position = event.position;
    double atom = 0.0;
    do {
      contribute(event, form, sizes, atom);
      ++processed;
      more = next(event);
    } while (more && event.position == position);
    if (atom > 0.0) cdf.atoms_.push_back({position, atom});
    cdf.breakpoints_.push_back(position);
    if (more) {
      open[pending++] = {form, sizes, position, event.position, processed};
      if (pending == kCloseBatch) {
        cdf.Close(open, pending);
        pending = 0;
      }
    } else {
      cdf.Close(open, pending);
      cdf.Finish(form, sizes, processed);
    }
  }
  return cdf;
}

}  // namespace Numeric_PUD::internal
