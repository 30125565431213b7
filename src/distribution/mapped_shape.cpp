// The density shape of a mapped CDF from samples of f, as the header states the rule.
#include "distribution/internal/mapped_shape.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "distribution/internal/double_double.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double u = kUnitRoundoff;
constexpr double kNothing = std::numeric_limits<double>::infinity();
constexpr int kSteps = 32;
constexpr int kScales[] = {1, 2, 4, 8, 16};
constexpr int kDepth = 6;
// Cuts towards the flat end at distances w·16^-k, k = 1 … 7: the innermost, promised
// nothing, holds 2^-28 of the part. Each cut is a position the proof evaluates, so
// they are spaced widely; a cut's bound on the slope, from the next cut inwards,
// loosens by at most that ratio.
constexpr int kGeometricCuts = 7;
constexpr int kGeometricRatioLog2 = 4;
// Parts read per stretch at most, so that an f whose bend changes sign everywhere
// costs a bounded number of calls.
constexpr int kPartsPerStretch = 1024;

// How f bends on a part: +1 convex, −1 concave, 0 straight within rounding.
enum class Bend { Convex, Concave, Straight, Mixed };

// A part of a stretch whose image [t_lo, t_hi] has a bend, with its allowance
// (kNothing: no promise).
struct Shaped {
  double t_lo, t_hi;
  Bend bend;
  double allowance;
};

bool Finite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

class StretchShaper {
 public:
  StretchShaper(const Stretch& s, const std::function<double(double)>& f, std::vector<Shaped>& out)
      : f_(f),
        out_(out),
        density_(s.prob / (s.upper - s.lower)),
        t_low_(std::min(s.f_lower, s.f_upper)),
        t_high_(std::max(s.f_lower, s.f_upper)),
        rising_(s.f_upper > s.f_lower) {}

  void Read(double a, double fa, double b, double fb, int depth) {
    if (!(a < b)) return;
    if (++parts_ > kPartsPerStretch) return Emit(fa, fb, Bend::Mixed, kNothing);
    std::vector<double> x(kSteps + 1), v(kSteps + 1);
    for (int j = 0; j <= kSteps; ++j) {
      x[j] = j == kSteps ? b : a + (b - a) * j / kSteps;
      v[j] = j == 0 ? fa : (j == kSteps ? fb : f_(x[j]));
    }
    if (!Finite(v)) return Emit(fa, fb, Bend::Mixed, kNothing);
    double largest = 0.0;
    for (double value : v) largest = std::max(largest, std::fabs(value));
    // f within 2 ulps of a smooth function: each value off by e; a second difference
    // by 4e and the rounding of its two operations.
    const double e = 4.0 * u * largest;
    const double trusted = 4.0 * e + 16.0 * u * largest;
    bool convex = false, concave = false;
    // The parts between changes of sign at neighbouring samples: a cut at each end of
    // the step over which the sign changes.
    std::vector<int> splits;
    int last_sign = 0, last_j = 0;
    for (int k : kScales) {
      for (int j = k; j + k <= kSteps; ++j) {
        const double d = v[j - k] - 2.0 * v[j] + v[j + k];
        const int sign = d > trusted ? 1 : (d < -trusted ? -1 : 0);
        convex = convex || sign > 0;
        concave = concave || sign < 0;
        if (k != 1 || sign == 0) continue;
        if (last_sign != 0 && sign != last_sign) {
          if (splits.empty() || splits.back() != last_j) splits.push_back(last_j);
          splits.push_back(j);
        }
        last_sign = sign;
        last_j = j;
      }
    }
    if (convex && concave) {
      if (depth >= kDepth) return Emit(fa, fb, Bend::Mixed, kNothing);
      if (splits.empty()) splits.push_back(kSteps / 2);
      int from = 0;
      for (int j : splits) {
        Read(x[from], v[from], x[j], v[j], depth + 1);
        from = j;
      }
      Read(x[from], v[from], b, fb, depth + 1);
      return;
    }
    if (!convex && !concave) return Straight(x, v, e + trusted);
    Curved(a, fa, b, fb, convex ? Bend::Convex : Bend::Concave, e);
  }

 private:
  // The part's image, clamped to the stretch's, for values of f at its ends in
  // position order: a part whose values run against the stretch is promised nothing.
  void Emit(double f_left, double f_right, Bend bend, double allowance) {
    if (rising_ ? f_right < f_left : f_right > f_left) allowance = kNothing;
    const double lo = std::clamp(std::min(f_left, f_right), t_low_, t_high_);
    const double hi = std::clamp(std::max(f_left, f_right), t_low_, t_high_);
    out_.push_back({lo, hi, allowance == kNothing ? Bend::Mixed : bend, allowance});
  }

  // Within `slack` of the samples' largest departure from the chord, f is a straight
  // line of the chord's slope, whose image of a uniform is uniform.
  void Straight(const std::vector<double>& x, const std::vector<double>& v, double slack) {
    const double rise = v[kSteps] - v[0];
    double departure = 0.0;
    for (int j = 1; j < kSteps; ++j) {
      departure = std::max(departure, std::fabs(v[j] - (v[0] + rise * j / kSteps)));
    }
    const double slope = std::fabs(rise) / (x[kSteps] - x[0]);
    const double allowance = slope > 0.0 ? density_ * (departure + slack) / slope : kNothing;
    Emit(v[0], v[kSteps], Bend::Straight, std::isfinite(allowance) ? allowance : kNothing);
  }

  // Cuts from the flat end, where |f'| is smallest (the density highest): the left
  // end of a rising convex part or a falling concave one, the right end otherwise.
  void Curved(double a, double fa, double b, double fb, Bend bend, double e) {
    const bool flat_left = (bend == Bend::Convex) == (fb > fa);
    const double flat = flat_left ? a : b, far = flat_left ? b : a;
    const double f_flat = flat_left ? fa : fb, f_far = flat_left ? fb : fa;
    const double w = b - a;
    std::vector<double> c = {flat}, fc = {f_flat};
    for (int k = kGeometricCuts; k >= 1; --k) {
      const double step = std::ldexp(w, -kGeometricRatioLog2 * k);
      const double at = flat_left ? flat + step : flat - step;
      if (at == c.back() || !(flat_left ? at < far : at > far)) continue;
      const double value = f_(at);
      if (!std::isfinite(value)) return Emit(fa, fb, Bend::Mixed, kNothing);
      c.push_back(at);
      fc.push_back(value);
    }
    c.push_back(far);
    fc.push_back(f_far);
    for (std::size_t k = 0; k + 1 < c.size(); ++k) {
      double allowance = kNothing;
      if (k > 0) {
        const double slope = (std::fabs(fc[k] - fc[k - 1]) - 2.0 * e) / std::fabs(c[k] - c[k - 1]);
        if (slope > 0.0) allowance = density_ * 2.0 * e / slope;
        if (!std::isfinite(allowance)) allowance = kNothing;
      }
      if (flat_left) {
        Emit(fc[k], fc[k + 1], bend, allowance);
      } else {
        Emit(fc[k + 1], fc[k], bend, allowance);
      }
    }
  }

  const std::function<double(double)>& f_;
  std::vector<Shaped>& out_;
  double density_, t_low_, t_high_;
  bool rising_;
  int parts_ = 0;
};

}  // namespace

ExactCdf::DensityShape MappedShape(const std::vector<Stretch>& stretches,
                                   const std::function<double(double)>& f,
                                   const std::vector<double>& breakpoints) {
  std::vector<Shaped> parts;
  for (const Stretch& s : stretches) {
    if (!(s.upper > s.lower) || s.f_lower == s.f_upper) continue;
    StretchShaper(s, f, parts).Read(s.lower, s.f_lower, s.upper, s.f_upper, 0);
  }
  ExactCdf::DensityShape shape;
  shape.cuts = breakpoints;
  for (const Shaped& p : parts) {
    shape.cuts.push_back(p.t_lo);
    shape.cuts.push_back(p.t_hi);
  }
  std::sort(shape.cuts.begin(), shape.cuts.end());
  shape.cuts.erase(std::unique(shape.cuts.begin(), shape.cuts.end()), shape.cuts.end());
  const std::size_t intervals = shape.cuts.empty() ? 0 : shape.cuts.size() - 1;
  // Where nothing covers an interval the CDF is flat there: convex, allowance 0.
  shape.allowance.assign(intervals, 0.0);
  std::vector<char> convex(intervals, 0), concave(intervals, 0);
  for (const Shaped& p : parts) {
    if (!(p.t_lo < p.t_hi)) continue;
    const auto first = std::lower_bound(shape.cuts.begin(), shape.cuts.end(), p.t_lo);
    const auto last = std::lower_bound(first, shape.cuts.end(), p.t_hi);
    for (auto i = static_cast<std::size_t>(first - shape.cuts.begin());
         i < static_cast<std::size_t>(last - shape.cuts.begin()); ++i) {
      shape.allowance[i] += p.allowance;
      convex[i] = convex[i] || p.bend == Bend::Convex;
      concave[i] = concave[i] || p.bend == Bend::Concave;
    }
  }
  for (std::size_t i = 0; i < intervals; ++i) {
    if (convex[i] && concave[i]) shape.allowance[i] = kNothing;
  }
  return shape;
}

}  // namespace Numeric_PUD::internal
