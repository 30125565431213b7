// Turning points by a grid and golden-section search, as the header states the rule.
#include "distribution/internal/monotone_stretches.hpp"

#include <cmath>
#include <string>

#include "detail/checks.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr int kGridSteps = 64;

int Sign(double d) { return d > 0.0 ? 1 : (d < 0.0 ? -1 : 0); }

// The extremum of f in [a, b] by golden-section search: the maximum for direction
// +1 (f rises into it), the minimum for −1.
double Extremum(const std::function<double(double)>& f, double a, double b, int direction,
                std::string_view operation) {
  constexpr double kInverseGolden = 0.6180339887498949;
  const auto better = [&](double fa, double fb) { return direction > 0 ? fa > fb : fa < fb; };
  double c = b - kInverseGolden * (b - a);
  double d = a + kInverseGolden * (b - a);
  double fc = CheckedValue(f, c, operation), fd = CheckedValue(f, d, operation);
  for (int i = 0; i < 200 && c < d; ++i) {
    if (better(fc, fd)) {
      b = d;
      d = c;
      fd = fc;
      c = b - kInverseGolden * (b - a);
      if (!(c < d)) break;
      fc = CheckedValue(f, c, operation);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + kInverseGolden * (b - a);
      if (!(c < d)) break;
      fd = CheckedValue(f, d, operation);
    }
  }
  return better(fc, fd) ? c : d;
}

}  // namespace

double CheckedValue(const std::function<double(double)>& f, double t, std::string_view operation) {
  const double v = f(t);
  if (!std::isfinite(v)) {
    throw std::domain_error(Dubrix::detail::Message(
        operation,
        "f(" + Dubrix::Xml::FormatDouble(t) + ") = " + Dubrix::Xml::FormatDouble(v) + " is not finite"));
  }
  return v;
}

std::vector<Stretch> MonotoneStretches(const RealPUD& x, const std::function<double(double)>& f,
                                       std::string_view operation) {
  std::vector<Stretch> stretches;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (!(p.prob > 0.0)) continue;
    const double l = p.ri.getlowerBound(), u = p.ri.getupperBound();
    if (l == u) {
      const double v = CheckedValue(f, l, operation);
      stretches.push_back({l, l, p.prob, v, v});
      continue;
    }
    // The grid, then the turning points between sign changes of its differences.
    double grid[kGridSteps + 1], values[kGridSteps + 1];
    for (int k = 0; k <= kGridSteps; ++k) {
      grid[k] = k == kGridSteps ? u : l + (u - l) * k / kGridSteps;
      values[k] = CheckedValue(f, grid[k], operation);
    }
    std::vector<double> cuts = {l};
    int last_sign = 0, last_step = -1;
    for (int k = 0; k < kGridSteps; ++k) {
      const int s = Sign(values[k + 1] - values[k]);
      if (s == 0) continue;
      if (last_sign != 0 && s != last_sign) {
        const double t = Extremum(f, grid[last_step], grid[k + 1], last_sign, operation);
        if (t > cuts.back() && t < u) cuts.push_back(t);
      }
      last_sign = s;
      last_step = k;
    }
    cuts.push_back(u);
    const double density = p.prob / (u - l);
    double given = 0.0;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const double a = cuts[k], b = cuts[k + 1];
      // Shared by width; the last stretch takes the rest, so that the stretches of a
      // piece add up to its probability.
      const double prob = k + 2 == cuts.size() ? p.prob - given : density * (b - a);
      given += prob;
      stretches.push_back({a, b, prob, CheckedValue(f, a, operation), CheckedValue(f, b, operation)});
    }
  }
  return stretches;
}

}  // namespace Numeric_PUD::internal
