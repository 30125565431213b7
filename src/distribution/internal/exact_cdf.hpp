// A CDF known exactly: what the exact combination of two operands' pieces produces
// and what the exact reduction and its certificate read.
//
// The combination of two piecewise-uniform operands has a closed-form CDF between
// sorted breakpoints (a piecewise quadratic for a sum, difference, maximum or minimum;
// terms in z and z·ln|z| for a product; in z and 1/z for a quotient), plus point
// masses where both combined pieces are points. Other producers (a monotone function
// of one operand, the pushforward of a quantile coupling) give a CDF of the same
// kind: monotone, right-continuous, evaluable at any position, with its breakpoints,
// atoms and support known. The reduction only needs that.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace Numeric_PUD::internal {

struct Atom {
  double position;
  double prob;
};

class ExactCdf {
 public:
  virtual ~ExactCdf() = default;

  // The support: the lowest and the highest position with probability. Lower() <=
  // Upper(); equal for a distribution on one point.
  virtual double Lower() const = 0;
  virtual double Upper() const = 0;
  // Total: the probability the CDF reaches at Upper() (the product of the operands'
  // totals for a combination).
  virtual double Total() const = 0;
  // Atoms: the point masses, ascending by position, each prob > 0.
  virtual const std::vector<Atom>& Atoms() const = 0;
  // Breakpoints: ascending positions, Lower() and Upper() included, between which the
  // CDF has one closed form without kinks; atoms are among them.
  virtual const std::vector<double>& Breakpoints() const = 0;
  // Evaluate: out[i] = P(X <= ts[i]) (atoms at ts[i] included), for ascending ts. The
  // value is monotone in ts whatever the rounding.
  virtual void Evaluate(const std::vector<double>& ts, std::vector<double>& out) const = 0;
  // RoundingError: an upper bound on |computed − exact| of any value Evaluate gives,
  // so that a certificate built on computed values stays proven.
  virtual double RoundingError() const = 0;
  // MonotoneDensityBetweenBreakpoints: true promises that between two neighbouring
  // breakpoints the CDF is convex or concave (its density, where it has one, never
  // turns): a certificate may then bound the CDF between chords of its own values
  // instead of between its values alone, which proves a small distance with far
  // fewer evaluations. Every closed form of two pieces combined has it (a sum,
  // difference, maximum or minimum a quadratic, a product α + β·ln|z| as its
  // density, a quotient α + β/z²), and so does a sum of them over one interval. The
  // default, false, is always sound.
  virtual bool MonotoneDensityBetweenBreakpoints() const { return false; }

  // DensityShape: the same promise interval by interval, for a CDF that can keep it
  // on some stretches only. `cuts` are ascending positions, the breakpoints among
  // them; for the interval between cuts[i] and cuts[i + 1], `allowance[i]` promises
  // that the exact CDF lies within it of a CDF that is convex or concave there (0:
  // the exact CDF is so itself), and infinity promises nothing. The default reads the
  // breakpoints and MonotoneDensityBetweenBreakpoints.
  struct DensityShape {
    std::vector<double> cuts;
    std::vector<double> allowance;
  };
  virtual DensityShape Shape() const {
    const std::vector<double>& breakpoints = Breakpoints();
    const double allowance =
        MonotoneDensityBetweenBreakpoints() ? 0.0 : std::numeric_limits<double>::infinity();
    return {breakpoints,
            std::vector<double>(breakpoints.empty() ? 0 : breakpoints.size() - 1, allowance)};
  }
};

}  // namespace Numeric_PUD::internal
