// The exact combination of two operands: each operation's closed forms, handed to
// the one swept representation (distribution/internal/swept_cdf.hpp).
#include "distribution/internal/exact_combination.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/combining.hpp"
#include "distribution/internal/double_double.hpp"
#include "distribution/internal/memory_limit.hpp"
#include "distribution/internal/segmentation.hpp"
#include "distribution/internal/swept_cdf.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double u = kUnitRoundoff;

// What the sweep keeps per interval: its breakpoint, value, slope and top; and per
// breakpoint of a product or quotient also its event, sorted before the sweep.
constexpr std::uint64_t kBytesPerInterval = 4 * sizeof(double);
constexpr std::uint64_t kBytesPerBreakpoint = sizeof(SweepEvent) + kBytesPerInterval;

// Indices into the operands' parts share the event's second field with the kind of
// term, in its top three bits.
constexpr std::uint32_t kKindShift = 29;
constexpr std::uint32_t kIndexMask = (std::uint32_t{1} << kKindShift) - 1;

// The sum of the probabilities that count, in piece order.
double PositiveTotal(const RealPUD& x) {
  double total = 0.0;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (p.prob > 0.0) total += p.prob;
  }
  return total;
}

// The operand's pieces checked, and its total, which must be positive.
double CheckedTotal(const RealPUD& x, std::string_view operation, std::string_view operand) {
  CheckOperandPieces(x, {operation, operand});
  const double total = PositiveTotal(x);
  if (!(total > 0.0)) {
    std::string detail(operand);
    throw std::domain_error(
        Dubrix::detail::Message(operation, detail + " has no piece of positive probability"));
  }
  return total;
}

// The density of a piece of positive width, refused where it does not fit a double.
double Density(const RealPUD::_PUD& p, std::size_t index, std::string_view operation,
               std::string_view operand) {
  const double width = p.ri.getupperBound() - p.ri.getlowerBound();
  const double density = p.prob / width;
  if (!std::isfinite(width) || !std::isfinite(density)) {
    throw std::overflow_error(Dubrix::detail::Message(
        operation, PieceName({operation, operand}, index) + " [" +
                       Dubrix::Xml::FormatDouble(p.ri.getlowerBound()) + ", " +
                       Dubrix::Xml::FormatDouble(p.ri.getupperBound()) + "] with prob " +
                       Dubrix::Xml::FormatDouble(p.prob) +
                       " has a width or density beyond the doubles"));
  }
  return density;
}

void RefuseIndexRange(std::string_view operation, std::size_t count) {
  if (count > kIndexMask) {
    Dubrix::detail::ThrowOverflow(
        operation,
        std::to_string(count) + " breakpoints of one operand exceed " + std::to_string(kIndexMask));
  }
}

// ---------------------------------------------------------------------------------
// An operand's density jumps: at each position, the point mass there and the change
// of the density, from which its CDF is Σ mass·[z ≥ e] + jump·(z − e)₊. The jumps
// of one position are summed in double-double, so that touching pieces of equal
// density cancel.

struct DensityJump {
  double position;
  double mass;
  DoubleDouble jump;
};

std::vector<DensityJump> DensityJumps(const RealPUD& x, std::string_view operation,
                                      std::string_view operand, bool negated) {
  std::vector<DensityJump> raw;
  raw.reserve(2 * x.pieces.size());
  for (std::size_t i = 0; i < x.pieces.size(); ++i) {
    const RealPUD::_PUD& p = x.pieces[i];
    if (!(p.prob > 0.0)) continue;
    // Negated, [l, u] is [−u, −l]; + 0.0 makes −0 the position 0.
    const double l = (negated ? -p.ri.getupperBound() : p.ri.getlowerBound()) + 0.0;
    const double h = (negated ? -p.ri.getlowerBound() : p.ri.getupperBound()) + 0.0;
    if (l == h) {
      raw.push_back({l, p.prob, {}});
      continue;
    }
    const double density = Density(p, i, operation, operand);
    raw.push_back({l, 0.0, {density, 0.0}});
    raw.push_back({h, 0.0, {-density, 0.0}});
  }
  std::stable_sort(raw.begin(), raw.end(), [](const DensityJump& a, const DensityJump& b) {
    return a.position < b.position;
  });
  std::vector<DensityJump> merged;
  merged.reserve(raw.size());
  for (const DensityJump& j : raw) {
    if (!merged.empty() && merged.back().position == j.position) {
      merged.back().mass += j.mass;
      merged.back().jump += j.jump;
    } else {
      merged.push_back(j);
    }
  }
  return merged;
}

// The piecewise linear CDF of one operand, its z measured from its lowest position.
SweptCdf OperandCdf(const std::vector<DensityJump>& jumps) {
  const double origin = jumps.front().position;
  std::vector<SweepEvent> events;
  events.reserve(jumps.size());
  for (std::size_t i = 0; i < jumps.size(); ++i) {
    events.push_back({jumps[i].position, static_cast<std::uint32_t>(i), 0});
  }
  return SweptCdf::Sweep(
      Basis::Square, events,
      [&](const SweepEvent& e, ClosedForm& form, TermSizes& sizes, double& atom) {
        const DensityJump& j = jumps[e.first];
        const DoubleDouble shift = j.jump * TwoSum(j.position, -origin);
        form.constant += DoubleDouble{j.mass, 0.0} - shift;
        form.linear += j.jump;
        sizes.constant += j.mass + std::fabs(shift.hi);
        sizes.linear += std::fabs(j.jump.hi);
        atom += j.mass;
      },
      {origin, 0.0});
}

// ---------------------------------------------------------------------------------
// Add and Subtract: the CDF of a sum pairs every density jump of x with every one of
// y. With masses m, n and jumps α, β at e and f, the pair adds at s = e + f
//     m·n·[z ≥ s] + (α·n + m·β)·(z − s)₊ + α·β/2·(z − s)₊².

class SumCdf final : public ExactCdf {
 public:
  SumCdf(SweptCdf cdf, double total) : cdf_(std::move(cdf)), total_(total) {}
  double Lower() const override { return cdf_.Lower(); }
  double Upper() const override { return cdf_.Upper(); }
  double Total() const override { return total_; }
  const std::vector<Atom>& Atoms() const override { return cdf_.Atoms(); }
  const std::vector<double>& Breakpoints() const override { return cdf_.Breakpoints(); }
  void Evaluate(const std::vector<double>& ts, std::vector<double>& out) const override {
    cdf_.Evaluate(ts, out, false);
    MakeMonotone(ts, out, total_);
  }
  // The closed forms' rounding, and the operands' densities rounded (each p/w within
  // 2u, so each pair's closed form within 8u of its probability).
  double RoundingError() const override { return cdf_.RoundingError() + 16.0 * u * total_; }
  // One quadratic between neighbouring breakpoints.
  bool MonotoneDensityBetweenBreakpoints() const override { return true; }

 private:
  SweptCdf cdf_;
  double total_;
};

// The pair's term, with s = e + f measured from the sweep's origin.
void SumTerm(const DensityJump& a, const DensityJump& b, DoubleDouble s, ClosedForm& form,
             TermSizes& sizes, double& atom) {
  if (a.mass > 0.0 && b.mass > 0.0) {
    const DoubleDouble mm = TwoProduct(a.mass, b.mass);
    form.constant += mm;
    sizes.constant += mm.hi;
    atom += Value(mm);
  }
  // Without point masses w is exactly 0: its products are skipped, not rounded to 0.
  const DoubleDouble w =
      a.mass > 0.0 || b.mass > 0.0 ? a.jump * b.mass + b.jump * a.mass : DoubleDouble{};
  if (w.hi != 0.0) {
    const DoubleDouble ws = w * s;
    form.linear += w;
    form.constant += -ws;
    sizes.linear += std::fabs(w.hi);
    sizes.constant += std::fabs(ws.hi);
  }
  const DoubleDouble q = Scaled(a.jump * b.jump, 0.5);
  if (q.hi != 0.0) {
    const DoubleDouble qs = q * s;
    const DoubleDouble qss = qs * s;
    form.top += q;
    form.linear += -Scaled(qs, 2.0);
    form.constant += qss;
    sizes.top += std::fabs(q.hi);
    sizes.linear += 2.0 * std::fabs(qs.hi);
    sizes.constant += std::fabs(qss.hi);
  }
}

// The pairs of density jumps in ascending order of their sums, without holding them
// all: for each jump of x, the sums with y's ascending jumps ascend (rounding up is
// monotone), so a heap of one cursor per jump of x merges the rows.
class SumOrder {
 public:
  SumOrder(const std::vector<DensityJump>& ex, const std::vector<DensityJump>& ey)
      : ex_(ex), ey_(ey) {
    heap_.reserve(ex.size());
    for (std::size_t i = 0; i < ex.size() && !ey.empty(); ++i) {
      heap_.push_back({Sum(i, 0), static_cast<std::uint32_t>(i), 0});
    }
    for (std::size_t k = heap_.size() / 2; k-- > 0;) SiftDown(k);
  }

  bool Next(SweepEvent& event) {
    if (heap_.empty()) return false;
    event = heap_.front();
    const std::uint32_t j = event.second + 1;
    if (j < ey_.size()) {
      heap_.front() = {Sum(event.first, j), event.first, j};
    } else {
      heap_.front() = heap_.back();
      heap_.pop_back();
    }
    if (!heap_.empty()) SiftDown(0);
    return true;
  }

 private:
  double Sum(std::size_t i, std::size_t j) const {
    return RoundedUp(TwoSum(ex_[i].position, ey_[j].position));
  }
  void SiftDown(std::size_t k) {
    const std::size_t n = heap_.size();
    const SweepEvent moving = heap_[k];
    while (true) {
      std::size_t child = 2 * k + 1;
      if (child >= n) break;
      if (child + 1 < n && heap_[child + 1].position < heap_[child].position) ++child;
      if (!(heap_[child].position < moving.position)) break;
      heap_[k] = heap_[child];
      k = child;
    }
    heap_[k] = moving;
  }

  const std::vector<DensityJump>& ex_;
  const std::vector<DensityJump>& ey_;
  std::vector<SweepEvent> heap_;
};

std::unique_ptr<ExactCdf> CombineSum(const RealPUD& x, const RealPUD& y, bool subtract,
                                     std::string_view operation) {
  const double total =
      CheckedTotal(x, operation, "first operand") * CheckedTotal(y, operation, "second operand");
  const std::vector<DensityJump> ex = DensityJumps(x, operation, "first operand", false);
  const std::vector<DensityJump> ey = DensityJumps(y, operation, "second operand", subtract);
  RefuseIndexRange(operation, ex.size());
  RefuseIndexRange(operation, ey.size());
  CheckWorkingSetOf(operation, std::uint64_t{ex.size()} * std::uint64_t{ey.size()},
                    "breakpoints of piece pairs", kBytesPerInterval);
  SumOrder order(ex, ey);
  // z is measured from the lowest sum, so that the coefficients stay of the size of
  // the support's width however far from 0 it lies.
  const double ex0 = ex.front().position, ey0 = ey.front().position;
  // Each jump's offset once, not once per pair it takes part in.
  const auto offsets = [](const std::vector<DensityJump>& jumps, double origin) {
    std::vector<DoubleDouble> out;
    out.reserve(jumps.size());
    for (const DensityJump& j : jumps) out.push_back(TwoSum(j.position, -origin));
    return out;
  };
  const std::vector<DoubleDouble> dx = offsets(ex, ex0), dy = offsets(ey, ey0);
  SweptCdf cdf = SweptCdf::Sweep(
      Basis::Square, ex.size() * ey.size(), [&](SweepEvent& e) { return order.Next(e); },
      [&](const SweepEvent& e, ClosedForm& form, TermSizes& sizes, double& atom) {
        SumTerm(ex[e.first], ey[e.second], dx[e.first] + dy[e.second], form, sizes, atom);
      },
      TwoSum(ex0, ey0));
  return std::make_unique<SumCdf>(std::move(cdf), total);
}

// ---------------------------------------------------------------------------------
// Multiply and Divide: each operand split at 0 into parts of one sign, held by
// their magnitudes. Pairs of parts of equal sign give a CDF on [0, ∞) (the forward
// side), pairs of opposite sign the mirror image of one (the mirror side), so that
// F(z) = F_forward(z) + P_mirror − F_mirror((−z)−).

struct Part {
  double lower;  // magnitudes: 0 <= lower <= upper
  double upper;
  double density;  // 0 for a point
  double mass;     // the part's probability
  // The logarithms of the bounds (−∞ at 0), taken once for the part instead of once
  // for every pair it forms; only a product's terms read them.
  double log_lower = 0.0;
  double log_upper = 0.0;
  bool Point() const noexcept { return lower == upper; }
};

double LogOfMagnitude(double m) { return m > 0.0 ? std::log(m) : -INFINITY; }

struct SignedParts {
  std::vector<Part> parts;  // the parts at or above 0 first, then the negative ones
  std::size_t positive = 0;
};

SignedParts SplitAtZero(const RealPUD& x, std::string_view operation, std::string_view operand,
                        bool with_logs) {
  std::vector<Part> positive, negative;
  for (std::size_t i = 0; i < x.pieces.size(); ++i) {
    const RealPUD::_PUD& p = x.pieces[i];
    if (!(p.prob > 0.0)) continue;
    const double l = p.ri.getlowerBound() + 0.0, h = p.ri.getupperBound() + 0.0;
    if (l == h) {
      (l >= 0.0 ? positive : negative).push_back({std::fabs(l), std::fabs(l), 0.0, p.prob});
      continue;
    }
    const double density = Density(p, i, operation, operand);
    if (l >= 0.0) {
      positive.push_back({l, h, density, p.prob});
    } else if (h <= 0.0) {
      negative.push_back({-h + 0.0, -l, density, p.prob});
    } else {
      negative.push_back({0.0, -l, density, density * -l});
      positive.push_back({0.0, h, density, density * h});
    }
  }
  if (with_logs) {
    for (std::vector<Part>* side : {&positive, &negative}) {
      for (Part& part : *side) {
        part.log_lower = LogOfMagnitude(part.lower);
        part.log_upper = LogOfMagnitude(part.upper);
      }
    }
  }
  SignedParts split;
  split.positive = positive.size();
  split.parts = std::move(positive);
  split.parts.insert(split.parts.end(), negative.begin(), negative.end());
  return split;
}

// The kinds of term a pair of parts adds.
enum Kind : std::uint32_t {
  kCorner0 = 0,  // kCorner0 + 2·i + j: the corner (a_{i+1}, b_{j+1}) of two pieces
  kZeroStart = 4,
  kStart = 5,  // a point and a piece: the scaled uniform begins
  kEnd = 6,    // ... and ends
  kPointMass = 7,
};

double Place(DoubleDouble exact, bool forward) {
  return forward ? RoundedUp(exact) : RoundedDown(exact);
}

// a / b with the sign of its rounding error in lo, for b > 0.
DoubleDouble ExactQuotient(double a, double b) {
  const double q = a / b;
  const DoubleDouble p = TwoProduct(q, b);
  return {q, (a - p.hi) - p.lo};
}

void AddPointMass(const Part& a, const Part& b, ClosedForm& form, TermSizes& sizes, double& atom) {
  const DoubleDouble mm = TwoProduct(a.mass, b.mass);
  form.constant += mm;
  sizes.constant += mm.hi;
  atom += Value(mm);
}

// The product's events for the pair (a, b), both of positive magnitude or points.
template <class Emit>
void ProductEvents(const Part& a, const Part& b, bool forward, Emit emit) {
  const auto at = [&](double p, double q) { return Place(TwoProduct(p, q), forward); };
  if ((a.Point() && a.lower == 0.0) || (b.Point() && b.lower == 0.0)) return emit(0.0, kPointMass);
  if (a.Point() && b.Point()) return emit(at(a.lower, b.lower), kPointMass);
  if (a.Point()) {
    emit(at(a.lower, b.lower), kStart);
    return emit(at(a.lower, b.upper), kEnd);
  }
  if (b.Point()) {
    emit(at(a.lower, b.lower), kStart);
    return emit(at(a.upper, b.lower), kEnd);
  }
  if (a.lower == 0.0 || b.lower == 0.0) emit(0.0, kZeroStart);
  const double as[2] = {a.lower, a.upper}, bs[2] = {b.lower, b.upper};
  for (std::uint32_t i = 0; i < 2; ++i) {
    for (std::uint32_t j = 0; j < 2; ++j) {
      if (as[i] > 0.0 && bs[j] > 0.0) emit(at(as[i], bs[j]), kCorner0 + 2 * i + j);
    }
  }
}

// The product of U(a1, a2) and U(b1, b2) with densities α, β is
//     α·β·Σ ±H(a_i, b_j),  H(a, b)(z) = area{x ≥ a, y ≥ b, x·y ≤ z}
//                                     = z·ln z − z·(ln a + ln b + 1) + a·b   for z ≥ a·b,
// signs + at (a1, b1) and (a2, b2). A bound at 0 makes two corners' areas infinite;
// their difference is a ramp from 0, z·ln(b2/b1), or for a1 = b1 = 0 the term
// z·(ln a2 + ln b2 + 1) − z·ln z from 0.
void ProductTerm(const Part& a, const Part& b, std::uint32_t kind, ClosedForm& form,
                 TermSizes& sizes, double& atom) {
  if (kind == kPointMass) return AddPointMass(a, b, form, sizes, atom);
  if (kind == kStart || kind == kEnd) {
    const Part& point = a.Point() ? a : b;
    const Part& piece = a.Point() ? b : a;
    const DoubleDouble mass_density = TwoProduct(point.mass, piece.density);
    const DoubleDouble slope = mass_density / point.lower;
    const double bound = kind == kStart ? piece.lower : piece.upper;
    const DoubleDouble level = mass_density * bound;
    const double sign = kind == kStart ? 1.0 : -1.0;
    form.linear += slope * sign;
    form.constant += level * -sign;
    sizes.linear += std::fabs(slope.hi);
    sizes.constant += std::fabs(level.hi);
    return;
  }
  const DoubleDouble gamma = TwoProduct(a.density, b.density);
  const double g = std::fabs(gamma.hi);
  if (kind == kZeroStart) {
    const double la2 = a.log_upper, lb2 = b.log_upper;
    if (a.lower == 0.0 && b.lower == 0.0) {
      form.top += -gamma;
      form.linear += gamma * la2 + gamma * lb2 + gamma;
      sizes.top += g;
      sizes.linear += g * (std::fabs(la2) + std::fabs(lb2) + 1.0);
      sizes.model += 2.0 * u * g * (std::fabs(la2) + std::fabs(lb2));
    } else {
      const bool a_zero = a.lower == 0.0;
      const double l_high = a_zero ? lb2 : la2;
      const double l_low = a_zero ? b.log_lower : a.log_lower;
      form.linear += gamma * l_high - gamma * l_low;
      sizes.linear += g * (std::fabs(l_high) + std::fabs(l_low));
      sizes.model += 2.0 * u * g * (std::fabs(l_high) + std::fabs(l_low));
    }
    return;
  }
  const std::uint32_t i = (kind - kCorner0) / 2, j = (kind - kCorner0) % 2;
  const double ai = i == 0 ? a.lower : a.upper, bj = j == 0 ? b.lower : b.upper;
  const DoubleDouble signed_gamma = (i + j) % 2 == 0 ? gamma : -gamma;
  const double la = i == 0 ? a.log_lower : a.log_upper;
  const double lb = j == 0 ? b.log_lower : b.log_upper;
  const DoubleDouble corner = TwoProduct(ai, bj);
  form.top += signed_gamma;
  form.linear += -(signed_gamma * la + signed_gamma * lb + signed_gamma);
  form.constant += signed_gamma * corner;
  sizes.top += g;
  sizes.linear += g * (std::fabs(la) + std::fabs(lb) + 1.0);
  sizes.constant += g * corner.hi;
  sizes.model += 2.0 * u * g * (std::fabs(la) + std::fabs(lb));
}

// The quotient's events for the pair (a, b), b of positive magnitude.
template <class Emit>
void QuotientEvents(const Part& a, const Part& b, bool forward, Emit emit) {
  const auto at = [&](double p, double q) { return Place(ExactQuotient(p, q), forward); };
  if (a.Point() && a.lower == 0.0) return emit(0.0, kPointMass);
  if (a.Point() && b.Point()) return emit(at(a.lower, b.lower), kPointMass);
  if (a.Point()) {
    emit(at(a.lower, b.upper), kStart);
    return emit(at(a.lower, b.lower), kEnd);
  }
  if (b.Point()) {
    emit(at(a.lower, b.lower), kStart);
    return emit(at(a.upper, b.lower), kEnd);
  }
  // Corners in the order of their terms below: (a1, b2), (a2, b2), (a1, b1), (a2, b1).
  emit(at(a.lower, b.upper), kCorner0 + 0);
  emit(at(a.upper, b.upper), kCorner0 + 1);
  emit(at(a.lower, b.lower), kCorner0 + 2);
  emit(at(a.upper, b.lower), kCorner0 + 3);
}

// The quotient of U(a1, a2) by U(b1, b2), b1 > 0, with densities α, β is
//     α·β·(Q(a1, b2) − Q(a2, b2) − Q(a1, b1) + Q(a2, b1)),
//     Q(a, b)(z) = area{x ≥ a, 0 < y ≤ b, x ≤ z·y} = b²/2·z − a·b + a²/2·(1/z)  for z ≥ a/b.
// A point c over a piece gives β·(b2 − c/z) on [c/b2, c/b1]; a piece over a point d
// the uniform α·(d·z − a1) on [a1/d, a2/d].
void QuotientTerm(const Part& a, const Part& b, std::uint32_t kind, ClosedForm& form,
                  TermSizes& sizes, double& atom) {
  if (kind == kPointMass) return AddPointMass(a, b, form, sizes, atom);
  const double sign = kind == kEnd ? -1.0 : 1.0;
  if ((kind == kStart || kind == kEnd) && a.Point()) {
    const DoubleDouble mass_density = TwoProduct(a.mass, b.density);
    const DoubleDouble level = mass_density * (kind == kStart ? b.upper : b.lower);
    const DoubleDouble reciprocal = mass_density * a.lower;
    form.constant += level * sign;
    form.top += reciprocal * -sign;
    sizes.constant += std::fabs(level.hi);
    sizes.top += std::fabs(reciprocal.hi);
    return;
  }
  if (kind == kStart || kind == kEnd) {
    const DoubleDouble mass_density = TwoProduct(b.mass, a.density);
    const DoubleDouble slope = mass_density * b.lower;
    const DoubleDouble level = mass_density * (kind == kStart ? a.lower : a.upper);
    form.linear += slope * sign;
    form.constant += level * -sign;
    sizes.linear += std::fabs(slope.hi);
    sizes.constant += std::fabs(level.hi);
    return;
  }
  const std::uint32_t corner = kind - kCorner0;
  const double ai = corner % 2 == 0 ? a.lower : a.upper;
  const double bj = corner < 2 ? b.upper : b.lower;
  const DoubleDouble gamma = TwoProduct(a.density, b.density);
  const DoubleDouble signed_gamma = (corner == 0 || corner == 3) ? gamma : -gamma;
  const DoubleDouble linear = Scaled(signed_gamma * TwoProduct(bj, bj), 0.5);
  const DoubleDouble constant = signed_gamma * TwoProduct(ai, bj);
  const DoubleDouble top = Scaled(signed_gamma * TwoProduct(ai, ai), 0.5);
  form.linear += linear;
  form.constant += -constant;
  form.top += top;
  sizes.linear += std::fabs(linear.hi);
  sizes.constant += std::fabs(constant.hi);
  sizes.top += std::fabs(top.hi);
}

class SignedCdf final : public ExactCdf {
 public:
  SignedCdf(SweptCdf forward, SweptCdf mirror, double total)
      : forward_(std::move(forward)), mirror_(std::move(mirror)), total_(total) {
    if (!mirror_.Empty()) {
      std::vector<double> top;
      mirror_.Evaluate({mirror_.Upper()}, top, false);
      mirror_total_ = top.front();
    }
    const std::vector<double>& fb = forward_.Breakpoints();
    const std::vector<double>& mb = mirror_.Breakpoints();
    breakpoints_.reserve(fb.size() + mb.size());
    for (auto it = mb.rbegin(); it != mb.rend(); ++it) breakpoints_.push_back(-*it + 0.0);
    for (double b : fb) {
      if (breakpoints_.empty() || b > breakpoints_.back()) breakpoints_.push_back(b);
    }
    const std::vector<Atom>& ma = mirror_.Atoms();
    for (auto it = ma.rbegin(); it != ma.rend(); ++it)
      atoms_.push_back({-it->position + 0.0, it->prob});
    for (const Atom& a : forward_.Atoms()) {
      if (!atoms_.empty() && atoms_.back().position == a.position) {
        atoms_.back().prob += a.prob;
      } else {
        atoms_.push_back(a);
      }
    }
  }
  double Lower() const override { return breakpoints_.front(); }
  double Upper() const override { return breakpoints_.back(); }
  double Total() const override { return total_; }
  const std::vector<Atom>& Atoms() const override { return atoms_; }
  const std::vector<double>& Breakpoints() const override { return breakpoints_; }
  void Evaluate(const std::vector<double>& ts, std::vector<double>& out) const override {
    forward_.Evaluate(ts, out, false);
    if (!mirror_.Empty()) {
      std::vector<double> mirrored(ts.size()), values;
      for (std::size_t i = 0; i < ts.size(); ++i) mirrored[i] = -ts[ts.size() - 1 - i];
      mirror_.Evaluate(mirrored, values, true);
      for (std::size_t i = 0; i < ts.size(); ++i) {
        out[i] += mirror_total_ - values[ts.size() - 1 - i];
      }
    }
    MakeMonotone(ts, out, total_);
  }
  double RoundingError() const override {
    return forward_.RoundingError() + 2.0 * mirror_.RoundingError() + 16.0 * u * total_;
  }
  // Between neighbouring breakpoints the density is β + γ·(ln|z| + 1) for a product and
  // β − γ/z² for a quotient, monotone on each side of 0 (0 is a breakpoint when both
  // sides hold probability).
  bool MonotoneDensityBetweenBreakpoints() const override { return true; }

 private:
  SweptCdf forward_;
  SweptCdf mirror_;
  double total_;
  double mirror_total_ = 0.0;
  std::vector<double> breakpoints_;
  std::vector<Atom> atoms_;
};

template <class EmitPair, class Term>
std::unique_ptr<ExactCdf> CombineSigned(const SignedParts& x, const SignedParts& y, double total,
                                        std::string_view operation, EmitPair emit_pair, Term term) {
  RefuseIndexRange(operation, x.parts.size());
  RefuseIndexRange(operation, y.parts.size());
  CheckWorkingSetOf(operation, std::uint64_t{x.parts.size()} * std::uint64_t{y.parts.size()},
                    "piece pairs", 4 * kBytesPerBreakpoint);
  std::vector<SweepEvent> sides[2];  // forward, mirror
  std::size_t forward_pairs =
      x.positive * y.positive + (x.parts.size() - x.positive) * (y.parts.size() - y.positive);
  sides[0].reserve(4 * forward_pairs);
  sides[1].reserve(4 * (x.parts.size() * y.parts.size() - forward_pairs));
  for (std::size_t i = 0; i < x.parts.size(); ++i) {
    for (std::size_t j = 0; j < y.parts.size(); ++j) {
      const bool forward = (i < x.positive) == (j < y.positive);
      std::vector<SweepEvent>& events = sides[forward ? 0 : 1];
      emit_pair(x.parts[i], y.parts[j], forward, [&](double position, std::uint32_t kind) {
        events.push_back({position, static_cast<std::uint32_t>(i),
                          static_cast<std::uint32_t>(j) | (kind << kKindShift)});
      });
    }
  }
  SweptCdf swept[2];
  for (int s = 0; s < 2; ++s) {
    std::sort(sides[s].begin(), sides[s].end(),
              [](const SweepEvent& a, const SweepEvent& b) { return a.position < b.position; });
    swept[s] =
        SweptCdf::Sweep(term.basis, sides[s],
                        [&](const SweepEvent& e, ClosedForm& form, TermSizes& sizes, double& atom) {
                          term(x.parts[e.first], y.parts[e.second & kIndexMask],
                               e.second >> kKindShift, form, sizes, atom);
                        });
    std::vector<SweepEvent>().swap(sides[s]);
  }
  return std::make_unique<SignedCdf>(std::move(swept[0]), std::move(swept[1]), total);
}

struct ProductTerms {
  Basis basis = Basis::XLogX;
  void operator()(const Part& a, const Part& b, std::uint32_t kind, ClosedForm& form,
                  TermSizes& sizes, double& atom) const {
    ProductTerm(a, b, kind, form, sizes, atom);
  }
};

struct QuotientTerms {
  Basis basis = Basis::Reciprocal;
  void operator()(const Part& a, const Part& b, std::uint32_t kind, ClosedForm& form,
                  TermSizes& sizes, double& atom) const {
    QuotientTerm(a, b, kind, form, sizes, atom);
  }
};

// ---------------------------------------------------------------------------------
// Max and Min: P(max ≤ z) = F_x(z)·F_y(z), P(min ≤ z) = P_y·F_x + P_x·F_y − F_x·F_y.

class ExtremeCdf final : public ExactCdf {
 public:
  ExtremeCdf(SweptCdf x, SweptCdf y, double px, double py, bool maximum)
      : x_(std::move(x)), y_(std::move(y)), px_(px), py_(py), maximum_(maximum) {
    lower_ = maximum ? std::max(x_.Lower(), y_.Lower()) : std::min(x_.Lower(), y_.Lower());
    upper_ = maximum ? std::max(x_.Upper(), y_.Upper()) : std::min(x_.Upper(), y_.Upper());
    std::vector<double> all;
    all.reserve(x_.Breakpoints().size() + y_.Breakpoints().size());
    std::merge(x_.Breakpoints().begin(), x_.Breakpoints().end(), y_.Breakpoints().begin(),
               y_.Breakpoints().end(), std::back_inserter(all));
    for (double b : all) {
      if (b < lower_ || b > upper_) continue;
      if (breakpoints_.empty() || b > breakpoints_.back()) breakpoints_.push_back(b);
    }
    FindAtoms();
  }
  double Lower() const override { return lower_; }
  double Upper() const override { return upper_; }
  double Total() const override { return px_ * py_; }
  const std::vector<Atom>& Atoms() const override { return atoms_; }
  const std::vector<double>& Breakpoints() const override { return breakpoints_; }
  void Evaluate(const std::vector<double>& ts, std::vector<double>& out) const override {
    std::vector<double> fy;
    x_.Evaluate(ts, out, false);
    y_.Evaluate(ts, fy, false);
    for (std::size_t i = 0; i < ts.size(); ++i) out[i] = Combine(out[i], fy[i]);
    MakeMonotone(ts, out, Total());
  }
  // Each operand's CDF within its rounding plus 8u of its total (its densities
  // rounded); the product and the sums add theirs.
  double RoundingError() const override {
    const double ex = x_.RoundingError() + 8.0 * u * px_;
    const double ey = y_.RoundingError() + 8.0 * u * py_;
    const double first_order = ex * py_ + ey * px_;
    return (maximum_ ? first_order : 2.0 * first_order) + ex * ey + 16.0 * u * Total();
  }
  // Both operands' CDFs are linear between the breakpoints, so either combination is
  // a quadratic there.
  bool MonotoneDensityBetweenBreakpoints() const override { return true; }

 private:
  double Combine(double fx, double fy) const {
    return maximum_ ? fx * fy : (py_ * fx + px_ * fy) - fx * fy;
  }
  // A point mass of either operand inside the support jumps by a_x·F_y + F_x(c−)·a_y
  // for the maximum (with a_x, a_y the operands' masses at c).
  void FindAtoms() {
    std::vector<Atom> candidates;
    std::merge(x_.Atoms().begin(), x_.Atoms().end(), y_.Atoms().begin(), y_.Atoms().end(),
               std::back_inserter(candidates),
               [](const Atom& a, const Atom& b) { return a.position < b.position; });
    std::vector<double> positions;
    for (const Atom& a : candidates) {
      if (a.position < lower_ || a.position > upper_) continue;
      if (positions.empty() || a.position > positions.back()) positions.push_back(a.position);
    }
    std::vector<double> fx, fx_left, fy, fy_left;
    x_.Evaluate(positions, fx, false);
    x_.Evaluate(positions, fx_left, true);
    y_.Evaluate(positions, fy, false);
    y_.Evaluate(positions, fy_left, true);
    const auto mass_at = [](const std::vector<Atom>& atoms, double c) {
      const auto it = std::lower_bound(atoms.begin(), atoms.end(), c,
                                       [](const Atom& a, double v) { return a.position < v; });
      return it != atoms.end() && it->position == c ? it->prob : 0.0;
    };
    for (std::size_t k = 0; k < positions.size(); ++k) {
      const double ax = mass_at(x_.Atoms(), positions[k]);
      const double ay = mass_at(y_.Atoms(), positions[k]);
      const double jump =
          maximum_ ? ax * fy[k] + fx_left[k] * ay : ax * (py_ - fy[k]) + ay * (px_ - fx_left[k]);
      if (jump > 0.0) atoms_.push_back({positions[k], jump});
    }
  }

  SweptCdf x_;
  SweptCdf y_;
  double px_;
  double py_;
  bool maximum_;
  double lower_ = 0.0;
  double upper_ = 0.0;
  std::vector<double> breakpoints_;
  std::vector<Atom> atoms_;
};

std::unique_ptr<ExactCdf> CombineExtreme(const RealPUD& x, const RealPUD& y, bool maximum,
                                         std::string_view operation) {
  const double px = CheckedTotal(x, operation, "first operand");
  const double py = CheckedTotal(y, operation, "second operand");
  return std::make_unique<ExtremeCdf>(
      OperandCdf(DensityJumps(x, operation, "first operand", false)),
      OperandCdf(DensityJumps(y, operation, "second operand", false)), px, py, maximum);
}

}  // namespace

namespace {

std::unique_ptr<ExactCdf> Combined(ExactOperation op, const RealPUD& x, const RealPUD& y,
                                   std::string_view operation) {
  switch (op) {
    case ExactOperation::Add:
      return CombineSum(x, y, false, operation);
    case ExactOperation::Subtract:
      return CombineSum(x, y, true, operation);
    case ExactOperation::Max:
      return CombineExtreme(x, y, true, operation);
    case ExactOperation::Min:
      return CombineExtreme(x, y, false, operation);
    case ExactOperation::Multiply: {
      const double total = CheckedTotal(x, operation, "first operand") *
                           CheckedTotal(y, operation, "second operand");
      return CombineSigned(
          SplitAtZero(x, operation, "first operand", true),
          SplitAtZero(y, operation, "second operand", true), total, operation,
          [](const Part& a, const Part& b, bool forward, auto emit) {
            ProductEvents(a, b, forward, emit);
          },
          ProductTerms{});
    }
    case ExactOperation::Divide: {
      const double total = CheckedTotal(x, operation, "first operand") *
                           CheckedTotal(y, operation, "second operand");
      CheckDivisor(y, operation);
      return CombineSigned(
          SplitAtZero(x, operation, "first operand", false),
          SplitAtZero(y, operation, "second operand", false), total, operation,
          [](const Part& a, const Part& b, bool forward, auto emit) {
            QuotientEvents(a, b, forward, emit);
          },
          QuotientTerms{});
    }
  }
  Dubrix::detail::ThrowInvalidArgument(operation, "unknown exact operation");
}

}  // namespace

std::unique_ptr<ExactCdf> CombineExactly(ExactOperation op, const RealPUD& x, const RealPUD& y,
                                         std::string_view operation) {
  // Both operands' pieces before either's total: a bad piece of the second operand is
  // bad input whatever the first holds, not an empty first operand.
  CheckOperandPieces(x, {operation, "first operand"});
  CheckOperandPieces(y, {operation, "second operand"});
  std::unique_ptr<ExactCdf> cdf = Combined(op, x, y, operation);
  // Finite operands can still combine beyond the doubles (1e308 + 1e308, 1 / 1e-320).
  if (!std::isfinite(cdf->Lower()) || !std::isfinite(cdf->Upper()) ||
      !std::isfinite(cdf->RoundingError())) {
    Dubrix::detail::ThrowOverflow(operation, "the result's support [" +
                                                 Dubrix::Xml::FormatDouble(cdf->Lower()) + ", " +
                                                 Dubrix::Xml::FormatDouble(cdf->Upper()) +
                                                 "] or its closed forms pass the largest double");
  }
  return cdf;
}

}  // namespace Numeric_PUD::internal
