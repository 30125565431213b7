// The swept CDF: local forms from the double-double global coefficients, their
// evaluation, and the bound on their rounding.
#include "distribution/internal/swept_cdf.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace Numeric_PUD::internal {

namespace {

constexpr double u = kUnitRoundoff;

// g and g' at a breakpoint o, in double-double, and a bound on their rounding
// beyond double-double's (the logarithm is a plain double).
struct BasisAt {
  DoubleDouble g;
  DoubleDouble slope;
  double g_error = 0.0;
  double slope_error = 0.0;
};

// o_from_origin is o − origin in double-double; only the square basis has an origin.
[[gnu::always_inline]] inline BasisAt AtPosition(Basis basis, double o,
                                                 DoubleDouble o_from_origin) {
  switch (basis) {
    case Basis::Square:  // only the sizes are read: the values go by Horner
      return {{o_from_origin.hi * o_from_origin.hi, 0.0}, {2.0 * o_from_origin.hi, 0.0}};
    case Basis::XLogX: {
      if (o == 0.0) return {{0.0, 0.0}, {0.0, 0.0}};
      const double log_o = std::log(o);
      return {TwoProduct(o, log_o), TwoSum(log_o, 1.0), 2.0 * u * std::fabs(o * log_o),
              2.0 * u * std::fabs(log_o)};
    }
    case Basis::Reciprocal: {
      const DoubleDouble g = DoubleDouble{1.0, 0.0} / o;
      return {g, -(g * g)};
    }
  }
  return {};
}

// (1 + r)·log1p(r) − r by its series, for |r| < 1/4 where the direct form cancels.
double XLogXSeries(double r) {
  double power = r * r;
  double sum = 0.0;
  for (int n = 2; n < 40; ++n) {
    const double term = power / (static_cast<double>(n) * static_cast<double>(n - 1));
    sum += (n % 2 == 0) ? term : -term;
    if (std::fabs(term) < 1e-18 * std::fabs(sum)) break;
    power *= r;
  }
  return sum;
}

// φ(t) = g(t) − g(o) − g'(o)·(t − o): zero with zero slope at o, convex on each side.
// One function per basis, so that a loop over many points chooses the basis once.
template <Basis basis>
double PhiOf(double o, double t) {
  if constexpr (basis == Basis::Square) {
    return (t - o) * (t - o);
  } else if constexpr (basis == Basis::XLogX) {
    if (t <= 0.0) return o;  // t·ln(t/o) vanishes at 0
    const double r = (t - o) / o;
    if (std::fabs(r) < 0.25) return o * XLogXSeries(r);
    return t * std::log(t / o) - (t - o);
  } else {
    if (t <= 0.0) return 0.0;  // only reached where top is exactly 0
    return (t - o) * (t - o) / (t * o * o);
  }
}

// The relative rounding of Phi, in units of u.
[[gnu::always_inline]] inline double PhiRounding(Basis basis) {
  switch (basis) {
    case Basis::Square:
      return 4.0;
    case Basis::XLogX:
      return 64.0;
    case Basis::Reciprocal:
      return 8.0;
  }
  return 64.0;
}

// The double-double rounding of the coefficients and of their evaluation at o: each
// of the `events` additions and the few products behind it errs by a small multiple
// of u² of the terms' sizes.
double DoubleDoubleError(const TermSizes& sizes, std::size_t events, double o, const BasisAt& at) {
  const double gamma = (8.0 * static_cast<double>(events) + 64.0) * u * u;
  return gamma * (sizes.constant + sizes.linear * std::fabs(o) + sizes.top * std::fabs(at.g.hi));
}

double SlopeError(const TermSizes& sizes, std::size_t events, const BasisAt& at) {
  const double gamma = (8.0 * static_cast<double>(events) + 64.0) * u * u;
  return gamma * (sizes.linear + sizes.top * std::fabs(at.slope.hi));
}

// The global forms' values and slopes at z, in double-double, each rounded once to a
// double, for `lanes` intervals at once: each step is taken for every lane before the
// next, so that the lanes' chains, which are independent, overlap, where one
// interval's chain alone waits on each of its own steps.
template <Basis basis, std::size_t lanes>
[[gnu::always_inline]] inline void ValuesAndSlopes(const ClosedForm* const* forms,
                                                   const DoubleDouble* z, const BasisAt* at,
                                                   double* value, double* slope) {
  DoubleDouble first[lanes], second[lanes];
  if constexpr (basis == Basis::Square) {
    // Horner: constant + z·(linear + top·z), and the slope linear + 2·top·z.
    for (std::size_t l = 0; l < lanes; ++l) first[l] = forms[l]->top * z[l];  // top·z
    for (std::size_t l = 0; l < lanes; ++l) second[l] = forms[l]->linear + first[l];
    for (std::size_t l = 0; l < lanes; ++l) {
      value[l] = Value(forms[l]->constant + z[l] * second[l]);
    }
    for (std::size_t l = 0; l < lanes; ++l) slope[l] = Value(second[l] + first[l]);
  } else {
    for (std::size_t l = 0; l < lanes; ++l) {
      first[l] = forms[l]->constant + forms[l]->linear * z[l];
    }
    for (std::size_t l = 0; l < lanes; ++l) second[l] = forms[l]->top * at[l].g;
    for (std::size_t l = 0; l < lanes; ++l) value[l] = Value(first[l] + second[l]);
    for (std::size_t l = 0; l < lanes; ++l) {
      slope[l] = Value(forms[l]->linear + forms[l]->top * at[l].slope);
    }
  }
}

}  // namespace

void MakeMonotone(const std::vector<double>& ts, std::vector<double>& out, double total) {
  double running = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0 && ts[i] < ts[i - 1]) running = 0.0;
    out[i] = std::min(std::max(out[i], running), total);
    running = out[i];
  }
}

void SweptCdf::Close(const OpenInterval* intervals, std::size_t count) {
  switch (basis_) {
    case Basis::Square:
      return CloseIn<Basis::Square>(intervals, count);
    case Basis::XLogX:
      return CloseIn<Basis::XLogX>(intervals, count);
    case Basis::Reciprocal:
      return CloseIn<Basis::Reciprocal>(intervals, count);
  }
}

// One loop per basis, so that the basis's arithmetic is inlined and the others' left out.
template <Basis basis>
void SweptCdf::CloseIn(const OpenInterval* intervals, std::size_t count) {
  constexpr std::size_t kLanes = 4;
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) CloseLanes<basis, kLanes>(intervals + i);
  for (; i < count; ++i) CloseLanes<basis, 1>(intervals + i);
}

template <Basis basis, std::size_t lanes>
void SweptCdf::CloseLanes(const OpenInterval* intervals) {
  const ClosedForm* forms[lanes];
  DoubleDouble z[lanes];
  BasisAt at[lanes];
  double value[lanes], slope[lanes];
  for (std::size_t l = 0; l < lanes; ++l) {
    forms[l] = &intervals[l].form;
    z[l] = DoubleDouble{intervals[l].right, 0.0} - origin_;
    at[l] = AtPosition(basis, intervals[l].right, z[l]);
  }
  ValuesAndSlopes<basis, lanes>(forms, z, at, value, slope);
  for (std::size_t l = 0; l < lanes; ++l) {
    const TermSizes& sizes = intervals[l].sizes;
    const double left = intervals[l].left, next = intervals[l].right;
    const std::size_t events = intervals[l].events;
    const double top = Value(forms[l]->top);
    value_.push_back(value[l]);
    slope_.push_back(slope[l]);
    top_.push_back(top);
    // The bound on this interval: the double-double part at o, then the local form's
    // own rounding over the interval, where |t − o| and φ are largest at its left end.
    const double width = (next - left) * (1.0 + 4.0 * u);
    const double phi = top == 0.0 ? 0.0 : PhiOf<basis>(next, left) * (1.0 + PhiRounding(basis) * u);
    const double abs_top = std::fabs(top);
    const double error =
        DoubleDoubleError(sizes, events, next, at[l]) + SlopeError(sizes, events, at[l]) * width +
        abs_top * (at[l].g_error + at[l].slope_error * width) +
        8.0 * u * (std::fabs(value[l]) + std::fabs(slope[l]) * width + abs_top * phi) +
        PhiRounding(basis) * u * abs_top * phi +
        sizes.model * std::max(std::fabs(next), std::fabs(left));
    error_ = std::max(error_, error);
  }
}

void SweptCdf::Finish(const ClosedForm& form, const TermSizes& sizes, std::size_t events) {
  const double last = breakpoints_.back();
  const DoubleDouble z = DoubleDouble{last, 0.0} - origin_;
  const BasisAt at = AtPosition(basis_, last, z);
  const ClosedForm* forms[1] = {&form};
  double slope = 0.0;
  switch (basis_) {
    case Basis::Square:
      ValuesAndSlopes<Basis::Square, 1>(forms, &z, &at, &final_value_, &slope);
      break;
    case Basis::XLogX:
      ValuesAndSlopes<Basis::XLogX, 1>(forms, &z, &at, &final_value_, &slope);
      break;
    case Basis::Reciprocal:
      ValuesAndSlopes<Basis::Reciprocal, 1>(forms, &z, &at, &final_value_, &slope);
      break;
  }
  const double error = DoubleDoubleError(sizes, events, z.hi, at) +
                       std::fabs(Value(form.top)) * at.g_error + 2.0 * u * std::fabs(final_value_) +
                       sizes.model * std::fabs(last);
  error_ = std::max(error_, error);
}

void SweptCdf::Evaluate(const std::vector<double>& ts, std::vector<double>& out,
                        bool left_limits) const {
  out.resize(ts.size());
  if (breakpoints_.empty()) {
    std::fill(out.begin(), out.end(), 0.0);
    return;
  }
  const auto in = [&]<Basis basis>() {
    if (left_limits) return EvaluateIn<basis, true>(ts, out);
    return EvaluateIn<basis, false>(ts, out);
  };
  switch (basis_) {
    case Basis::Square:
      return in.operator()<Basis::Square>();
    case Basis::XLogX:
      return in.operator()<Basis::XLogX>();
    case Basis::Reciprocal:
      return in.operator()<Basis::Reciprocal>();
  }
}

template <Basis basis, bool left_limits>
void SweptCdf::EvaluateIn(const std::vector<double>& ts, std::vector<double>& out) const {
  const std::size_t last = breakpoints_.size() - 1;
  const double* const b = breakpoints_.data();
  const double lowest = b[0], highest = b[last];
  std::size_t k = 0;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const double t = ts[i];
    if (left_limits ? t <= lowest : t < lowest) {
      out[i] = 0.0;
      continue;
    }
    if (left_limits ? t > highest : t >= highest) {
      out[i] = final_value_;
      continue;
    }
    // The interval [b_k, b_{k+1}) holding t, or (b_k, b_{k+1}] for a left limit; a t
    // below the last one (positions not ascending) starts the search again.
    if (t < b[k]) k = 0;
    while (left_limits ? b[k + 1] < t : b[k + 1] <= t) ++k;
    const double o = b[k + 1];
    double f = value_[k] + slope_[k] * (t - o);
    if (top_[k] != 0.0) f += top_[k] * PhiOf<basis>(o, t);
    out[i] = f;
  }
}

}  // namespace Numeric_PUD::internal
