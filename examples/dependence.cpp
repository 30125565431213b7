// Dependence: a cost model answered three ways, side by side.
//
// A job's cost is its labour plus its materials. Labour is estimated as "between 20
// and 60, most likely 30" (Beta-PERT); materials as a normal of mean 40 and standard
// deviation 8. Whether the two move together changes the answer: a busy season
// raises both. The total is taken
//   - under independence (the default everywhere),
//   - under correlation: a Gaussian copula whose normal scores correlate at 0.6,
//   - perfectly together (comonotone), the worst case of any named dependence for a
//     high quantile of a sum,
//   - under unknown dependence: the bounds over every joint distribution with these
//     marginals (a p-box), which hold whatever the dependence is.
// Each line gives the mean, the P90 and the chance of passing a budget of 100; the
// bounds give an interval for each. The mean of a sum is the same under every
// dependence, but the bounds hold every distribution between two CDFs, not only the
// sums, so their mean is an interval around it.
#include <dubrix/dubrix.hpp>

#include <cstdio>

int main() {
  using namespace Numeric_PUD;
  const RealPUD labour = Pert(20.0, 30.0, 60.0, 100);
  const RealPUD materials = Normal(40.0, 8.0, 100);
  const Precision precision{100, 0.01, Reduction::Conserve};
  constexpr double kBudget = 100.0;

  std::printf("%-26s | %-17s | %-17s | %-17s\n", "dependence", "mean", "P90", "P(cost > 100)");
  std::printf(
      "---------------------------+-------------------+-------------------+------------------\n");
  const struct {
    const char* name;
    Dependence dependence;
  } named[] = {{"independent", Dependence::Independent()},
               {"Gaussian copula, rho 0.6", Dependence::Gaussian(0.6)},
               {"comonotone", Dependence::Comonotone()}};
  for (const auto& [name, dependence] : named) {
    const RealPUD cost = Add(labour, materials, precision, dependence);
    std::printf("%-26s | %17.2f | %17.2f | %17.4f\n", name, RealPUD::Mean(Normalized(cost)),
                Quantile(cost, 0.9), Exceedance(cost, kBudget));
  }
  const PBox bounds =
      unknown_dependence::Add(Bounds(labour), Bounds(materials), Precision::Exact(1000));
  const auto [mean_lo, mean_hi] = MeanBounds(bounds);
  const auto [p90_lo, p90_hi] = QuantileBounds(bounds, 0.9);
  const auto [cdf_lo, cdf_hi] = CdfBounds(bounds, kBudget);
  std::printf("%-26s | [%6.2f, %6.2f] | [%6.2f, %6.2f] | [%6.4f, %6.4f]\n", "unknown (bounds)",
              mean_lo, mean_hi, p90_lo, p90_hi, 1.0 - cdf_hi, 1.0 - cdf_lo);
  return 0;
}
