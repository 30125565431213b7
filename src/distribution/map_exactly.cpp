// The exact CDF of a function of one operand, stretch by stretch.
#include "distribution/internal/map_exactly.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/double_double.hpp"
#include "distribution/internal/mapped_shape.hpp"
#include "distribution/internal/monotone_stretches.hpp"
#include "distribution/internal/segmentation.hpp"
#include "distribution/internal/swept_cdf.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double u = kUnitRoundoff;

class MappedCdf final : public ExactCdf {
 public:
  MappedCdf(std::vector<Stretch> stretches, std::function<double(double)> f, double total,
            std::string operation)
      : stretches_(std::move(stretches)),
        f_(std::move(f)),
        total_(total),
        operation_(std::move(operation)) {
    for (const Stretch& s : stretches_) {
      breakpoints_.push_back(s.f_lower);
      breakpoints_.push_back(s.f_upper);
      if (s.f_lower == s.f_upper) atoms_.push_back({s.f_lower, s.prob});
      // A bracket of 4u of the position, at the stretch's density.
      if (s.upper > s.lower && s.f_lower != s.f_upper) {
        error_ += s.prob / (s.upper - s.lower) * 4.0 * u *
                  std::max(std::fabs(s.lower), std::fabs(s.upper));
      }
    }
    error_ += 2.0 * u * static_cast<double>(stretches_.size()) * total_;
    Tabulate();
    std::sort(breakpoints_.begin(), breakpoints_.end());
    breakpoints_.erase(std::unique(breakpoints_.begin(), breakpoints_.end()), breakpoints_.end());
    std::sort(atoms_.begin(), atoms_.end(),
              [](const Atom& a, const Atom& b) { return a.position < b.position; });
    std::vector<Atom> merged;
    for (const Atom& a : atoms_) {
      if (!merged.empty() && merged.back().position == a.position) {
        merged.back().prob += a.prob;
      } else {
        merged.push_back(a);
      }
    }
    atoms_ = std::move(merged);
    shape_ = MappedShape(stretches_, f_, breakpoints_);
  }

  double Lower() const override { return breakpoints_.front(); }
  double Upper() const override { return breakpoints_.back(); }
  double Total() const override { return total_; }
  const std::vector<Atom>& Atoms() const override { return atoms_; }
  const std::vector<double>& Breakpoints() const override { return breakpoints_; }
  double RoundingError() const override { return error_; }
  DensityShape Shape() const override { return shape_; }

  void Evaluate(const std::vector<double>& ts, std::vector<double>& out) const override {
    out.assign(ts.size(), 0.0);
    for (const Stretch& s : stretches_) {
      const bool rising = s.f_lower < s.f_upper;
      const double low = std::min(s.f_lower, s.f_upper), high = std::max(s.f_lower, s.f_upper);
      const std::size_t first = table_start_[&s - stretches_.data()];
      // Ascending ts move the boundary one way, up a rising stretch and down a falling
      // one, so the last bracket's trailing end bounds the next (and a repeated t
      // takes the last bracket as it is).
      Bracket last{};
      double last_t = 0.0;
      bool have_last = false;
      for (std::size_t i = 0; i < ts.size(); ++i) {
        const double t = ts[i];
        if (t < low) continue;
        if (t >= high) {
          out[i] += s.prob;
          continue;
        }
        if (have_last && t < last_t) have_last = false;
        if (!have_last || t != last_t) {
          Bracket start = TableBracket(first, t, rising);
          if (have_last && rising && last.lo > start.lo && last.lo < start.hi) {
            start.lo = last.lo;
            start.f_lo = last.f_lo;
          } else if (have_last && !rising && last.hi < start.hi && last.hi > start.lo) {
            start.hi = last.hi;
            start.f_hi = last.f_hi;
          }
          last = Inverse(start, t, rising);
        }
        last_t = t;
        have_last = true;
        const double root = last.lo + (last.hi - last.lo) / 2.0;
        const double part = rising ? root - s.lower : s.upper - root;
        out[i] += s.prob * std::clamp(part / (s.upper - s.lower), 0.0, 1.0);
      }
    }
    MakeMonotone(ts, out, total_);
  }

 private:
  struct Bracket {
    double lo, hi;
    double f_lo, f_hi;
  };

  // Each stretch whose image has width gets f at kTableSteps + 1 equally spaced
  // points, its ends included, once: a search of them gives every t a bracket of a
  // kTableSteps-th of the stretch without calling f, and the bracket depends on t
  // alone, so positions in any order give the same values.
  static constexpr std::size_t kTableSteps = 32;

  void Tabulate() {
    table_start_.reserve(stretches_.size());
    for (const Stretch& s : stretches_) {
      table_start_.push_back(table_.size());
      if (!(s.upper > s.lower) || s.f_lower == s.f_upper) continue;
      table_.push_back({s.lower, s.f_lower});
      for (std::size_t j = 1; j < kTableSteps; ++j) {
        const double x = s.lower + (s.upper - s.lower) * static_cast<double>(j) /
                                       static_cast<double>(kTableSteps);
        table_.push_back({x, CheckedValue(f_, x, operation_)});
      }
      table_.push_back({s.upper, s.f_upper});
    }
  }

  // The neighbouring table points whose values straddle t as Inverse needs them,
  // found by bisecting the table: the straddle is kept at each step, so it holds
  // even where the computed f is not monotone (within rounding of an extremum).
  Bracket TableBracket(std::size_t first, double t, bool rising) const {
    std::size_t lo = first, hi = first + kTableSteps;
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if ((table_[mid].f <= t) == rising) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return {table_[lo].x, table_[hi].x, table_[lo].f, table_[hi].f};
  }

  // The boundary of {x in the stretch: f(x) <= t}, for t inside the bracket's image:
  // f(lo) <= t < f(hi) on a rising stretch (f(lo) > t >= f(hi) on a falling one) is
  // kept while the bracket shrinks to 4u of the position, by the Illinois variant of
  // false position; a step after two that did not halve the bracket is a bisection,
  // so that the bracket always shrinks.
  Bracket Inverse(Bracket b, double t, bool rising) const {
    double g_lo = b.f_lo - t, g_hi = b.f_hi - t;
    int side = 0;
    double width_before = b.hi - b.lo, width_two_ago = 2.0 * width_before;
    bool moved_last = false;  // whether the last step was a secant moved inside
    for (int i = 0; i < 2200; ++i) {
      const double width = b.hi - b.lo;
      const double mid = b.lo + width / 2.0;
      if (!(mid > b.lo && mid < b.hi) ||
          width <= 4.0 * u * std::max(std::fabs(b.lo), std::fabs(b.hi))) {
        break;
      }
      double x = mid;
      if (width <= 0.5 * width_two_ago && g_hi != g_lo) {
        // A secant within the final width of an end is moved that far inside: the root
        // is most often between, and the bracket closes on the next step, where false
        // position would creep towards it from one side (or stay put where f equals t).
        // Twice in a row means f is flat there (it rounds to t over a range): bisection.
        const double close = 2.0 * u * std::max(std::fabs(b.lo), std::fabs(b.hi));
        const double secant = b.lo - g_lo * (b.hi - b.lo) / (g_hi - g_lo);
        const double inside = std::min(std::max(secant, b.lo + close), b.hi - close);
        const bool moved = inside != secant;
        if (inside > b.lo && inside < b.hi && !(moved && moved_last)) x = inside;
        moved_last = moved && x == inside;
      } else {
        moved_last = false;
      }
      width_two_ago = width_before;
      width_before = width;
      const double fx = CheckedValue(f_, x, operation_);
      if ((fx <= t) == rising) {
        b.lo = x;
        b.f_lo = fx;
        g_lo = fx - t;
        if (side == -1) g_hi /= 2.0;
        side = -1;
      } else {
        b.hi = x;
        b.f_hi = fx;
        g_hi = fx - t;
        if (side == 1) g_lo /= 2.0;
        side = 1;
      }
    }
    return b;
  }

  struct TablePoint {
    double x;
    double f;
  };

  std::vector<Stretch> stretches_;
  std::function<double(double)> f_;
  double total_;
  std::string operation_;
  std::vector<double> breakpoints_;
  std::vector<Atom> atoms_;
  std::vector<TablePoint> table_;
  std::vector<std::size_t> table_start_;  // per stretch, its first point in table_
  double error_ = 0.0;
  DensityShape shape_;
};

}  // namespace

std::unique_ptr<ExactCdf> MapExactly(const RealPUD& x, const std::function<double(double)>& f,
                                     std::string_view operation) {
  CheckOperandPieces(x, {operation, {}});
  double total = 0.0;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (p.prob > 0.0) total += p.prob;
  }
  if (!(total > 0.0)) {
    throw std::domain_error(Dubrix::detail::Message(
        operation, "the distribution has no piece of positive probability"));
  }
  return std::make_unique<MappedCdf>(MonotoneStretches(x, f, operation), f, total,
                                     std::string(operation));
}

}  // namespace Numeric_PUD::internal
