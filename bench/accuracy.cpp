// Accuracy report: how close the library's distributions come to the exact answer,
// and how many Monte Carlo samples would be needed to come as close.
//
// For each case it prints the Kolmogorov distance (largest CDF difference) between
// the library's result and the exact distribution, the total probability the result
// keeps, the errors of its mean and standard deviation, and the time it takes; then
// the number of samples (std::mt19937_64, fixed seed) at which the empirical CDF is,
// on average over a few runs, as close to the exact one, the time those samples take,
// and the ratio of the two times.
//
//   ./run.sh accuracy
#include <dubrix/dubrix.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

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
  std::function<RealPUD()> compute;
  std::function<double(double)> exact_cdf;
  double lo, hi;  // support (or the range that holds all but a negligible tail)
  double exact_mean, exact_sd;
  std::function<double(std::mt19937_64&)> sample;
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
    const RealPUD result = c.compute();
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

int main() {
  const RealPUD u01({{RealInterval(0.0, 1.0, false), 1.0}}, false);
  const RealPUD u12({{RealInterval(1.0, 2.0, false), 1.0}}, false);
  const RealPUD n01 = StandardNormal15();
  const std::string tpl =
      "<tpud><piece prob=\"1\" low=\"-1\" high=\"1\">"
      "<term index=\"0\" low_coef=\"1\" high_coef=\"1\"/></piece></tpud>";
  const std::vector<std::string> tpl_inputs = {u01.toXml().OuterXml()};

  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);

  const std::vector<Case> cases = {
      {"U(0,1)+U(0,1)", [&] { return u01 + u01; }, [](double x) { return IrwinHallCdf(2, x); }, 0.0,
       2.0, 1.0, std::sqrt(2.0 / 12.0), [&](std::mt19937_64& g) { return unit(g) + unit(g); }},
      {"U(1,2)*U(1,2)", [&] { return u12 * u12; }, ProductOfUniforms12Cdf, 1.0, 4.0, 2.25,
       std::sqrt(49.0 / 9.0 - 2.25 * 2.25),
       [&](std::mt19937_64& g) { return (1.0 + unit(g)) * (1.0 + unit(g)); }},
      {"sum of 10 U(0,1)",
       [&] {
         RealPUD s = u01;
         for (int k = 1; k < 10; ++k) s = s + u01;
         return s;
       },
       [](double x) { return IrwinHallCdf(10, x); }, 0.0, 10.0, 5.0, std::sqrt(10.0 / 12.0),
       [&](std::mt19937_64& g) {
         double s = 0.0;
         for (int k = 0; k < 10; ++k) s += unit(g);
         return s;
       }},
      {"N(0,1)+N(0,1), 15 pieces each", [&] { return n01 + n01; },
       [](double x) { return NormalCdf(x, std::sqrt(2.0)); }, -8.0, 8.0, 0.0, std::sqrt(2.0),
       [&](std::mt19937_64& g) { return normal(g) + normal(g); }},
      {"template X-1 .. X+1, X=U(0,1)",
       [&] { return RealPUD::fromTemplateString(tpl, tpl_inputs, 1); }, TrapezoidCdf, -1.0, 2.0,
       0.5, std::sqrt(1.0 / 12.0 + 4.0 / 12.0),
       [&](std::mt19937_64& g) { return unit(g) + (2.0 * unit(g) - 1.0); }},
  };

  std::printf(
      "Library result against the exact distribution, and the Monte Carlo sample count\n"
      "(std::mt19937_64, seed %d) whose empirical CDF comes as close on average over %d runs.\n"
      "Kolmogorov: largest CDF difference; prob kept: total probability of the result;\n"
      "MC time: drawing and sorting the samples; MC/lib: MC time over library time.\n\n",
      kSeed, kRepeats);
  const char* const rule =
      "-------------------------------+------------+-----------+----------+----------+"
      "-----------+------------+-----------+-----------\n";
  std::printf("%-30s | %10s | %9s | %8s | %8s | %9s | %10s | %9s | %9s\n", "case", "Kolmogorov",
              "prob kept", "mean err", "sd err", "lib time", "MC samples", "MC time", "MC/lib");
  std::printf("%s", rule);
  for (const Case& c : cases) {
    const RealPUD result = c.compute();
    const double distance = KolmogorovDistance(result, c.exact_cdf, c.lo, c.hi);
    const double mean_error = std::fabs(RealPUD::Mean(result) - c.exact_mean);
    const double sd_error = std::fabs(RealPUD::Std_Dev(result) - c.exact_sd);
    const double lib_seconds = SecondsPerCall([&] { (void)c.compute(); });

    // The smallest sample count (on a 2^(1/4) ladder) whose distance, averaged over
    // kRepeats runs, is no larger than the library's.
    std::mt19937_64 rng(kSeed);
    std::vector<double> buffer;
    std::size_t samples = 16;
    constexpr std::size_t kMaxSamples = std::size_t{1} << 26;
    for (; samples <= kMaxSamples; samples = static_cast<std::size_t>(
                                       std::ceil(static_cast<double>(samples) * 1.189207115))) {
      double mean_distance = 0.0;
      for (int r = 0; r < kRepeats; ++r) mean_distance += SampleDistance(c, rng, samples, buffer);
      if (mean_distance / kRepeats <= distance) break;
    }
    const double mc_seconds = SecondsPerCall([&] {
      buffer.resize(samples);
      for (auto& v : buffer) v = c.sample(rng);
      std::sort(buffer.begin(), buffer.end());
    });
    std::printf("%-30s | %10.2e | %9.6f | %8.1e | %8.1e | %6.3f ms | %10zu | %6.3f ms | %9.3g\n",
                c.name.c_str(), distance, Numeric_PUD::TotalProbability(result), mean_error, sd_error,
                lib_seconds * 1e3, samples, mc_seconds * 1e3, mc_seconds / lib_seconds);
  }
  PrintQueries(cases);
  return 0;
}
