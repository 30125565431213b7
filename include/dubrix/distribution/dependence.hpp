// Dependence between the two operands of an operation: independent (the default
// everywhere), perfectly correlated, perfectly anti-correlated, or joined by a
// Gaussian copula.
#pragma once

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD {

class Dependence {
 public:
  enum class Kind { Independent, Comonotone, Countermonotone, Gaussian };

  static Dependence Independent() noexcept { return Dependence(Kind::Independent, 0.0); }
  // Both increasing functions of one uniform: Z = Q_X(u) op Q_Y(u).
  static Dependence Comonotone() noexcept { return Dependence(Kind::Comonotone, 1.0); }
  // One increasing, one decreasing: Z = Q_X(u) op Q_Y(1 − u).
  static Dependence Countermonotone() noexcept { return Dependence(Kind::Countermonotone, -1.0); }
  // The Gaussian copula: rho is the correlation of the normal scores, in [−1, 1];
  // outside or NaN: std::invalid_argument naming it.
  static Dependence Gaussian(double rho);

  Kind kind() const noexcept { return kind_; }
  double rho() const noexcept { return rho_; }

 private:
  Dependence(Kind kind, double rho) noexcept : kind_(kind), rho_(rho) {}
  Kind kind_;
  double rho_;
};

RealPUD Add(const RealPUD& x, const RealPUD& y, const Precision& precision,
            const Dependence& dependence);
RealPUD Subtract(const RealPUD& x, const RealPUD& y, const Precision& precision,
                 const Dependence& dependence);
RealPUD Multiply(const RealPUD& x, const RealPUD& y, const Precision& precision,
                 const Dependence& dependence);
RealPUD Divide(const RealPUD& x, const RealPUD& y, const Precision& precision,
               const Dependence& dependence);
RealPUD Max(const RealPUD& x, const RealPUD& y, const Precision& precision,
            const Dependence& dependence);
RealPUD Min(const RealPUD& x, const RealPUD& y, const Precision& precision,
            const Dependence& dependence);

Certified Add(const Certified& x, const Certified& y, const Precision& precision,
              const Dependence& dependence);
Certified Subtract(const Certified& x, const Certified& y, const Precision& precision,
                   const Dependence& dependence);
Certified Multiply(const Certified& x, const Certified& y, const Precision& precision,
                   const Dependence& dependence);
Certified Divide(const Certified& x, const Certified& y, const Precision& precision,
                 const Dependence& dependence);
Certified Max(const Certified& x, const Certified& y, const Precision& precision,
              const Dependence& dependence);
Certified Min(const Certified& x, const Certified& y, const Precision& precision,
              const Dependence& dependence);

}  // namespace Numeric_PUD
