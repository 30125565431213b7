// Accuracy report: how close the library's distributions come to the exact answer,
// and how many Monte Carlo samples would be needed to come as close.
//
// For each case, at the default precision (Reduction::Drop, 15 pieces), with
// Reduction::Conserve at 15 pieces and at Precision::Fine(), it prints the
// Kolmogorov distance (largest CDF difference) between the library's result and the
// exact distribution, the total probability the result keeps, the error of its mean
// and the time it takes; then the number of samples (std::mt19937_64, fixed seed) at
// which the empirical CDF is, on average over a few runs, as close to the exact one,
// the number of samples that drawing and sorting fits in the library's time, and the
// ratio of the two: how far ahead of sampling the library is at equal time. Where the
// inputs are themselves approximations (normals given as 15 pieces), the exact
// distribution is that of the inputs as given, and a note gives the inputs' own error.
//
//   ./run.sh accuracy
#include <dubrix/dubrix.hpp>

#include <boost/math/special_functions/erf.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "distribution/internal/dependent_operation.hpp"
#include "distribution/internal/exact_combination.hpp"
#include "distribution/internal/map_exactly.hpp"

namespace {

using Interval::RealInterval;

constexpr int kSeed = 20261230;
constexpr int kRepeats = 5;
using Numeric_PUD::RealPUD;

double NormalCdf(double x, double sd) { return 0.5 * std::erfc(-x / (sd * std::sqrt(2.0))); }

// Irwin–Hall: the sum of n independent U(0, 1).
double IrwinHallCdf(int n, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= n) return 1.0;
  double sum = 0.0;
  double binomial = 1.0;  // C(n, k)
  for (int k = 0; k <= static_cast<int>(std::floor(x)); ++k) {
    sum += (k % 2 == 0 ? 1.0 : -1.0) * binomial * std::pow(x - k, n);
    binomial = binomial * (n - k) / (k + 1);
  }
  return sum / std::tgamma(n + 1.0);
}

// The product of two independent U(1, 2), on [1, 4].
double ProductOfUniforms12Cdf(double z) {
  if (z <= 1.0) return 0.0;
  if (z >= 4.0) return 1.0;
  if (z <= 2.0) return z * std::log(z) - (z - 1.0);
  return z - 3.0 + z * std::log(4.0 / z);
}

// X + U(−1, 1) with X ~ U(0, 1): a trapezoid on [−1, 2].
double TrapezoidCdf(double x) {
  if (x <= -1.0) return 0.0;
  if (x <= 0.0) return (x + 1.0) * (x + 1.0) / 4.0;
  if (x <= 1.0) return 0.25 + x / 2.0;
  if (x <= 2.0) return 1.0 - (2.0 - x) * (2.0 - x) / 4.0;
  return 1.0;
}

// The CDF of a distribution of ascending, non-overlapping pieces.
double PudCdf(const RealPUD& d, double x) {
  double f = 0.0;
  for (const auto& p : d.pieces) {
    const double lo = p.ri.getlowerBound(), hi = p.ri.getupperBound();
    if (x >= hi) {
      f += p.prob;
    } else if (x > lo) {
      f += p.prob * (x - lo) / (hi - lo);
    }
  }
  return f;
}

// sup |F_pud − F_exact|, on a fine grid over [lo, hi] and at every piece end (from
// both sides, for the jumps of point pieces).
double KolmogorovDistance(const RealPUD& d, const std::function<double(double)>& exact, double lo,
                          double hi) {
  std::vector<double> xs;
  constexpr int kGrid = 20000;
  for (int i = 0; i <= kGrid; ++i) xs.push_back(lo + (hi - lo) * i / kGrid);
  for (const auto& p : d.pieces) {
    for (double e : {p.ri.getlowerBound(), p.ri.getupperBound()}) {
      xs.push_back(e);
      xs.push_back(std::nextafter(e, -INFINITY));
    }
  }
  double worst = 0.0;
  for (double x : xs) worst = std::max(worst, std::fabs(PudCdf(d, x) - exact(x)));
  return worst;
}

template <class F>
double SecondsPerCall(F&& f) {
  using Clock = std::chrono::steady_clock;
  int calls = 0;
  const auto start = Clock::now();
  double elapsed = 0.0;
  do {
    f();
    ++calls;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < 0.2);
  return elapsed / calls;
}

struct Case {
  std::string name;
  std::function<RealPUD(const Numeric_PUD::Precision&)> compute;
  std::function<double(double)> exact_cdf;
  double lo, hi;  // support (or the range that holds all but a negligible tail)
  double exact_mean;
  std::function<double(std::mt19937_64&)> sample;
  bool takes_precision = true;  // a template runs the fixed pipeline only
  // The same case through the Certified API (empty where no exact path exists).
  std::function<Numeric_PUD::Certified(const Numeric_PUD::Precision&)> certified = {};
  // What a certified result stands for, where it is not exact_cdf: the exact result
  // of the inputs as given (a caller's own RealPUD is certified with error 0).
  std::function<double(double)> certified_exact = {};
};

// The empirical CDF's Kolmogorov distance to the exact one for n samples.
double SampleDistance(const Case& c, std::mt19937_64& rng, std::size_t n,
                      std::vector<double>& buffer) {
  buffer.resize(n);
  for (auto& v : buffer) v = c.sample(rng);
  std::sort(buffer.begin(), buffer.end());
  double worst = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double f = c.exact_cdf(buffer[i]);
    worst = std::max({worst, static_cast<double>(i + 1) / n - f, f - static_cast<double>(i) / n});
  }
  return worst;
}

RealPUD StandardNormal15() {
  // Fifteen equal-width pieces over [−3.75, 3.75], the tails folded into the end pieces.
  std::vector<RealPUD::_PUD> pieces;
  constexpr double kWidth = 0.5;
  for (int i = 0; i < 15; ++i) {
    const double a = -3.75 + i * kWidth, b = a + kWidth;
    double prob = NormalCdf(b, 1.0) - NormalCdf(a, 1.0);
    if (i == 0) prob += NormalCdf(a, 1.0);
    if (i == 14) prob += 1.0 - NormalCdf(b, 1.0);
    pieces.push_back({RealInterval(a, b, false), prob});
  }
  return RealPUD(pieces, false);
}

// The standard deviation by quadrature: Simpson's rule on each piece, exact for the
// quadratic (x − mu)², in long double over the bounds scaled by a power of two so that
// nothing overflows. Independent of the library's closed form.
double QuadratureStdDev(const RealPUD& d) {
  long double largest = 0.0L;
  for (const auto& p : d.pieces) {
    largest = std::max({largest, std::fabs(static_cast<long double>(p.ri.getlowerBound())),
                        std::fabs(static_cast<long double>(p.ri.getupperBound()))});
  }
  const int exponent = largest > 0.0L ? std::ilogb(largest) : 0;
  const long double scale = std::ldexp(1.0L, -exponent);
  long double mean = 0.0L;
  for (const auto& p : d.pieces) {
    mean += p.prob * (p.ri.getlowerBound() * scale + p.ri.getupperBound() * scale) / 2.0L;
  }
  long double variance = 0.0L;
  for (const auto& p : d.pieces) {
    const long double l = p.ri.getlowerBound() * scale - mean;
    const long double u = p.ri.getupperBound() * scale - mean;
    const long double m = (l + u) / 2.0L;
    variance += p.prob * (l * l + 4.0L * m * m + u * u) / 6.0L;
  }
  return static_cast<double>(std::ldexp(std::sqrt(variance), exponent));
}

double RelativeError(double value, double exact) {
  return exact == 0.0 ? std::fabs(value) : std::fabs(value - exact) / std::fabs(exact);
}

// Moments and function values where bounds or spans reach the ends of the double
// range, or pieces are narrow beside far-apart ones: the library's value against the
// closed form, and for the standard deviations the quadrature against it too.
void PrintEdgeCases() {
  const auto pud = [](std::vector<std::array<double, 3>> rows) {
    std::vector<RealPUD::_PUD> pieces;
    for (const auto& [lo, hi, prob] : rows) pieces.push_back({RealInterval(lo, hi, false), prob});
    return RealPUD(pieces, false);
  };
  struct StdDevCase {
    const char* name;
    RealPUD d;
    double exact;
  };
  const StdDevCase sd_cases[] = {
      {"sd [0,1], [3e110,4e110]", pud({{0, 1, 0.5}, {3e110, 4e110, 0.5}}),
       1.75e110 * std::sqrt(1.0 + 1.0 / 73.5)},
      {"sd [1e200,2e200]", pud({{1e200, 2e200, 1.0}}), 1e200 / std::sqrt(12.0)},
      {"sd [-1e308,1e308]", pud({{-1e308, 1e308, 1.0}}), 1e308 / std::sqrt(3.0)},
      {"sd [0,1e-9], [1e7,1e7+1e-9]", pud({{0, 1e-9, 0.5}, {1e7, 1e7 + 1e-9, 0.5}}), 5e6},
      {"sd [0,1], [10,10+1e-12]", pud({{0, 1, 0.5}, {10, 10 + 1e-12, 0.5}}),
       std::sqrt((4.75 + 2.5e-13) * (4.75 + 2.5e-13) + 1.0 / 24.0)},
      {"sd U(0,1)", RealPUD({{RealInterval(0.0, 1.0, false), 1.0}}, false), std::sqrt(1.0 / 12.0)},
      {"sd [0,1e-200]", pud({{0, 1e-200, 1.0}}), 1e-200 / std::sqrt(12.0)},
      {"sd points 0, 1e-170", pud({{0, 0, 0.5}, {1e-170, 1e-170, 0.5}}), 5e-171},
  };
  std::printf(
      "\nAt the edges of the double range: the library against the closed form (relative\n"
      "error), and for standard deviations Simpson's rule in long double against it too.\n\n");
  std::printf("%-30s | %13s | %13s | %9s | %10s\n", "case", "library", "exact", "rel err",
              "quadrature");
  std::printf(
      "-------------------------------+---------------+---------------+-----------+-----------\n");
  for (const StdDevCase& c : sd_cases) {
    const double value = RealPUD::Std_Dev(c.d);
    std::printf("%-30s | %13.6e | %13.6e | %9.1e | %10.1e\n", c.name, value, c.exact,
                RelativeError(value, c.exact), RelativeError(QuadratureStdDev(c.d), c.exact));
  }

  PLFunction::CertainPLFunction ramp;  // 0 at −1e308 to 1 at 1e308
  ramp.addPoint(-1e308, 0.0);
  ramp.addPoint(1e308, 1.0);
  PLFunction::CertainPLFunction origin;
  origin.addPoint(0.0, 0.0);
  PLFunction::CertainPLFunction steep;  // −1e308 at 0 to 1e308 at 1
  steep.addPoint(0.0, -1e308);
  steep.addPoint(1.0, 1e308);
  PLFunction::yUncertainPLFunction wide;
  wide.addPoint(-1e308, RealPUD(RealInterval(0.0, 0.0, false)));
  wide.addPoint(1e308, RealPUD(RealInterval(1.0, 2.0, false)));
  struct ValueCase {
    const char* name;
    double value, exact;
  };
  const ValueCase value_cases[] = {
      {"mean [1e308,1.5e308]", RealPUD::Mean(pud({{1e308, 1.5e308, 1.0}})), 1.25e308},
      {"ramp over 2e308 at 0", ramp.getYatX(0.0), 0.5},
      {"ramp over 2e308 at 9e307", ramp.getYatX(9e307), 0.95},
      {"steep ramp at 0.75", steep.getYatX(0.75), 5e307},
      {"(ramp + point at 0) at 0", (ramp + origin).getY(1), 0.5},
      {"Apply upper, 2e308 span, 5e307", wide.Apply(wide, 5e307).getupperBound(), 1.5},
  };
  for (const ValueCase& c : value_cases) {
    std::printf("%-30s | %13.6e | %13.6e | %9.1e | %10s\n", c.name, c.value, c.exact,
                RelativeError(c.value, c.exact), "");
  }

  // The accumulation's total against the pieces' own total, beside what it states:
  // the sweep in doubles within 2^-40 of its total where it serves, the exact sweep
  // within a few roundings.
  const auto accumulated_total = [&](std::vector<std::array<double, 3>> rows) {
    double total = 0.0;
    for (const auto& piece : RealPUD::accum_no_overlap(pud(std::move(rows)).pieces).pieces) {
      total += piece.prob;
    }
    return total;
  };
  const RealPUD normal = Numeric_PUD::Normal(0.0, 1.0, 100);
  const RealPUD antithetic = Numeric_PUD::Add(
      normal, normal, Numeric_PUD::Precision{400, 0.001, Numeric_PUD::Reduction::Conserve},
      Numeric_PUD::Dependence::Countermonotone());
  double antithetic_total = 0.0;
  for (const auto& piece : antithetic.pieces) antithetic_total += piece.prob;
  const ValueCase accumulation_cases[] = {
      {"accum 10.5 beside 5e297", accumulated_total({{0, 0.0055, 0.0578}, {0, 2e-299, 0.1}}),
       0.1578},
      {"accum 1.25e308 twice", accumulated_total({{0, 4e-309, 0.5}, {0, 4e-309, 0.5}}), 1.0},
      {"accum 1e-200 over 1e301", accumulated_total({{0, 1e301, 1e-200}}), 1e-200},
      {"N + N countermonotone, total", antithetic_total, 1.0},
  };
  std::printf("\n%-30s | %13s | %13s | %9s | %10s\n", "accumulated total", "library", "exact",
              "rel err", "stated");
  for (const ValueCase& c : accumulation_cases) {
    std::printf("%-30s | %13.6e | %13.6e | %9.1e | %10.1e\n", c.name, c.value, c.exact,
                RelativeError(c.value, c.exact), 0x1p-40);
  }
}

// The exact p-quantile, by bisection of the exact CDF over [lo, hi].
double ExactQuantile(const Case& c, double p) {
  double a = c.lo, b = c.hi;
  for (int i = 0; i < 200 && b - a > 1e-15 * (1.0 + std::fabs(a)); ++i) {
    const double m = 0.5 * (a + b);
    (c.exact_cdf(m) < p ? a : b) = m;
  }
  return 0.5 * (a + b);
}

// What the queries answer about each result, which they read as the distribution of
// the probability it kept: its CDF's distance to the exact one, the worst error of
// P10, P50 and P90, and the exceedance of the exact P99 (exactly 0.01).
void PrintQueries(const std::vector<Case>& cases) {
  std::printf(
      "\nThe queries on each result (Numeric_PUD::Cdf, Quantile, Exceedance), which read it\n"
      "as the distribution of the probability it kept. Kolmogorov: largest difference of\n"
      "Cdf from the exact CDF; quantile err: worst of P10, P50, P90 against the exact ones;\n"
      "P(X > exact P99): 0.01 exactly for the exact distribution; query time: a CdfTable\n"
      "built and asked the three quantiles.\n\n");
  std::printf("%-30s | %10s | %12s | %16s | %10s\n", "case", "Kolmogorov", "quantile err",
              "P(X > exact P99)", "query time");
  std::printf(
      "-------------------------------+------------+--------------+------------------+-----------"
      "-\n");
  for (const Case& c : cases) {
    const RealPUD result = c.compute(Numeric_PUD::Precision{});
    const Numeric_PUD::CdfTable table(result);
    std::vector<double> xs;
    constexpr int kGrid = 20000;
    for (int i = 0; i <= kGrid; ++i) xs.push_back(c.lo + (c.hi - c.lo) * i / kGrid);
    for (const auto& p : result.pieces) {
      for (double e : {p.ri.getlowerBound(), p.ri.getupperBound()}) {
        xs.push_back(e);
        xs.push_back(std::nextafter(e, -INFINITY));
      }
    }
    double distance = 0.0;
    for (double x : xs) distance = std::max(distance, std::fabs(table.Cdf(x) - c.exact_cdf(x)));
    double quantile_error = 0.0;
    for (double p : {0.1, 0.5, 0.9}) {
      quantile_error = std::max(quantile_error, std::fabs(table.Quantile(p) - ExactQuantile(c, p)));
    }
    const double tail = table.Exceedance(ExactQuantile(c, 0.99));
    const double seconds = SecondsPerCall([&] {
      const Numeric_PUD::CdfTable t(result);
      double sum = 0.0;
      for (double p : {0.1, 0.5, 0.9}) sum += t.Quantile(p);
      if (sum != sum) std::abort();
    });
    std::printf("%-30s | %10.2e | %12.2e | %16.5f | %7.2f us\n", c.name.c_str(), distance,
                quantile_error, tail, seconds * 1e6);
  }
}

}  // namespace

// The standard families against their exact CDFs: one row per family at its default
// 100 pieces.
namespace families_report {

using Numeric_PUD::RealPUD;
using Cdf = std::function<double(double)>;

double StandardNormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The regularised incomplete beta function I_u(a, b), by its continued fraction
// (modified Lentz), on the side where it converges fast.
double IncompleteBeta(double a, double b, double u) {
  if (u <= 0.0) return 0.0;
  if (u >= 1.0) return 1.0;
  if (u > (a + 1.0) / (a + b + 2.0)) return 1.0 - IncompleteBeta(b, a, 1.0 - u);
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                a * std::log(u) + b * std::log1p(-u)) /
                       a;
  constexpr double kTiny = 1e-300;
  double c = 1.0, d = 1.0 - (a + b) * u / (a + 1.0);
  d = 1.0 / (std::fabs(d) < kTiny ? kTiny : d);
  double f = d;
  // Large shapes converge in about √max(a, b) steps.
  for (int m = 1; m <= 100000; ++m) {
    for (int half = 0; half < 2; ++half) {
      const double num = half == 0
                             ? m * (b - m) * u / ((a + 2.0 * m - 1.0) * (a + 2.0 * m))
                             : -(a + m) * (a + b + m) * u / ((a + 2.0 * m) * (a + 2.0 * m + 1.0));
      d = 1.0 + num * d;
      d = 1.0 / (std::fabs(d) < kTiny ? kTiny : d);
      c = 1.0 + num / c;
      if (std::fabs(c) < kTiny) c = kTiny;
      const double step = c * d;
      f *= step;
      if (half == 1 && std::fabs(step - 1.0) < 1e-16) return front * f;
    }
  }
  return front * f;
}

// I_u(a, b) by its power series, (u^a / B(a, b)) Σ (1 − b)_n / n! · u^n / (a + n), on
// the side u <= 1/2 where it converges fast: a check of the continued fraction that
// shares nothing with it.
double SeriesBeta(double a, double b, double u) {
  if (u <= 0.0) return 0.0;
  if (u >= 1.0) return 1.0;
  if (u > 0.5) return 1.0 - SeriesBeta(b, a, 1.0 - u);
  double term = 1.0, sum = 1.0 / a;
  for (int n = 1; n < 2000; ++n) {
    term *= (n - b) * u / n;
    sum += term / (a + n);
    if (std::fabs(term) < 1e-18 * std::fabs(sum)) break;
  }
  return std::exp(a * std::log(u) + std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b)) * sum;
}

struct Family {
  std::string name;
  std::function<RealPUD()> make;
  Cdf exact;
  Cdf density;      // for the quadrature check; empty where a closed form checks instead
  Cdf independent;  // a second closed form, where the density has an unbounded end
  double start;     // where the quadrature starts (the CDF is negligible below)
  double exact_mean;
  double tail_lo, tail_hi;  // where equal-probability cuts start and end
  // The certified twin, whose stated bound is shown beside the true distance; empty
  // where there is none.
  std::function<Numeric_PUD::Certified()> certified = {};
};

// The exact quantile by bisection of the exact CDF.
double Quantile(const Cdf& F, double p, double lo, double hi) {
  for (int i = 0; i < 200 && lo < hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (mid <= lo || mid >= hi) break;
    (F(mid) < p ? lo : hi) = mid;
  }
  return hi;
}

// The points at which the distance is taken: 400 in every piece, every knot and the
// point just below it (for jumps), and a point below and above the support.
std::vector<double> SearchPoints(const RealPUD& d) {
  std::vector<double> xs;
  for (const auto& p : d.pieces) {
    const double lo = p.ri.getlowerBound(), hi = p.ri.getupperBound();
    for (int i = 0; i <= 400; ++i) xs.push_back(lo + (hi - lo) * i / 400.0);
    xs.push_back(std::nextafter(lo, -INFINITY));
  }
  std::sort(xs.begin(), xs.end());
  return xs;
}

double Distance(const RealPUD& d, const Cdf& F, const std::vector<double>& xs) {
  double worst = 0.0;
  for (double x : xs) worst = std::max(worst, std::fabs(PudCdf(d, x) - F(x)));
  return worst;
}

// The largest difference between the exact CDF and the density integrated from
// `start` (ten-point Gauss–Legendre between neighbouring points).
double QuadratureCheck(const Family& f, const std::vector<double>& xs) {
  static constexpr double kNodes[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244,
                                       0.8650633666889845, 0.9739065285171717};
  static constexpr double kWeights[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820,
                                         0.1494513491505806, 0.0666713443086881};
  double worst = 0.0;
  double integral = f.exact(f.start);
  double at = f.start;
  for (double x : xs) {
    if (x <= at) continue;
    const double mid = 0.5 * (at + x), half = 0.5 * (x - at);
    double sum = 0.0;
    for (int k = 0; k < 5; ++k) {
      sum += kWeights[k] * (f.density(mid - half * kNodes[k]) + f.density(mid + half * kNodes[k]));
    }
    integral += half * sum;
    at = x;
    worst = std::max(worst, std::fabs(integral - f.exact(x)));
  }
  return worst;
}

void Report() {
  using std::exp;
  using std::log;
  using std::pow;
  using std::sqrt;
  const double pi = 3.14159265358979323846;
  auto beta_density = [](double a, double b, double lo, double hi) {
    const double norm = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b);
    return [=](double x) {
      if (x <= lo || x >= hi) return 0.0;
      const double u = (x - lo) / (hi - lo);
      return exp(norm + (a - 1.0) * log(u) + (b - 1.0) * log1p(-u)) / (hi - lo);
    };
  };
  auto beta_cdf = [](double a, double b, double lo, double hi) {
    return [=](double x) { return IncompleteBeta(a, b, (x - lo) / (hi - lo)); };
  };
  auto triangular_cdf = [](double a, double c, double b) {
    return [=](double x) {
      if (x <= a) return 0.0;
      if (x >= b) return 1.0;
      if (x <= c) return (x - a) * (x - a) / ((b - a) * (c - a));
      return 1.0 - (b - x) * (b - x) / ((b - a) * (b - c));
    };
  };
  auto triangular_density = [](double a, double c, double b) {
    return [=](double x) {
      if (x <= a || x >= b) return 0.0;
      return x <= c ? 2.0 * (x - a) / ((b - a) * (c - a)) : 2.0 * (b - x) / ((b - a) * (b - c));
    };
  };
  const Cdf normal = StandardNormalCdf;
  const Cdf normal_density = [=](double x) { return exp(-0.5 * x * x) / sqrt(2.0 * pi); };
  const Cdf lognormal = [](double x) {
    return x <= 0.0 ? 0.0 : StandardNormalCdf(std::log(x) - 1.0);
  };
  const Cdf lognormal_density = [=](double x) {
    if (x <= 0.0) return 0.0;
    const double z = log(x) - 1.0;
    return exp(-0.5 * z * z) / (x * sqrt(2.0 * pi));
  };
  // Pert(2, 4, 9): Beta(1 + 4·2/7, 1 + 4·5/7) on [2, 9].
  const double pa = 1.0 + 8.0 / 7.0, pb = 1.0 + 20.0 / 7.0;

  std::mt19937_64 rng(kSeed);
  std::normal_distribution<double> standard(0.0, 1.0);
  std::vector<double> samples(1'000'000);
  for (double& s : samples) s = standard(rng);

  const std::vector<Family> families = {
      {"Uniform(0, 1)",
       [] { return Numeric_PUD::Uniform(0, 1); },
       [](double x) { return std::clamp(x, 0.0, 1.0); },
       [](double x) { return x > 0 && x < 1 ? 1.0 : 0.0; },
       {},
       0.0,
       0.5,
       0.0,
       1.0},
      {"Normal(0, 1)",
       [] { return Numeric_PUD::Normal(0, 1); },
       normal,
       normal_density,
       {},
       -12.0,
       0.0,
       -7.034483825301133,
       7.034483825301133,
       [] { return Numeric_PUD::certified::Normal(0, 1); }},
      {"LogNormal(1, 1)",
       [] { return Numeric_PUD::LogNormal(1, 1); },
       lognormal,
       lognormal_density,
       {},
       0.0,
       exp(1.5),
       exp(1.0 - 7.034483825301133),
       exp(1.0 + 7.034483825301133),
       [] { return Numeric_PUD::certified::LogNormal(1, 1); }},
      {"Exponential(1)",
       [] { return Numeric_PUD::Exponential(1); },
       [](double x) { return x <= 0.0 ? 0.0 : -std::expm1(-x); },
       [](double x) { return x < 0.0 ? 0.0 : std::exp(-x); },
       {},
       0.0,
       1.0,
       0.0,
       -log(1e-12),
       [] { return Numeric_PUD::certified::Exponential(1); }},
      {"Triangular(0, 1, 3)",
       [] { return Numeric_PUD::Triangular(0, 1, 3); },
       triangular_cdf(0, 1, 3),
       triangular_density(0, 1, 3),
       {},
       0.0,
       4.0 / 3.0,
       0.0,
       3.0,
       [] { return Numeric_PUD::certified::Triangular(0, 1, 3); }},
      {"Triangular(0, 0, 1)",
       [] { return Numeric_PUD::Triangular(0, 0, 1); },
       [](double x) { return x <= 0.0   ? 0.0
                             : x >= 1.0 ? 1.0
                                        : 1.0 - (1.0 - x) * (1.0 - x); },
       [](double x) { return x < 0.0 || x > 1.0 ? 0.0 : 2.0 * (1.0 - x); },
       {},
       0.0,
       1.0 / 3.0,
       0.0,
       1.0},
      {"Pert(2, 4, 9)",
       [] { return Numeric_PUD::Pert(2, 4, 9); },
       beta_cdf(pa, pb, 2, 9),
       beta_density(pa, pb, 2, 9),
       {},
       2.0,
       (2.0 + 16.0 + 9.0) / 6.0,
       2.0,
       9.0,
       [] { return Numeric_PUD::certified::Pert(2, 4, 9); }},
      {"Pert(0, 0, 1), mode at an end",
       [] { return Numeric_PUD::Pert(0, 0, 1); },
       beta_cdf(1, 5, 0, 1),
       beta_density(1, 5, 0, 1),
       {},
       0.0,
       1.0 / 6.0,
       0.0,
       1.0},
      {"Beta(2, 5)",
       [] { return Numeric_PUD::Beta(2, 5, 0, 1); },
       beta_cdf(2, 5, 0, 1),
       beta_density(2, 5, 0, 1),
       {},
       0.0,
       2.0 / 7.0,
       0.0,
       1.0,
       [] { return Numeric_PUD::certified::Beta(2, 5, 0, 1); }},
      {"Beta(5, 1)",
       [] { return Numeric_PUD::Beta(5, 1, 0, 1); },
       beta_cdf(5, 1, 0, 1),
       beta_density(5, 1, 0, 1),
       {},
       0.0,
       5.0 / 6.0,
       0.0,
       1.0},
      // The arcsine law: its density is unbounded at both ends, so the continued
      // fraction is checked against the closed form 2/π·asin(√x) instead.
      {"Beta(0.5, 0.5)",
       [] { return Numeric_PUD::Beta(0.5, 0.5, 0, 1); },
       beta_cdf(0.5, 0.5, 0, 1),
       {},
       [=](double x) { return x <= 0.0   ? 0.0
                              : x >= 1.0 ? 1.0
                                         : 2.0 / pi * std::asin(sqrt(x)); },
       0.0,
       0.5,
       0.0,
       1.0},
      // The ends of the beta's range of shapes: poles at both ends, and a peak whose
      // standard deviation (3.5e-4) is far below the support's width.
      {"Beta(0.1, 0.1)",
       [] { return Numeric_PUD::Beta(0.1, 0.1, 0, 1); },
       beta_cdf(0.1, 0.1, 0, 1),
       {},
       [](double x) { return SeriesBeta(0.1, 0.1, x); },
       0.0,
       0.5,
       0.0,
       1.0,
       [] { return Numeric_PUD::certified::Beta(0.1, 0.1, 0, 1); }},
      {"Beta(1e6, 1e6)",
       [] { return Numeric_PUD::Beta(1e6, 1e6, 0, 1); },
       beta_cdf(1e6, 1e6, 0, 1),
       beta_density(1e6, 1e6, 0, 1),
       {},
       0.49,
       0.5,
       0.0,
       1.0,
       [] { return Numeric_PUD::certified::Beta(1e6, 1e6, 0, 1); }},
      {"TruncatedNormal(0, 1, -1, 2)",
       [] { return Numeric_PUD::TruncatedNormal(0, 1, -1, 2); },
       [=](double x) {
         const double lo = StandardNormalCdf(-1.0), hi = StandardNormalCdf(2.0);
         return x <= -1.0 ? 0.0 : x >= 2.0 ? 1.0 : (StandardNormalCdf(x) - lo) / (hi - lo);
       },
       [=](double x) {
         const double mass = StandardNormalCdf(2.0) - StandardNormalCdf(-1.0);
         return x <= -1.0 || x >= 2.0 ? 0.0 : exp(-0.5 * x * x) / sqrt(2.0 * pi) / mass;
       },
       {},
       -1.0,
       // E = (φ(a) − φ(b)) / (Φ(b) − Φ(a))
       (exp(-0.5) - exp(-2.0)) / sqrt(2.0 * pi) /
           (StandardNormalCdf(2.0) - StandardNormalCdf(-1.0)),
       -1.0,
       2.0,
       [] { return Numeric_PUD::certified::TruncatedNormal(0, 1, -1, 2); }},
      {"FromSamples, 10^6 N(0, 1)",
       [&] { return Numeric_PUD::FromSamples(samples); },
       normal,
       normal_density,
       {},
       -12.0,
       0.0,
       NAN,
       NAN},
  };

  std::printf(
      "\nStandard families at their default 100 pieces against the exact CDF.\n"
      "Kolmogorov: largest CDF difference (400 points in every piece, and every knot);\n"
      "equal-prob cuts: the same for 100 pieces of equal probability cut at the exact\n"
      "quantiles (unbounded tails at 1e-12), for comparison; check: largest difference\n"
      "between the exact CDF used and the integrated density (or a second closed form);\n"
      "bound: the certified twin's proven distance (stated bound), beside the true one.\n\n");
  std::printf("%-30s | %6s | %10s | %10s | %15s | %8s | %8s | %8s\n", "family", "pieces",
              "Kolmogorov", "bound", "equal-prob cuts", "check", "mean err", "time");
  std::printf(
      "-------------------------------+--------+------------+------------+-----------------+"
      "----------+----------+---------\n");
  for (const Family& f : families) {
    const auto start = std::chrono::steady_clock::now();
    const RealPUD d = f.make();
    const double ms =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3;
    const std::vector<double> xs = SearchPoints(d);
    const double distance = Distance(d, f.exact, xs);

    // Equal-probability cuts for comparison, through FromPercentiles.
    std::vector<std::pair<double, double>> cuts;
    if (std::isnan(f.tail_lo)) {  // the samples' own quantiles
      std::vector<double> sorted = samples;
      std::sort(sorted.begin(), sorted.end());
      for (int k = 0; k <= 100; ++k) {
        cuts.emplace_back(k / 100.0,
                          sorted[static_cast<std::size_t>(k) * (sorted.size() - 1) / 100]);
      }
    } else {
      for (int k = 0; k <= 100; ++k) {
        const double x = k == 0     ? f.tail_lo
                         : k == 100 ? f.tail_hi
                                    : Quantile(f.exact, k / 100.0, f.tail_lo, f.tail_hi);
        cuts.emplace_back(k / 100.0, x);
      }
    }
    const RealPUD equal = Numeric_PUD::FromPercentiles(cuts);
    const double equal_distance = Distance(equal, f.exact, SearchPoints(equal));

    double check = 0.0;
    if (f.density) {
      check = QuadratureCheck(f, xs);
    } else {
      for (double x : xs) check = std::max(check, std::fabs(f.exact(x) - f.independent(x)));
    }
    const double mean_error = std::fabs(RealPUD::Mean(d) - f.exact_mean);
    char bound[32] = "-";
    if (f.certified) {
      const double error = f.certified().error;
      std::snprintf(bound, sizeof bound, "%.2e%s", error, error >= distance ? "" : " (!)");
    }
    std::printf("%-30s | %6zu | %10.2e | %10s | %15.2e | %8.1e | %8.1e | %5.2f ms%s\n",
                f.name.c_str(), d.pieces.size(), distance, bound, equal_distance, check, mean_error,
                ms, d.isValidPUD() ? "" : "  (probabilities do not add up to 1.0)");
  }
}

// The unbounded families' tails in relative terms: Exceedance at the exact upper
// quantiles 1 − 1e-3 and 1 − 1e-6 against the exact tail, and the worst over tail
// probabilities 1e-3 … 1e-11 (a step of 10^0.01).
void TailReport() {
  struct Tail {
    const char* name;
    RealPUD d;
    Cdf survival;
    Cdf upper_quantile;  // x with exact P(X > x) = q, by bisection of the survival
  };
  const Cdf normal_survival = [](double x) { return 0.5 * std::erfc(x / std::sqrt(2.0)); };
  const Cdf exp_survival = [](double x) { return x <= 0.0 ? 1.0 : std::exp(-x); };
  const Cdf lognormal_survival = [=](double x) {
    return x <= 0.0 ? 1.0 : normal_survival(std::log(x) - 1.0);
  };
  auto by_bisection = [](Cdf survival, double lo, double hi) {
    return [=](double q) {
      double a = lo, b = hi;
      for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (a + b);
        if (mid <= a || mid >= b) break;
        (survival(mid) > q ? a : b) = mid;
      }
      return b;
    };
  };
  const Tail tails[] = {
      {"Normal(0, 1)", Numeric_PUD::Normal(0, 1), normal_survival,
       by_bisection(normal_survival, 0.0, 10.0)},
      {"Exponential(1)", Numeric_PUD::Exponential(1), exp_survival,
       by_bisection(exp_survival, 0.0, 40.0)},
      {"LogNormal(1, 1)", Numeric_PUD::LogNormal(1, 1), lognormal_survival,
       by_bisection(lognormal_survival, 0.0, 1e5)},
  };
  std::printf(
      "\nTails of the unbounded families at 100 pieces: Exceedance at the exact quantile\n"
      "1 - q, relative to q, and the worst relative error for q from 1e-3 to 1e-11.\n\n");
  std::printf("%-16s | %10s | %10s | %14s\n", "family", "q = 1e-3", "q = 1e-6",
              "worst 1e-3..1e-11");
  for (const Tail& t : tails) {
    auto relative = [&](double q) {
      return std::fabs(Numeric_PUD::Exceedance(t.d, t.upper_quantile(q)) / q - 1.0);
    };
    double worst = 0.0;
    for (double level = -3.0; level >= -11.0; level -= 0.01) {
      worst = std::max(worst, relative(std::pow(10.0, level)));
    }
    std::printf("%-16s | %10.2e | %10.2e | %14.3f\n", t.name, relative(1e-3), relative(1e-6),
                worst);
  }
}

}  // namespace families_report

namespace {

// U(−1, 1) · U(0, 1): |Z| = |X|·Y with |X| ~ U(0, 1) has P(|Z| ≤ a) = a − a ln a.
double SignedProductCdf(double z) {
  if (z <= -1.0) return 0.0;
  if (z >= 1.0) return 1.0;
  const double a = std::fabs(z);
  const double g = a > 0.0 ? a - a * std::log(a) : 0.0;
  return z >= 0.0 ? 0.5 + 0.5 * g : 0.5 - 0.5 * g;
}

// P(X / Y <= z) for X ~ U(1, 2) and Y ~ U(a, b), 0 < a < b: the mean over y of
// P(X <= z y), a ramp from y = 1/z to y = 2/z clamped to [a, b].
double QuotientOfUniformsCdf(double z, double a, double b) {
  if (z <= 1.0 / b) return 0.0;
  if (z >= 2.0 / a) return 1.0;
  const double lo = std::clamp(1.0 / z, a, b), hi = std::clamp(2.0 / z, a, b);
  const double ramp = hi > lo ? z * (hi * hi - lo * lo) / 2.0 - (hi - lo) : 0.0;
  return (ramp + (b - hi)) / (b - a);
}

// Equal-width pieces of N(0, 1) over [−4, 4], the tails folded into the end pieces.
RealPUD StandardNormal(int n) {
  std::vector<RealPUD::_PUD> pieces;
  const double width = 8.0 / n;
  for (int i = 0; i < n; ++i) {
    const double a = -4.0 + i * width, b = a + width;
    double prob = NormalCdf(b, 1.0) - NormalCdf(a, 1.0);
    if (i == 0) prob += NormalCdf(a, 1.0);
    if (i == n - 1) prob += 1.0 - NormalCdf(b, 1.0);
    pieces.push_back({RealInterval(a, b, false), prob});
  }
  return RealPUD(pieces, false);
}

// The exact distribution of X + Y for independent piecewise-uniform X and Y, as
// given: the mixture over pairs of pieces, with weight p_i·q_j, of U(a, b) + U(c, d),
// whose density is a trapezoid and whose CDF is
//   [R(t − a − c) − R(t − b − c) − R(t − a − d) + R(t − b − d)] / (2 (b − a)(d − c))
// with R(s) = max(s, 0)². This is what the library's combining and reducing
// approximate, so the distance to it is the library's own error and not that of the
// inputs.
class SumOfPieces {
 public:
  SumOfPieces(const RealPUD& x, const RealPUD& y) {
    for (const auto& p : x.pieces) {
      for (const auto& q : y.pieces) {
        const double a = p.ri.getlowerBound(), b = p.ri.getupperBound();
        const double c = q.ri.getlowerBound(), d = q.ri.getupperBound();
        if (!(b > a && d > c)) std::abort();  // point pieces are not needed here
        pairs_.push_back({a + c, b + c, a + d, b + d, p.prob * q.prob / (2.0 * (b - a) * (d - c))});
      }
    }
  }
  double operator()(double t) const {
    const auto r = [t](double s) { return t > s ? (t - s) * (t - s) : 0.0; };
    double f = 0.0;
    for (const Pair& pr : pairs_) {
      if (t <= pr.ac) continue;
      if (t >= pr.bd) {
        f += pr.weight * 2.0 * (pr.bd - pr.bc) * (pr.bd - pr.ad);  // the pair's probability
        continue;
      }
      f += pr.weight * (r(pr.ac) - r(pr.bc) - r(pr.ad) + r(pr.bd));
    }
    return f;
  }

 private:
  struct Pair {
    double ac, bc, ad, bd, weight;
  };
  std::vector<Pair> pairs_;
};

// Draws from a distribution of ascending pieces: a piece by its probability, then a
// uniform position in it.
class PieceSampler {
 public:
  explicit PieceSampler(const RealPUD& d) : d_(d) {
    double total = 0.0;
    for (const auto& p : d.pieces) cumulative_.push_back(total += p.prob);
  }
  double operator()(std::mt19937_64& g) const {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double u = unit(g) * cumulative_.back();
    const std::size_t i = std::min<std::size_t>(
        static_cast<std::size_t>(std::upper_bound(cumulative_.begin(), cumulative_.end(), u) -
                                 cumulative_.begin()),
        cumulative_.size() - 1);
    const double lo = d_.pieces[i].ri.getlowerBound(), hi = d_.pieces[i].ri.getupperBound();
    return lo + (hi - lo) * unit(g);
  }

 private:
  RealPUD d_;
  std::vector<double> cumulative_;
};

// The mean Kolmogorov distance of n samples is close to 0.8687/√n (√(π/2)·ln 2, the
// mean of the Kolmogorov distribution) once n is in the thousands; above the largest
// count drawn here the count to match is taken from it.
constexpr std::size_t kMaxDrawn = std::size_t{1} << 18;
constexpr double kKolmogorovMean = 0.868731160636159;

struct MonteCarlo {
  double samples;      // to match the library's distance
  bool extrapolated;   // beyond kMaxDrawn, from 0.8687/√n
  double in_lib_time;  // samples drawn and sorted in the library's time
};

MonteCarlo SamplesToMatch(const Case& c, double distance, double lib_seconds) {
  // The smallest sample count (on a 2^(1/4) ladder) whose distance, averaged over
  // kRepeats runs, is no larger than the library's.
  std::mt19937_64 rng(kSeed);
  std::vector<double> buffer;
  std::size_t samples = 16;
  bool matched = false;
  for (; samples <= kMaxDrawn;
       samples = static_cast<std::size_t>(std::ceil(static_cast<double>(samples) * 1.189207115))) {
    double mean_distance = 0.0;
    for (int r = 0; r < kRepeats; ++r) mean_distance += SampleDistance(c, rng, samples, buffer);
    if (mean_distance / kRepeats <= distance) {
      matched = true;
      break;
    }
  }
  MonteCarlo mc{static_cast<double>(samples), false, 0.0};
  if (!matched) {
    mc.samples = std::ceil(std::pow(kKolmogorovMean / distance, 2.0));
    mc.extrapolated = true;
  }
  // The cost of one sample, drawn and sorted, at the count matched (or the largest
  // drawn): sorting grows as n log n, so beyond it this favours sampling.
  const std::size_t timed = std::min(samples, kMaxDrawn);
  const double mc_seconds = SecondsPerCall([&] {
    buffer.resize(timed);
    for (auto& v : buffer) v = c.sample(rng);
    std::sort(buffer.begin(), buffer.end());
  });
  mc.in_lib_time = lib_seconds / (mc_seconds / static_cast<double>(timed));
  return mc;
}

// The exact path: each case through the Certified API, its true distance beside the
// bound it states, which must never be below it.
void PrintCertified(const std::vector<Case>& cases) {
  using Numeric_PUD::Precision;
  const struct {
    const char* name;
    Precision precision;
  } precisions[] = {
      {"Exact(15)", Precision::Exact(15)},
      {"Target(1e-4)", Precision::Target(1e-4)},
      {"Target(1e-6)", Precision::Target(1e-6)},
  };
  std::printf(
      "\nThe exact path (Combining::Exact) through the Certified API: every pair of pieces\n"
      "combined in closed form, then reduced. Kolmogorov: against the exact distribution;\n"
      "bound: the proven bound the result states (holds: bound >= Kolmogorov); support:\n"
      "the result's; kept: its total probability; MC match: as above, for the true\n"
      "distance. The 100-piece normals are certified as given (error 0), so their row\n"
      "is measured against the exact sum of the pieces, not against N(0, 2).\n\n");
  std::printf("%-31s | %-12s | %10s | %10s | %5s | %6s | %-21s | %9s | %9s | %11s\n", "case",
              "precision", "Kolmogorov", "bound", "holds", "pieces", "support", "kept", "lib time",
              "MC match");
  std::printf(
      "--------------------------------+--------------+------------+------------+-------+--------+"
      "-----------------------+-----------+-----------+-------------\n");
  for (const Case& c : cases) {
    if (!c.certified) continue;
    for (const auto& [label, precision] : precisions) {
      const Numeric_PUD::Certified result = c.certified(precision);
      const auto& exact = c.certified_exact ? c.certified_exact : c.exact_cdf;
      const double distance = KolmogorovDistance(result.value, exact, c.lo, c.hi);
      const double lib_seconds = SecondsPerCall([&] { (void)c.certified(precision); });
      const MonteCarlo mc = SamplesToMatch(c, distance, lib_seconds);
      const Interval::RealInterval support = Numeric_PUD::Support(result.value);
      char match[32], range[48];
      std::snprintf(match, sizeof match, "%s%.3g", mc.extrapolated ? "~" : "", mc.samples);
      std::snprintf(range, sizeof range, "[%.6g, %.6g]", support.getlowerBound(),
                    support.getupperBound());
      std::printf(
          "%-31s | %-12s | %10.2e | %10.2e | %5s | %6zu | %-21s | %9.6f | %6.3f ms | %11s\n",
          c.name.c_str(), label, distance, result.error, result.error >= distance ? "yes" : "NO",
          result.value.pieces.size(), range, TotalProbability(result.value), lib_seconds * 1e3,
          match);
    }
  }
}

// sin(X) for X = U(0, 6): sin rises over [0, π/2], falls over [π/2, 3π/2] and rises
// again to sin 6 < 0, so t >= 0 is reached on two stretches and t < 0 on the other two.
double SineOfUniform06Cdf(double t) {
  const double pi = 3.14159265358979323846;
  if (t >= 1.0) return 1.0;
  if (t < -1.0) return 0.0;
  if (t >= 0.0) return (6.0 - pi + 2.0 * std::asin(t)) / 6.0;
  const double a = std::asin(-t);
  return std::max(0.0, std::min(6.0, 2.0 * pi - a) - (pi + a)) / 6.0;
}

// X² for X = U(-1, 2): P(-√t <= X <= √t).
double SquareOfUniformM12Cdf(double t) {
  const double r = std::sqrt(std::max(t, 0.0));
  return std::max(0.0, std::min(r, 2.0) - std::max(-r, -1.0)) / 3.0;
}

// sup_{a<b} |∫_a^b (Cdf(d) − exact)| by trapezoids on a fine grid over [lo, hi],
// outside which both CDFs agree.
double IntegratedDistance(const RealPUD& d, const std::function<double(double)>& exact, double lo,
                          double hi) {
  constexpr int kCells = 200000;
  std::vector<double> ts(kCells + 1);
  for (int i = 0; i <= kCells; ++i) ts[i] = lo + (hi - lo) * i / kCells;
  const std::vector<double> values = Numeric_PUD::CdfTable(d).Cdf(ts);
  double running = 0.0, highest = 0.0, lowest = 0.0;
  double before = values[0] - exact(ts[0]);
  for (int i = 1; i <= kCells; ++i) {
    const double after = values[i] - exact(ts[i]);
    running += (ts[i] - ts[i - 1]) * (before + after) / 2.0;
    highest = std::max(highest, running);
    lowest = std::min(lowest, running);
    before = after;
  }
  return highest - lowest;
}

// Chained certified sums of U(0, 1): the bound and the integrated error it rests on,
// each beside its true figure, and the bound that adding the operands' errors gives
// (the same chain with every integrated error forgotten).
void PrintChains() {
  using Numeric_PUD::Certified;
  const Numeric_PUD::Precision precision = Numeric_PUD::Precision::Target(1e-4);
  const RealPUD u01({{RealInterval(0.0, 1.0, false), 1.0}}, false);
  std::printf(
      "\nChained certified sums of n U(0, 1) at Target(1e-4): Kolmogorov and bound as above;\n"
      "integrated: sup |∫(Cdf − exact)| over any stretch, true (by trapezoids, within their\n"
      "own error n·h², h = n/200000, which holds allows for) and stated (the bound rests\n"
      "on it: an exact smooth summand damps an error whose integral is small); added: the\n"
      "bound when the operands' errors are added instead.\n\n");
  std::printf("%-4s | %10s | %10s | %5s | %10s | %10s | %5s | %10s\n", "n", "Kolmogorov", "bound",
              "holds", "integrated", "stated", "holds", "added");
  std::printf(
      "-----+------------+------------+-------+------------+------------+-------+------------\n");
  for (const int n : {2, 5, 10, 20}) {
    Certified chain = u01, added = u01;
    for (int k = 1; k < n; ++k) {
      chain = Add(chain, u01, precision);
      added = Add(Certified(added.value, added.error), u01, precision);
    }
    const auto exact = [n](double x) { return IrwinHallCdf(n, x); };
    const double distance = KolmogorovDistance(chain.value, exact, 0.0, n);
    const double integrated = IntegratedDistance(chain.value, exact, 0.0, n);
    // The trapezoids' error: twice width · h² / 12 · |e''| for a maximum less a minimum,
    // |e''| = |f'| <= 1 for these, and h²/8 times each slope jump of the result's CDF,
    // which add to about 2: within n·h².
    const double h = n / 200000.0;
    const double quadrature = n * h * h;
    std::printf("%-4d | %10.2e | %10.2e | %5s | %10.2e | %10.2e | %5s | %10.2e\n", n, distance,
                chain.error, chain.error >= distance ? "yes" : "NO", integrated,
                chain.integrated_error,
                chain.integrated_error + quadrature >= integrated ? "yes" : "NO", added.error);
  }
}

// The cases of the arithmetic at each precision, and a template.
void PrecisionReport() {
  using Numeric_PUD::Precision;
  using Numeric_PUD::Reduction;
  const RealPUD u01({{RealInterval(0.0, 1.0, false), 1.0}}, false);
  const RealPUD u12({{RealInterval(1.0, 2.0, false), 1.0}}, false);
  const RealPUD um11({{RealInterval(-1.0, 1.0, false), 1.0}}, false);
  const RealPUD narrow({{RealInterval(1e-7, 5e-7, false), 1.0}}, false);
  const RealPUD half_micro({{RealInterval(0.0, 5e-7, false), 1.0}}, false);
  const RealPUD tiny({{RealInterval(0.0, std::ldexp(1.0, -1000), false), 1.0}}, false);
  const RealPUD narrow_square({{RealInterval(1.0, 1.001, false), 1.0}}, false);
  const RealPUD u06({{RealInterval(0.0, 6.0, false), 1.0}}, false);
  const RealPUD um12({{RealInterval(-1.0, 2.0, false), 1.0}}, false);
  const std::function<double(double)> square = [](double t) { return t * t; };
  const std::function<double(double)> cube = [](double t) { return t * t * t; };
  const std::function<double(double)> sine = [](double t) { return std::sin(t); };
  const RealPUD n15 = StandardNormal15();
  const RealPUD n100 = StandardNormal(100);
  const SumOfPieces n15_sum(n15, n15), n100_sum(n100, n100);
  const PieceSampler n15_sampler(n15);
  const std::string tpl =
      "<tpud><piece prob=\"1\" low=\"-1\" high=\"1\">"
      "<term index=\"0\" low_coef=\"1\" high_coef=\"1\"/></piece></tpud>";
  const std::vector<std::string> tpl_inputs = {u01.toXml().OuterXml()};

  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  const auto sqrt2 = std::sqrt(2.0);
  using P = const Precision&;
  using C = Numeric_PUD::Certified;

  const std::vector<Case> cases = {
      {"U(0,1)+U(0,1)", [&](P p) { return Add(u01, u01, p); },
       [](double x) { return IrwinHallCdf(2, x); }, 0.0, 2.0, 1.0,
       [&](std::mt19937_64& g) { return unit(g) + unit(g); }, true,
       [&](P p) { return Add(C(u01), u01, p); }},
      {"U(1,2)*U(1,2)", [&](P p) { return Multiply(u12, u12, p); }, ProductOfUniforms12Cdf, 1.0,
       4.0, 2.25, [&](std::mt19937_64& g) { return (1.0 + unit(g)) * (1.0 + unit(g)); }, true,
       [&](P p) { return Multiply(C(u12), u12, p); }},
      {"U(-1,1)*U(0,1)", [&](P p) { return Multiply(um11, u01, p); }, SignedProductCdf, -1.0, 1.0,
       0.0, [&](std::mt19937_64& g) { return (2.0 * unit(g) - 1.0) * unit(g); }, true,
       [&](P p) { return Multiply(C(um11), u01, p); }},
      {"sum of 10 U(0,1), chained",
       [&](P p) {
         RealPUD s = u01;
         for (int k = 1; k < 10; ++k) s = Add(s, u01, p);
         return s;
       },
       [](double x) { return IrwinHallCdf(10, x); }, 0.0, 10.0, 5.0,
       [&](std::mt19937_64& g) {
         double s = 0.0;
         for (int k = 0; k < 10; ++k) s += unit(g);
         return s;
       },
       true,
       [&](P p) {
         C s = u01;
         for (int k = 1; k < 10; ++k) s = Add(s, u01, p);
         return s;
       }},
      // Fifteen pieces are 7.5e-3 from N(0, 1) and their sum 5.0e-3 from N(0, 2), more
      // than the library's own error at Conserve: so this case is measured against
      // the exact sum of the inputs as given, and sampling draws from them too. The
      // note under the table gives the distances to N(0, 2).
      {"N15+N15, the inputs' exact sum", [&](P p) { return Add(n15, n15, p); }, n15_sum, -8.0, 8.0,
       0.0, [&](std::mt19937_64& g) { return n15_sampler(g) + n15_sampler(g); }, true,
       [&](P p) { return Add(C(n15), n15, p); }},
      {"N(0,1)+N(0,1), 100 pieces each", [&](P p) { return Add(n100, n100, p); },
       [=](double x) { return NormalCdf(x, sqrt2); }, -8.0, 8.0, 0.0,
       [&](std::mt19937_64& g) { return normal(g) + normal(g); }, true,
       [&](P p) { return Add(C(n100), n100, p); }, n100_sum},
      {"U(0,1)-U(0,1)", [&](P p) { return Subtract(u01, u01, p); },
       [](double x) { return IrwinHallCdf(2, x + 1.0); }, -1.0, 1.0, 0.0,
       [&](std::mt19937_64& g) { return unit(g) - unit(g); }, true,
       [&](P p) { return Subtract(C(u01), u01, p); }},
      {"U(1,2)/U(1,2)", [&](P p) { return Divide(u12, u12, p); },
       [](double z) { return QuotientOfUniformsCdf(z, 1.0, 2.0); }, 0.5, 2.0, 1.5 * std::log(2.0),
       [&](std::mt19937_64& g) { return (1.0 + unit(g)) / (1.0 + unit(g)); }, true,
       [&](P p) { return Divide(C(u12), u12, p); }},
      // Operands narrower than 1e-6, which the operators take as a number, are
      // combined as distributions at every precision.
      {"U(1,2)/U(1e-7,5e-7), narrow", [&](P p) { return Divide(u12, narrow, p); },
       [](double z) { return QuotientOfUniformsCdf(z, 1e-7, 5e-7); }, 2e6, 2e7,
       1.5 * std::log(5.0) / 4e-7,
       [&](std::mt19937_64& g) { return (1.0 + unit(g)) / (1e-7 + 4e-7 * unit(g)); }, true,
       [&](P p) { return Divide(C(u12), narrow, p); }},
      {"U(0,5e-7)+U(0,5e-7), narrow", [&](P p) { return Add(half_micro, half_micro, p); },
       [](double x) { return IrwinHallCdf(2, x / 5e-7); }, 0.0, 1e-6, 5e-7,
       [&](std::mt19937_64& g) { return 5e-7 * unit(g) + 5e-7 * unit(g); }, true,
       [&](P p) { return Add(C(half_micro), half_micro, p); }},
      // Far from 1 the exact path moves the operands by a power of two and the result
      // back.
      {"U(0,2^-1000)+U(0,2^-1000), tiny", [&](P p) { return Add(tiny, tiny, p); },
       [](double x) { return IrwinHallCdf(2, std::ldexp(x, 1000)); }, 0.0, std::ldexp(1.0, -999),
       std::ldexp(1.0, -1000),
       [&](std::mt19937_64& g) { return std::ldexp(unit(g) + unit(g), -1000); }, true,
       [&](P p) { return Add(C(tiny), tiny, p); }},
      {"Max(U(0,1), U(0,1))", [&](P p) { return Max(u01, u01, p); },
       [](double x) { return x <= 0.0   ? 0.0
                             : x >= 1.0 ? 1.0
                                        : x * x; }, 0.0, 1.0, 2.0 / 3.0,
       [&](std::mt19937_64& g) { return std::max(unit(g), unit(g)); }, true,
       [&](P p) { return Max(C(u01), u01, p); }},
      {"Min(U(0,1), U(0,1))", [&](P p) { return Min(u01, u01, p); },
       [](double x) { return x <= 0.0   ? 0.0
                             : x >= 1.0 ? 1.0
                                        : 1.0 - (1.0 - x) * (1.0 - x); }, 0.0,
       1.0, 1.0 / 3.0, [&](std::mt19937_64& g) { return std::min(unit(g), unit(g)); }, true,
       [&](P p) { return Min(C(u01), u01, p); }},
      {"Map(U(0,1), exp)",
       [&](P p) {
         return Map(
             u01, [](double t) { return std::exp(t); }, p);
       },
       [](double x) { return x <= 1.0             ? 0.0
                             : x >= std::exp(1.0) ? 1.0
                                                  : std::log(x); }, 1.0,
       std::exp(1.0), std::exp(1.0) - 1.0, [&](std::mt19937_64& g) { return std::exp(unit(g)); },
       true,
       [&](P p) {
         return Map(
             C(u01), [](double t) { return std::exp(t); }, p);
       }},
      // Maps whose proof reads where the density is monotone: the square of a narrow
      // piece (nearly straight), sin (turning twice, infinite density at its turns),
      // the cube across 0 (an inflection there) and the square across 0.
      {"Map(U(1,1.001), square)", [&](P p) { return Map(narrow_square, square, p); },
       [](double t) {
         return t <= 1.0 ? 0.0 : std::min(1.0, (t - 1.0) / (std::sqrt(t) + 1.0) / 0.001);
       },
       1.0, 1.001 * 1.001, (1.001 * 1.001 * 1.001 - 1.0) / 0.003,
       [&](std::mt19937_64& g) {
         const double v = 1.0 + 0.001 * unit(g);
         return v * v;
       },
       true, [&](P p) { return Map(C(narrow_square), square, p); }},
      {"Map(U(0,6), sin)", [&](P p) { return Map(u06, sine, p); }, SineOfUniform06Cdf, -1.0, 1.0,
       (1.0 - std::cos(6.0)) / 6.0, [&](std::mt19937_64& g) { return std::sin(6.0 * unit(g)); },
       true, [&](P p) { return Map(C(u06), sine, p); }},
      {"Map(U(-1,1), cube)", [&](P p) { return Map(um11, cube, p); },
       [](double t) { return t <= -1.0 ? 0.0 : (t >= 1.0 ? 1.0 : (std::cbrt(t) + 1.0) / 2.0); },
       -1.0, 1.0, 0.0,
       [&](std::mt19937_64& g) {
         const double v = 2.0 * unit(g) - 1.0;
         return v * v * v;
       },
       true, [&](P p) { return Map(C(um11), cube, p); }},
      {"Map(U(-1,2), square)", [&](P p) { return Map(um12, square, p); }, SquareOfUniformM12Cdf,
       0.0, 4.0, 1.0,
       [&](std::mt19937_64& g) {
         const double v = 3.0 * unit(g) - 1.0;
         return v * v;
       },
       true, [&](P p) { return Map(C(um12), square, p); }},
      {"template X-1 .. X+1, X=U(0,1)",
       [&](P) { return RealPUD::fromTemplateString(tpl, tpl_inputs, 1); }, TrapezoidCdf, -1.0, 2.0,
       0.5, [&](std::mt19937_64& g) { return unit(g) + (2.0 * unit(g) - 1.0); }, false},
  };
  const struct {
    const char* name;
    Precision precision;
  } precisions[] = {
      {"Drop, 15", Precision{}},
      {"Conserve, 15", Precision{15, 0.01, Reduction::Conserve}},
      {"Fine", Precision::Fine()},
  };

  std::printf(
      "Library result against the exact distribution at three precisions: the default\n"
      "(Drop, 15 pieces), Reduction::Conserve at 15 pieces, and Precision::Fine() (%d\n"
      "pieces, segments of %g, Conserve). Kolmogorov: largest CDF difference; prob kept:\n"
      "total probability of the result; MC match: the Monte Carlo sample count\n"
      "(std::mt19937_64, seed %d) whose empirical CDF comes as close on average over %d\n"
      "runs (~: beyond %zu, from 0.8687/sqrt(n)); MC in lib time: the samples drawn and\n"
      "sorted in the library's time; ahead: the first over the second.\n\n",
      Precision::Fine().pieces, Precision::Fine().segment_probability, kSeed, kRepeats, kMaxDrawn);
  std::printf("%-31s | %-12s | %10s | %9s | %8s | %9s | %11s | %10s | %9s\n", "case", "precision",
              "Kolmogorov", "prob kept", "mean err", "lib time", "MC match", "MC in time", "ahead");
  std::printf(
      "--------------------------------+--------------+------------+-----------+----------+"
      "-----------+-------------+------------+----------\n");
  for (const Case& c : cases) {
    for (const auto& [label, precision] : precisions) {
      if (!c.takes_precision && &precision != &precisions[0].precision) continue;
      const RealPUD result = c.compute(precision);
      const double distance = KolmogorovDistance(result, c.exact_cdf, c.lo, c.hi);
      const double mean_error = std::fabs(RealPUD::Mean(result) - c.exact_mean);
      const double lib_seconds = SecondsPerCall([&] { (void)c.compute(precision); });
      const MonteCarlo mc = SamplesToMatch(c, distance, lib_seconds);
      char match[32];
      std::snprintf(match, sizeof match, "%s%.3g", mc.extrapolated ? "~" : "", mc.samples);
      std::printf("%-31s | %-12s | %10.2e | %9.6f | %8.1e | %6.3f ms | %11s | %10.3g | %9.3g\n",
                  c.name.c_str(), c.takes_precision ? label : "(fixed)", distance,
                  TotalProbability(result), mean_error, lib_seconds * 1e3, match, mc.in_lib_time,
                  mc.samples / mc.in_lib_time);
    }
  }
  // The normals' inputs: how far the sums of the pieces as given lie from N(0, 2),
  // which bounds what any reduction of them can reach against N(0, 2), and the
  // library's results against N(0, 2).
  const auto normal2 = [=](double x) { return NormalCdf(x, sqrt2); };
  const auto grid_distance = [](const std::function<double(double)>& f,
                                const std::function<double(double)>& g) {
    double worst = 0.0;
    for (int i = 0; i <= 160000; ++i) {
      const double x = -8.0 + 16.0 * i / 160000;
      worst = std::max(worst, std::fabs(f(x) - g(x)));
    }
    return worst;
  };
  std::printf(
      "\nThe normals given as pieces: 15 pieces are %.2e from N(0, 1) and 100 pieces %.2e;\n"
      "the exact sum of two such inputs is %.2e and %.2e from N(0, 2). Against N(0, 2):\n",
      grid_distance([&](double x) { return PudCdf(n15, x); },
                    [](double x) { return NormalCdf(x, 1.0); }),
      grid_distance([&](double x) { return PudCdf(n100, x); },
                    [](double x) { return NormalCdf(x, 1.0); }),
      grid_distance(n15_sum, normal2), grid_distance(n100_sum, normal2));
  for (const auto& [name, x] : {std::pair{"15", &n15}, std::pair{"100", &n100}}) {
    std::printf("  %3s pieces each:", name);
    for (const auto& [label, precision] : precisions) {
      std::printf("  %s %.2e", label,
                  KolmogorovDistance(Add(*x, *x, precision), normal2, -8.0, 8.0));
    }
    std::printf("\n");
  }
  PrintCertified(cases);
  PrintChains();
  PrintQueries(cases);
}

}  // namespace

// The exact CDFs before any reduction: the exact combination of two operands and the
// exact CDF of a function of one. Each row gives the bound the CDF states on its own
// rounding (RoundingError) beside its true largest error against the closed form on
// 2001 points across the support, and the time to build it and evaluate it there.
// The bound of a mapped CDF is for f as it computes: sin rounds to ±1 within 1.5e-8
// of its extrema, where the CDF of the rounded function steps by 3.5e-9.
void ExactCdfReport() {
  using Numeric_PUD::internal::CombineExactly;
  using Numeric_PUD::internal::ExactCdf;
  using Numeric_PUD::internal::ExactOperation;
  using Numeric_PUD::internal::MapExactly;
  const auto uniform = [](double a, double b) {
    return RealPUD(Interval::RealInterval(a, b, false));
  };
  const auto clamped = [](double v) { return std::min(std::max(v, 0.0), 1.0); };
  struct Row {
    const char* name;
    std::function<std::unique_ptr<ExactCdf>()> build;
    std::function<double(double)> exact;
    double lo, hi;
  };
  const std::vector<Row> rows = {
      {"U(0,1) + U(0,1)",
       [&] { return CombineExactly(ExactOperation::Add, uniform(0, 1), uniform(0, 1), "Add"); },
       [](double t) { return IrwinHallCdf(2, t); }, 0.0, 2.0},
      {"U(1e9,1e9+1) + U(0,1)",
       [&] {
         return CombineExactly(ExactOperation::Add, uniform(1e9, 1e9 + 1), uniform(0, 1), "Add");
       },
       [](double t) { return IrwinHallCdf(2, t - 1e9); }, 1e9, 1e9 + 2},
      {"U(0,1) - U(-1,1)",
       [&] {
         return CombineExactly(ExactOperation::Subtract, uniform(0, 1), uniform(-1, 1), "Subtract");
       },
       TrapezoidCdf, -1.0, 2.0},
      {"U(1,2) * U(1,2)",
       [&] {
         return CombineExactly(ExactOperation::Multiply, uniform(1, 2), uniform(1, 2), "Multiply");
       },
       ProductOfUniforms12Cdf, 1.0, 4.0},
      {"U(-1,1) * U(0,1)",
       [&] {
         return CombineExactly(ExactOperation::Multiply, uniform(-1, 1), uniform(0, 1), "Multiply");
       },
       [](double z) {
         const double a = std::fabs(z),
                      part = a >= 1.0 ? 1.0 : (a <= 0.0 ? 0.0 : a - a * std::log(a));
         return z >= 0.0 ? 0.5 + part / 2.0 : 0.5 - part / 2.0;
       },
       -1.0, 1.0},
      {"U(1,2) / U(1,2)",
       [&] {
         return CombineExactly(ExactOperation::Divide, uniform(1, 2), uniform(1, 2), "Divide");
       },
       [](double z) {
         if (z <= 0.5) return 0.0;
         if (z <= 1.0) return 2.0 * z - 2.0 + 0.5 / z;
         return z >= 2.0 ? 1.0 : 3.0 - 2.0 / z - z / 2.0;
       },
       0.5, 2.0},
      {"max(U(0,1), U(0,1))",
       [&] { return CombineExactly(ExactOperation::Max, uniform(0, 1), uniform(0, 1), "Max"); },
       [&](double t) { return clamped(t) * clamped(t); }, 0.0, 1.0},
      {"min(U(0,1), U(0,1))",
       [&] { return CombineExactly(ExactOperation::Min, uniform(0, 1), uniform(0, 1), "Min"); },
       [&](double t) { return 1.0 - (1.0 - clamped(t)) * (1.0 - clamped(t)); }, 0.0, 1.0},
      {"sin(U(0,6))",
       [&] {
         return MapExactly(
             uniform(0, 6), [](double t) { return std::sin(t); }, "Map");
       },
       SineOfUniform06Cdf, -1.0, 1.0},
      {"U(-1,2)^2",
       [&] {
         return MapExactly(
             uniform(-1, 2), [](double t) { return t * t; }, "Map");
       },
       SquareOfUniformM12Cdf, 0.0, 4.0},
  };
  std::printf("\nExact CDFs before reduction: the stated rounding bound beside the true error\n");
  std::printf("%-24s | %11s | %11s | %11s | %10s\n", "case", "bound", "true error", "breakpoints",
              "time");
  std::printf("%s\n", std::string(78, '-').c_str());
  for (const Row& r : rows) {
    std::vector<double> ts, out;
    for (int i = 0; i <= 2000; ++i) ts.push_back(r.lo + (r.hi - r.lo) * i / 2000.0);
    std::unique_ptr<ExactCdf> cdf;
    const double seconds = SecondsPerCall([&] {
      cdf = r.build();
      cdf->Evaluate(ts, out);
    });
    double worst = 0.0;
    for (std::size_t i = 0; i < ts.size(); ++i)
      worst = std::max(worst, std::fabs(out[i] - r.exact(ts[i])));
    std::printf(
        "%-24s | %11.2e | %11.2e | %11zu | %7.1f us%s\n", r.name, cdf->RoundingError(), worst,
        cdf->Breakpoints().size(), seconds * 1e6,
        worst <= cdf->RoundingError() + 1e-15 ? "" : "  (f as computed: flat near its extrema)");
  }
}

namespace dependence_report {

using Numeric_PUD::Dependence;
using Numeric_PUD::internal::CoupledOperation;

double UniformCdf(double lo, double hi, double t) {
  return t <= lo ? 0.0 : (t >= hi ? 1.0 : (t - lo) / (hi - lo));
}

double InverseNormal(double p) { return -std::sqrt(2.0) * boost::math::erfc_inv(2.0 * p); }

// P(U + V ≤ z) for uniforms joined by the Gaussian copula of rho, with U = Φ(A),
// V = Φ(B) and B | A = a normal of mean rho·a and variance 1 − rho²: where Φ(a) ≤
// z − 1 all of V fits (probability max(z − 1, 0)); above Φ(a) = z nothing does; in
// between the integral of φ(a)·P(B ≤ Φ⁻¹(z − Φ(a)) | a), smooth on that stretch, by
// Simpson's rule in 2000 steps.
double GaussianCopulaSumCdf(double z, double rho) {
  if (z <= 0.0) return 0.0;
  if (z >= 2.0) return 1.0;
  const double s = std::sqrt(1.0 - rho * rho);
  const double lo = z > 1.0 ? InverseNormal(z - 1.0) : -9.0;
  const double hi = z < 1.0 ? InverseNormal(z) : 9.0;
  const auto integrand = [&](double a) {
    const double rest = z - NormalCdf(a, 1.0);
    if (rest <= 0.0) return 0.0;
    const double density = std::exp(-0.5 * a * a) / std::sqrt(2.0 * M_PI);
    if (rest >= 1.0) return density;
    return density * NormalCdf((InverseNormal(rest) - rho * a) / s, 1.0);
  };
  constexpr int kSteps = 2000;
  const double h = (hi - lo) / kSteps;
  double sum = integrand(lo) + integrand(hi);
  for (int i = 1; i < kSteps; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * integrand(lo + i * h);
  return std::max(z - 1.0, 0.0) + sum * h / 3.0;
}

struct DependenceCase {
  std::string name;
  CoupledOperation op;
  Dependence dependence;
  RealPUD x, y;
  std::function<double(double)> exact;
  double lo, hi;
};

void Report() {
  const RealPUD u = Numeric_PUD::Uniform(0.0, 1.0), u12 = Numeric_PUD::Uniform(1.0, 2.0);
  const RealPUD n100 = Numeric_PUD::Normal(0.0, 1.0, 100);
  std::vector<DependenceCase> cases = {
      {"comonotone U+U = U(0, 2)", CoupledOperation::Add, Dependence::Comonotone(), u, u,
       [](double t) { return UniformCdf(0, 2, t); }, -1, 3},
      {"countermonotone U+U = 1", CoupledOperation::Add, Dependence::Countermonotone(), u, u,
       [](double t) { return t >= 1.0 ? 1.0 : 0.0; }, -1, 3},
      {"comonotone U(1,2)^2: sqrt(z)-1", CoupledOperation::Multiply, Dependence::Comonotone(), u12,
       u12, [](double z) { return z <= 1 ? 0 : (z >= 4 ? 1 : std::sqrt(z) - 1); }, 0, 5},
      {"Gaussian 0.5 U+U (quadrature)", CoupledOperation::Add, Dependence::Gaussian(0.5), u, u,
       [](double z) { return GaussianCopulaSumCdf(z, 0.5); }, -0.5, 2.5},
      {"Gaussian -0.7 U+U (quadrature)", CoupledOperation::Add, Dependence::Gaussian(-0.7), u, u,
       [](double z) { return GaussianCopulaSumCdf(z, -0.7); }, -0.5, 2.5},
  };
  for (const double rho : {-0.6, 0.3, 0.8}) {
    const double sd = std::sqrt(2.0 + 2.0 * rho);
    char name[64];
    std::snprintf(name, sizeof name, "Gaussian %.1f N+N = N(0, %.1f)*", rho, 2.0 + 2.0 * rho);
    cases.push_back({name, CoupledOperation::Add, Dependence::Gaussian(rho), n100, n100,
                     [sd](double t) { return NormalCdf(t, sd); }, -8, 8});
  }
  const std::pair<const char*, Numeric_PUD::Precision> precisions[] = {
      {"Conserve 15", Numeric_PUD::Precision{15, 0.01, Numeric_PUD::Reduction::Conserve}},
      {"Conserve 100", Numeric_PUD::Precision{100, 0.01, Numeric_PUD::Reduction::Conserve}},
      {"Exact(100)", Numeric_PUD::Precision::Exact(100)},
      {"Target(1e-4)", Numeric_PUD::Precision::Target(1e-4)},
  };
  std::printf(
      "\nDependence: the result against the exact distribution of the operands under the\n"
      "named dependence, with the distance the library states beside it (its proven bound\n"
      "on what the operation added). A coupled product or quotient states its segments'\n"
      "deviation from the exact pushforward besides the reduction's distance; the Gaussian\n"
      "copula cuts its operands into segments of 0.01 whatever the combining, and states\n"
      "the enclosure of each pair's range.\n"
      "* against the closed form of the normals, not of the 100-piece inputs: the inputs'\n"
      "own distance from N(0, 1) is part of the true error and not of the stated one.\n\n");
  std::printf("%-34s | %-12s | %7s | %10s | %10s | %9s\n", "case", "precision", "pieces",
              "true error", "stated", "time");
  std::printf(
      "-----------------------------------+--------------+---------+------------+------------+"
      "----------\n");
  for (const DependenceCase& c : cases) {
    for (const auto& [label, precision] : precisions) {
      const auto result =
          Numeric_PUD::internal::DependentOperation(c.op, c.x, c.y, precision, c.dependence, true);
      const double distance = KolmogorovDistance(result.value, c.exact, c.lo, c.hi);
      const double seconds = SecondsPerCall([&] {
        (void)Numeric_PUD::internal::DependentOperation(c.op, c.x, c.y, precision, c.dependence,
                                                        false);
      });
      std::printf("%-34s | %-12s | %7zu | %10.2e | %10.2e | %6.3f ms\n", c.name.c_str(), label,
                  result.value.pieces.size(), distance, result.added, seconds * 1e3);
    }
  }
  // Unknown dependence: the envelope of U + U is [max(z − 1, 0), min(z, 1)].
  std::printf(
      "\nUnknown dependence, U(0,1) + U(0,1) against its envelope [max(z-1, 0), min(z, 1)]:\n"
      "outside: how far the bounds pass inside the envelope (<= 0: a true enclosure, to the\n"
      "rounding of the levels' probabilities); gap: how far outside it they lie at worst.\n\n");
  std::printf("%-8s | %10s | %10s | %-18s | %9s\n", "levels", "outside", "gap", "quantile 0.5",
              "time");
  for (const int levels : {10, 100, 1000}) {
    const Numeric_PUD::Precision precision = Numeric_PUD::Precision::Exact(levels);
    const Numeric_PUD::PBox b = Numeric_PUD::unknown_dependence::Add(
        Numeric_PUD::Bounds(u), Numeric_PUD::Bounds(u), precision);
    double outside = -1.0, gap = 0.0;
    for (int i = 0; i <= 30000; ++i) {
      const double t = -0.5 + 3.0 * i / 30000;
      const double lower = std::min(std::max(t - 1.0, 0.0), 1.0);
      const double upper = std::min(std::max(t, 0.0), 1.0);
      const auto [lo, hi] = Numeric_PUD::CdfBounds(b, t);
      outside = std::max({outside, upper - hi, lo - lower});
      gap = std::max({gap, hi - upper, lower - lo});
    }
    const auto [q_lo, q_hi] = Numeric_PUD::QuantileBounds(b, 0.5);
    const double seconds = SecondsPerCall([&] {
      (void)Numeric_PUD::unknown_dependence::Add(Numeric_PUD::Bounds(u), Numeric_PUD::Bounds(u),
                                                 precision);
    });
    std::printf("%-8d | %10.2e | %10.2e | (%.4f, %.4f) | %6.3f ms\n", levels, outside, gap, q_lo,
                q_hi, seconds * 1e3);
  }
}

}  // namespace dependence_report

int main() {
  PrecisionReport();
  families_report::Report();
  families_report::TailReport();
  PrintEdgeCases();
  ExactCdfReport();
  dependence_report::Report();
  return 0;
}
