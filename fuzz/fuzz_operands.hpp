// What the arithmetic fuzz targets share: operands read from raw bytes, the checks
// every combined result must pass, and an exact reference CDF of an operation on two
// small operands, bracketed from both sides, against which a stated bound is checked.
#pragma once

#include <dubrix/dubrix.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace fuzz {

// Require: aborts on a broken promise, naming the line of the check that failed.
inline void Require(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "broken promise: %s:%d\n", file, line);
  std::abort();
}
// Require with the exception that should not have been thrown.
inline void Require(bool ok, const std::exception& e, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE()) {
  if (!ok) std::fprintf(stderr, "unexpected: %s\n", e.what());
  Require(ok, file, line);
}

// Bytes: the input read front to back; past its end every byte is 0, so that any
// input, however short, decodes to something.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool Empty() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Scales an operand may live at: ordinary, small and large, near the ends of the
// doubles and subnormal, so that rounding, underflow and overflow are all reached.
inline constexpr double kScales[] = {1.0, 1.0, 1.0, 1e-3, 1e3, 1e-6, 1e6, 1e-300, 1e300, 1e-310};

struct Operand {
  Numeric_PUD::RealPUD x;
  bool poisoned = false;  // a piece every operation must refuse with invalid_argument
  bool ordinary = false;  // scale 1: the reference CDF below is meaningful
};

// ReadOperand: one to `max_pieces` ascending, non-overlapping pieces (points, pieces
// across 0, gaps and zero probabilities included) at one scale. Rarely a piece of
// positive probability gets a NaN or infinite bound, its bounds swapped, or a NaN or
// infinite probability, and rarely the operand is unknown.
inline Operand ReadOperand(Bytes& in, int max_pieces = 3) {
  Operand out;
  const std::uint8_t head = in.Next();
  const double scale = kScales[(head >> 4) % std::size(kScales)];
  out.ordinary = scale == 1.0;
  const int count = 1 + head % max_pieces;
  double at = static_cast<std::int8_t>(in.Next()) / 8.0 * scale;
  std::vector<Numeric_PUD::RealPUD::_PUD> pieces;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t width = in.Next();
    const std::uint8_t prob = in.Next();
    // A width byte below 48 is a point; the rest spread up to 13 times the scale.
    const double w = width < 48 ? 0.0 : (width - 47) / 16.0 * scale;
    const double lower = at, upper = at + w;
    // Probability bytes: 0 stays 0, 1 is tiny, the rest up to 1.
    const double p = prob == 0 ? 0.0 : prob == 1 ? 1e-200 : prob / 255.0;
    pieces.push_back({Interval::RealInterval(lower, upper, false), p});
    at = upper + (in.Next() % 4) * scale / 4.0;  // a gap of 0 makes neighbours touch
  }
  const std::uint8_t special = in.Next();
  if (special >= 248) {
    Numeric_PUD::RealPUD::_PUD& piece = pieces[special % pieces.size()];
    const double l = piece.ri.getlowerBound(), u = piece.ri.getupperBound();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    if (special == 248) piece.ri = Interval::RealInterval(nan, u, false);
    if (special == 249) piece.ri = Interval::RealInterval(l, inf, false);
    if (special == 250) piece.ri = Interval::RealInterval(-inf, u, false);
    if (special == 251) piece.ri = Interval::RealInterval(u + scale, l, false);  // lower > upper
    if (special <= 251) piece.prob = 0.5;
    if (special == 252) piece.prob = nan;
    if (special == 253) piece.prob = inf;
    out.poisoned = special <= 253;
  }
  out.x = Numeric_PUD::RealPUD(std::move(pieces), special == 254);
  return out;
}

// PositiveTotal: the sum of the positive probabilities, what an operation carries.
inline double PositiveTotal(const Numeric_PUD::RealPUD& x) {
  double total = 0.0;
  for (const auto& piece : x.pieces) total += piece.prob > 0.0 ? piece.prob : 0.0;
  return total;
}

// The ends of the pieces of positive probability.
inline std::pair<double, double> PositiveSupport(const Numeric_PUD::RealPUD& x) {
  double lo = INFINITY, hi = -INFINITY;
  for (const auto& piece : x.pieces) {
    if (!(piece.prob > 0.0)) continue;
    lo = std::min(lo, piece.ri.getlowerBound());
    hi = std::max(hi, piece.ri.getupperBound());
  }
  return {lo, hi};
}

// WellFormed: ascending, non-overlapping pieces with finite bounds and finite,
// non-negative probabilities, at most `pieces` of them, known.
inline bool WellFormed(const Numeric_PUD::RealPUD& r, std::size_t pieces) {
  if (r.unknown || r.pieces.size() > pieces) return false;
  for (std::size_t i = 0; i < r.pieces.size(); ++i) {
    const double lower = r.pieces[i].ri.getlowerBound(), upper = r.pieces[i].ri.getupperBound();
    if (!(std::isfinite(lower) && std::isfinite(upper) && lower <= upper)) return false;
    if (!(std::isfinite(r.pieces[i].prob) && r.pieces[i].prob >= 0.0)) return false;
    if (i + 1 < r.pieces.size() && !(upper <= r.pieces[i + 1].ri.getlowerBound())) return false;
  }
  return true;
}

// Near: a and b equal to `relative` of the larger, or both below the smallest normal.
inline bool Near(double a, double b, double relative) {
  const double scale = std::max(std::abs(a), std::abs(b));
  return std::abs(a - b) <= relative * scale || scale < 4.0 * std::numeric_limits<double>::min();
}

enum class Op { Add, Subtract, Multiply, Divide, Max, Min };
inline constexpr Op kOps[] = {Op::Add, Op::Subtract, Op::Multiply, Op::Divide, Op::Max, Op::Min};

inline double Apply(Op op, double a, double b) {
  switch (op) {
    case Op::Add:
      return a + b;
    case Op::Subtract:
      return a - b;
    case Op::Multiply:
      return a * b;
    case Op::Divide:
      return a / b;
    case Op::Max:
      return std::max(a, b);
    case Op::Min:
      return std::min(a, b);
  }
  return 0.0;
}

// Run: x op y through the library's free function of that name, with the trailing
// arguments (a precision, a dependence) passed on. P-boxes combine under unknown
// dependence, the only way they combine.
template <typename T, typename... Rest>
T Run(Op op, const T& x, const T& y, const Rest&... rest) {
  namespace lib = Numeric_PUD;
  namespace ud = Numeric_PUD::unknown_dependence;
  constexpr bool kBox = std::is_same_v<T, Numeric_PUD::PBox>;
  switch (op) {
    case Op::Add:
      if constexpr (kBox)
        return ud::Add(x, y, rest...);
      else
        return lib::Add(x, y, rest...);
    case Op::Subtract:
      if constexpr (kBox)
        return ud::Subtract(x, y, rest...);
      else
        return lib::Subtract(x, y, rest...);
    case Op::Multiply:
      if constexpr (kBox)
        return ud::Multiply(x, y, rest...);
      else
        return lib::Multiply(x, y, rest...);
    case Op::Divide:
      if constexpr (kBox)
        return ud::Divide(x, y, rest...);
      else
        return lib::Divide(x, y, rest...);
    case Op::Max:
      if constexpr (kBox)
        return ud::Max(x, y, rest...);
      else
        return lib::Max(x, y, rest...);
    case Op::Min:
      if constexpr (kBox)
        return ud::Min(x, y, rest...);
      else
        return lib::Min(x, y, rest...);
  }
  return T();
}

// ExactSupport: the range of x op y over the operands' supports, from the corners
// (op is monotone in each argument on each sign of a divisor without 0).
inline std::pair<double, double> ExactSupport(Op op, std::pair<double, double> x,
                                              std::pair<double, double> y) {
  const double c[] = {Apply(op, x.first, y.first), Apply(op, x.first, y.second),
                      Apply(op, x.second, y.first), Apply(op, x.second, y.second)};
  return {*std::min_element(std::begin(c), std::end(c)),
          *std::max_element(std::begin(c), std::end(c))};
}

// RangeOver: the range of x op y over the operands' pieces of positive probability. A
// divisor with pieces on both sides of 0 (none holding it) is read as its negative and
// its positive part, each of one sign: the corners of its whole support would put the
// quotient near 0 where it is near ±x / (the pieces' ends nearest 0).
inline std::pair<double, double> RangeOver(Op op, const Numeric_PUD::RealPUD& x,
                                           const Numeric_PUD::RealPUD& y) {
  const std::pair<double, double> sx = PositiveSupport(x), sy = PositiveSupport(y);
  if (op != Op::Divide || !(sy.first < 0.0 && sy.second > 0.0)) return ExactSupport(op, sx, sy);
  double highest_negative = -INFINITY, lowest_positive = INFINITY;
  for (const auto& piece : y.pieces) {
    if (!(piece.prob > 0.0)) continue;
    if (piece.ri.getupperBound() < 0.0) {
      highest_negative = std::max(highest_negative, piece.ri.getupperBound());
    } else if (piece.ri.getlowerBound() > 0.0) {
      lowest_positive = std::min(lowest_positive, piece.ri.getlowerBound());
    }
  }
  const auto below = ExactSupport(op, sx, {sy.first, highest_negative});
  const auto above = ExactSupport(op, sx, {lowest_positive, sy.second});
  return {std::min(below.first, above.first), std::max(below.second, above.second)};
}

// DividesByZero: a piece of positive probability of y holds 0.
inline bool DividesByZero(const Numeric_PUD::RealPUD& y) {
  for (const auto& piece : y.pieces) {
    if (piece.prob > 0.0 && piece.ri.getlowerBound() <= 0.0 && piece.ri.getupperBound() >= 0.0) {
      return true;
    }
  }
  return false;
}

// P(Y < c) or P(Y <= c) for Y uniform on [b1, b2] (a point when b1 == b2).
inline double Below(double b1, double b2, double c, bool inclusive) {
  if (b1 == b2) return (inclusive ? b1 <= c : b1 < c) ? 1.0 : 0.0;
  if (c <= b1) return 0.0;
  if (c >= b2) return 1.0;
  return (c - b1) / (b2 - b1);
}

// P(a op Y <= t) for the number a and Y uniform on [b1, b2].
inline double PairCdf(Op op, double a, double b1, double b2, double t) {
  const auto at_most = [&](double c) { return Below(b1, b2, c, true); };
  const auto at_least = [&](double c) { return 1.0 - Below(b1, b2, c, false); };
  switch (op) {
    case Op::Add:
      return at_most(t - a);
    case Op::Subtract:
      return at_least(a - t);
    case Op::Multiply:
      if (a > 0.0) return at_most(t / a);
      if (a < 0.0) return at_least(t / a);
      return 0.0 <= t ? 1.0 : 0.0;
    case Op::Divide:  // Y of one sign
      if (t == 0.0) return (b1 > 0.0 ? a <= 0.0 : a >= 0.0) ? 1.0 : 0.0;
      if ((b1 > 0.0) == (t > 0.0)) return at_least(a / t);
      return at_most(a / t);
    case Op::Max:
      return a <= t ? at_most(t) : 0.0;
    case Op::Min:
      return a <= t ? 1.0 : at_most(t);
  }
  return 0.0;
}

// ReferenceCdf: {lo, hi} holding the exact P(X op Y <= t) of independent x and y,
// each divided by its total. For a number a, P(a op Y <= t) is exact; it is monotone
// in a over each piece of x (a product's on each side of 0), so the sums of its
// least and largest values at the ends of `cells` cells bracket its mean over the
// piece. The rounding of the reference itself is met by reading lo at t − slack and
// hi at t + slack.
inline std::pair<double, double> ReferenceCdf(Op op, const Numeric_PUD::RealPUD& x,
                                              const Numeric_PUD::RealPUD& y, double t, double slack,
                                              int cells = 1024) {
  const double tx = PositiveTotal(x), ty = PositiveTotal(y);
  double lo = 0.0, hi = 0.0;
  for (const auto& px : x.pieces) {
    if (!(px.prob > 0.0)) continue;
    for (const auto& py : y.pieces) {
      if (!(py.prob > 0.0)) continue;
      const double b1 = py.ri.getlowerBound(), b2 = py.ri.getupperBound();
      const double weight = (px.prob / tx) * (py.prob / ty);
      const double a1 = px.ri.getlowerBound(), a2 = px.ri.getupperBound();
      if (a1 == a2) {
        lo += weight * PairCdf(op, a1, b1, b2, t - slack);
        hi += weight * PairCdf(op, a1, b1, b2, t + slack);
        continue;
      }
      // Monotone stretches of a: a product's cut at 0.
      std::vector<std::pair<double, double>> parts = {{a1, a2}};
      if (op == Op::Multiply && a1 < 0.0 && a2 > 0.0) parts = {{a1, 0.0}, {0.0, a2}};
      for (const auto& [l, u] : parts) {
        const double share = (u - l) / (a2 - a1);
        double least = 0.0, largest = 0.0;
        // At 0 a product's value jumps: each stretch reads its limit there.
        const auto node = [&](double a, double toward) {
          return op == Op::Multiply && a == 0.0 ? std::nextafter(a, toward) : a;
        };
        double previous_lo = PairCdf(op, node(l, u), b1, b2, t - slack);
        double previous_hi = PairCdf(op, node(l, u), b1, b2, t + slack);
        for (int k = 1; k <= cells; ++k) {
          const double a = node(k == cells ? u : l + (u - l) * k / cells, l);
          const double now_lo = PairCdf(op, a, b1, b2, t - slack);
          const double now_hi = PairCdf(op, a, b1, b2, t + slack);
          least += std::min(previous_lo, now_lo);
          largest += std::max(previous_hi, now_hi);
          previous_lo = now_lo;
          previous_hi = now_hi;
        }
        lo += weight * share * least / cells;
        hi += weight * share * largest / cells;
      }
    }
  }
  return {lo, hi};
}

// CheckAgainstReference: at points across the result's support, the result's CDF lies
// within `bound` of the exact one (1e-9 for the reference's own rounding).
inline void CheckAgainstReference(Op op, const Numeric_PUD::RealPUD& x,
                                  const Numeric_PUD::RealPUD& y, const Numeric_PUD::RealPUD& r,
                                  double bound, std::uint64_t seed) {
  const auto [lo, hi] = PositiveSupport(r);
  const double slack = 1e-12 * std::max({std::abs(lo), std::abs(hi), 1.0});
  std::vector<double> t = {lo, hi, lo + (hi - lo) / 3.0, lo + (hi - lo) / 2.0};
  for (const auto& piece : r.pieces) t.push_back(piece.ri.getupperBound());
  for (int i = 0; i < 4; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    t.push_back(lo + (hi - lo) * static_cast<double>(seed >> 11) * 0x1p-53);
  }
  if (t.size() > 12) t.resize(12);
  const Numeric_PUD::CdfTable table(r);
  for (double v : t) {
    const auto [ref_lo, ref_hi] = ReferenceCdf(op, x, y, v, slack);
    const double f = table.Cdf(v);
    Require(f >= ref_lo - bound - 1e-9 && f <= ref_hi + bound + 1e-9);
  }
}

}  // namespace fuzz

namespace fuzz {

struct ReadPrecisionResult {
  Numeric_PUD::Precision precision;
  bool bad = false;  // every operation must refuse it with invalid_argument
};

// ReadPrecision: exact combining at a budget of pieces or at a target distance; rarely
// a precision every operation must refuse.
inline ReadPrecisionResult ReadPrecision(Bytes& in) {
  using Numeric_PUD::Precision;
  const std::uint8_t b = in.Next();
  constexpr std::int32_t kBudgets[] = {1, 2, 3, 15, 100};
  constexpr double kTargets[] = {1e-1, 1e-2, 1e-4, 1e-6, 1e-7};
  if (b >= 250) {
    Precision bad = Precision::Exact();
    if (b == 250) bad.pieces = 0;
    if (b == 251) bad.target = std::numeric_limits<double>::quiet_NaN();
    if (b == 252) bad.target = -1e-3;
    if (b == 253) bad.reduction = Numeric_PUD::Reduction::Drop;
    if (b == 254) bad.combining = Numeric_PUD::Combining::Segments, bad.target = 1e-3;
    if (b == 255) bad.segment_probability = 0.0;
    return {bad, true};
  }
  if (b % 2 == 0) return {Precision::Exact(kBudgets[(b / 2) % std::size(kBudgets)]), false};
  return {Precision::Target(kTargets[(b / 2) % std::size(kTargets)], 1 + (b / 16) * 300), false};
}

// Seed: FNV-1a of the input, for the points a target draws.
inline std::uint64_t Seed(const std::uint8_t* data, std::size_t size) {
  std::uint64_t state = 14695981039346656037ULL;
  for (std::size_t i = 0; i < size; ++i) state = (state ^ data[i]) * 1099511628211ULL;
  return state;
}

// SameBits: equal pieces, bound for bound and probability for probability.
inline bool SameBits(const Numeric_PUD::RealPUD& a, const Numeric_PUD::RealPUD& b) {
  if (a.unknown != b.unknown || a.pieces.size() != b.pieces.size()) return false;
  for (std::size_t i = 0; i < a.pieces.size(); ++i) {
    const auto& p = a.pieces[i];
    const auto& q = b.pieces[i];
    if (std::bit_cast<std::uint64_t>(p.ri.getlowerBound()) !=
            std::bit_cast<std::uint64_t>(q.ri.getlowerBound()) ||
        std::bit_cast<std::uint64_t>(p.ri.getupperBound()) !=
            std::bit_cast<std::uint64_t>(q.ri.getupperBound()) ||
        std::bit_cast<std::uint64_t>(p.prob) != std::bit_cast<std::uint64_t>(q.prob)) {
      return false;
    }
  }
  return true;
}

// CheckCombined: what every result of x op y keeps, whatever the dependence: a known,
// well-formed result within the budget, the product of the operands' totals (where
// the reduction conserves), and a support inside the range of op over the operands'
// supports, equal to it where `exact_support`.
inline void CheckCombined(Op op, const Numeric_PUD::RealPUD& x, const Numeric_PUD::RealPUD& y,
                          const Numeric_PUD::RealPUD& r, std::size_t budget, bool exact_support,
                          bool conserves = true) {
  Require(WellFormed(r, budget));
  const double tx = PositiveTotal(x), ty = PositiveTotal(y);
  const double total = PositiveTotal(r);
  Require(conserves ? Near(total, tx * ty, 1e-12) : total <= tx * ty * (1.0 + 1e-12));
  if (!(total > 0.0)) return;
  const auto range = RangeOver(op, x, y);
  const auto support = PositiveSupport(r);
  const double tolerance = 1e-12 * std::max(std::abs(range.first), std::abs(range.second)) +
                           8.0 * std::numeric_limits<double>::denorm_min();
  Require(support.first >= range.first - tolerance && support.second <= range.second + tolerance);
  if (exact_support) {
    Require(Near(support.first, range.first, 1e-12) && Near(support.second, range.second, 1e-12));
  }
}

}  // namespace fuzz

namespace fuzz {

// Show: with FUZZ_SHOW set, a distribution written out in full, to read a crash by.
inline void Show(const char* name, const Numeric_PUD::RealPUD& x) {
  if (std::getenv("FUZZ_SHOW") == nullptr) return;
  std::fprintf(stderr, "%s%s:", name, x.unknown ? " (unknown)" : "");
  for (const auto& p : x.pieces) {
    std::fprintf(stderr, " [%.17g, %.17g] %.17g;", p.ri.getlowerBound(), p.ri.getupperBound(),
                 p.prob);
  }
  std::fprintf(stderr, "\n");
}

inline void Show(const Numeric_PUD::Precision& p) {
  if (std::getenv("FUZZ_SHOW") == nullptr) return;
  std::fprintf(stderr, "precision: pieces %d, combining %d, reduction %d, target %g\n", p.pieces,
               static_cast<int>(p.combining), static_cast<int>(p.reduction), p.target);
}

}  // namespace fuzz

namespace fuzz {

// Functions for Map, each with {lo, hi} holding the exact P(f(X) <= t), read from x's
// CDF F a little inside and outside the preimage, for the rounding of f and of its
// inverse (s is that slack).
struct Mapped {
  std::function<double(double)> f;
  std::function<std::pair<double, double>(const Numeric_PUD::CdfTable&, double, double)> cdf;
};

inline const Mapped kMaps[] = {
    {[](double v) { return 2.0 * v + 1.0; },
     [](const Numeric_PUD::CdfTable& F, double t, double s) {
       return std::pair{F.Cdf((t - s - 1.0) / 2.0 - s), F.Cdf((t + s - 1.0) / 2.0 + s)};
     }},
    {[](double v) { return -v; },  // P(X >= -t) = 1 - P(X < -t)
     [](const Numeric_PUD::CdfTable& F, double t, double s) {
       return std::pair{1.0 - F.Cdf(-t + 2.0 * s), 1.0 - F.Cdf(-t - 2.0 * s)};
     }},
    {[](double v) { return v * v * v; },
     [](const Numeric_PUD::CdfTable& F, double t, double s) {
       return std::pair{F.Cdf(std::cbrt(t - s) - s), F.Cdf(std::cbrt(t + s) + s)};
     }},
    {[](double v) { return v * v; },  // turns at 0: P(-sqrt t <= X <= sqrt t)
     [](const Numeric_PUD::CdfTable& F, double t, double s) {
       const double lo = t - s < 0.0 ? 0.0 : std::sqrt(t - s), hi = std::sqrt(std::max(t + s, 0.0));
       return std::pair{t - s < 0.0 ? 0.0 : F.Cdf(lo - s) - F.Cdf(-lo + s),
                        F.Cdf(hi + s) - F.Cdf(-hi - s)};
     }},
};

inline void CheckMap(const Numeric_PUD::RealPUD& x, const Numeric_PUD::RealPUD& r, const Mapped& m,
                     double bound) {
  const auto [lo, hi] = fuzz::PositiveSupport(r);
  const Numeric_PUD::CdfTable in(x), out(r);
  for (int i = 0; i <= 8; ++i) {
    const double t = lo + (hi - lo) * i / 8.0;
    const double slack = 1e-12 * std::max({std::abs(lo), std::abs(hi), 1.0});
    const auto [below, above] = m.cdf(in, t, slack);
    const double f = out.Cdf(t);
    if (std::getenv("FUZZ_SHOW") != nullptr) {
      std::fprintf(stderr, "t %.17g: %.17g in [%.17g, %.17g] +- %g\n", t, f, below, above, bound);
    }
    Require(f >= below - bound - 1e-9 && f <= above + bound + 1e-9);
  }
}

}  // namespace fuzz
