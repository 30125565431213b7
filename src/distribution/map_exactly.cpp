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
#include "distribution/internal/monotone_stretches.hpp"
#include "distribution/internal/segmentation.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double u = kUnitRoundoff;

class MappedCdf final : public ExactCdf {
 public:
  MappedCdf(std::vector<Stretch> stretches, std::function<double(double)> f, double total,
            std::string operation)
      : stretches_(std::move(stretches)), f_(std::move(f)), total_(total),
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
  }

  double Lower() const override { return breakpoints_.front(); }
  double Upper() const override { return breakpoints_.back(); }
  double Total() const override { return total_; }
  const std::vector<Atom>& Atoms() const override { return atoms_; }
  const std::vector<double>& Breakpoints() const override { return breakpoints_; }
  double RoundingError() const override { return error_; }

  void Evaluate(const std::vector<double>& ts, std::vector<double>& out) const override {
    out.assign(ts.size(), 0.0);
    for (const Stretch& s : stretches_) {
      const bool rising = s.f_lower < s.f_upper;
      const double low = std::min(s.f_lower, s.f_upper), high = std::max(s.f_lower, s.f_upper);
      for (std::size_t i = 0; i < ts.size(); ++i) {
        const double t = ts[i];
        if (t < low) continue;
        if (t >= high) {
          out[i] += s.prob;
          continue;
        }
        const double root = Inverse(s, t, rising);
        const double part = rising ? root - s.lower : s.upper - root;
        out[i] += s.prob * std::clamp(part / (s.upper - s.lower), 0.0, 1.0);
      }
    }
    double running = 0.0;
    for (double& v : out) {
      v = std::min(std::max(v, running), total_);
      running = v;
    }
  }

 private:
  // The boundary of {x in the stretch: f(x) <= t}, for t strictly inside its image:
  // bisection keeps f(lo) <= t < f(hi) on a rising stretch (f(lo) > t >= f(hi) on a
  // falling one) until the bracket is 4u of the position wide.
  double Inverse(const Stretch& s, double t, bool rising) const {
    double lo = s.lower, hi = s.upper;
    for (int i = 0; i < 2100; ++i) {
      const double mid = lo + (hi - lo) / 2.0;
      if (!(mid > lo && mid < hi) ||
          hi - lo <= 4.0 * u * std::max(std::fabs(lo), std::fabs(hi))) {
        break;
      }
      const bool below = CheckedValue(f_, mid, operation_) <= t;
      if (below == rising) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return lo + (hi - lo) / 2.0;
  }

  std::vector<Stretch> stretches_;
  std::function<double(double)> f_;
  double total_;
  std::string operation_;
  std::vector<double> breakpoints_;
  std::vector<Atom> atoms_;
  double error_ = 0.0;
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
    throw std::domain_error(
        Dubrix::detail::Message(operation, "the distribution has no piece of positive probability"));
  }
  return std::make_unique<MappedCdf>(MonotoneStretches(x, f, operation), f, total,
                                     std::string(operation));
}

}  // namespace Numeric_PUD::internal
