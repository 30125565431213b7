// Estimates: a project's duration from the estimates people give and from
// measurements.
//
// Three tasks are estimated as "between a and b, most likely m" and modelled as
// Beta-PERT distributions; the fourth, a test run done many times before, is taken
// from its past durations. The project takes the sum of the four. The answers a
// planner asks for come from the queries: the P10, P50 and P90 durations, the chance
// of missing the deadline, and how much probability the sums kept. The sum is taken
// twice: with +, whose reductions drop probability, and at Precision::Fine(), which
// keeps it all (2·10⁶ sampled sums put the chance of overrunning at 0.0157).
#include <dubrix/dubrix.hpp>

#include <cmath>
#include <cstddef>
#include <iostream>
#include <random>
#include <vector>

namespace {

// Past durations of the test run, in days: 4 days and an exponential delay of mean
// 1.5 days. std::mt19937_64 gives the same bits everywhere; the conversion to a
// double in [0, 1) is written out, since the standard distributions' algorithms
// differ between libraries.
std::vector<double> PastTestRuns(std::size_t n) {
  std::mt19937_64 rng(20261230);
  std::vector<double> runs;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(rng() >> 11) * 0x1.0p-53;
    runs.push_back(4.0 - 1.5 * std::log1p(-u));
  }
  return runs;
}

void PrintAnswers(const Numeric_PUD::RealPUD& total, double deadline) {
  using namespace Numeric_PUD;
  std::cout << "  P10 " << Quantile(total, 0.1) << ", P50 " << Quantile(total, 0.5) << ", P90 "
            << Quantile(total, 0.9) << "\n";
  std::cout << "  chance of overrunning " << deadline << " days: " << Exceedance(total, deadline)
            << "\n";
  std::cout << "  probability kept: " << TotalProbability(total) << "\n";
}

}  // namespace

int main() {
  using namespace Numeric_PUD;

  // Durations in days: (shortest, most likely, longest).
  const RealPUD design = Pert(5.0, 8.0, 15.0);
  const RealPUD build = Pert(10.0, 14.0, 25.0);
  const RealPUD review = Pert(1.0, 2.0, 6.0);
  const RealPUD test = FromSamples(PastTestRuns(60));
  const double deadline = 40.0;

  std::cout << "Project duration in days, the sum of the four tasks (each + reduces its result"
               " to 15 pieces):\n";
  PrintAnswers(design + build + review + test, deadline);
  std::cout << "The kept probability is the share the reductions did not drop: every answer is"
               " for that share rescaled to 1, and as the dropped pieces lie mostly in the"
               " tails, the chance of overrunning comes out far too small here.\n";

  std::cout << "The same sum at Precision::Fine() (100 pieces, nothing dropped):\n";
  const Precision fine = Precision::Fine();
  PrintAnswers(Add(Add(Add(design, build, fine), review, fine), test, fine), deadline);
  return 0;
}
