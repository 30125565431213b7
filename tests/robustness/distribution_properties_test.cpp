// Properties of the distribution operations over random inputs from a fixed-seed
// generator: every run sees the same few hundred cases, and a failure names the case
// and prints its input in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dubrix/distribution/integer_pud.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/facade/real_pud_w.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::Describe;
using Interval::RealInterval;
using Numeric_PUD::IntegerPUD;
using Numeric_PUD::RealPUD;

constexpr std::uint64_t kSeed = 20240607;

double Uniform(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

int Between(std::mt19937_64& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// A valid distribution of 1 to 40 ascending, non-overlapping pieces. The
// probabilities are multiples of 2^-20, so they add up to exactly 1.0 in any order.
// Some pieces touch their neighbour and about one in eight is a single point.
RealPUD RandomValid(std::mt19937_64& rng) {
  const int n = Between(rng, 1, 40);
  constexpr int kUnits = 1 << 20;
  std::vector<int> cuts;
  for (int i = 0; i < n - 1; ++i) cuts.push_back(Between(rng, 1, kUnits - 1));
  std::sort(cuts.begin(), cuts.end());
  cuts.insert(cuts.begin(), 0);
  cuts.push_back(kUnits);

  std::vector<RealPUD::_PUD> pieces;
  double x = Uniform(rng, -50.0, 50.0);
  for (int i = 0; i < n; ++i) {
    if (Between(rng, 0, 2) != 0) x += Uniform(rng, 0.0, 5.0);
    const double width = Between(rng, 0, 7) == 0 ? 0.0 : Uniform(rng, 0.1, 10.0);
    // Two equal cuts give a piece of probability 0, which a valid distribution may hold.
    const double prob = static_cast<double>(cuts[i + 1] - cuts[i]) / kUnits;
    pieces.push_back({RealInterval(x, x + width, false), prob});
    x += width;
  }
  return RealPUD(pieces, false);
}

double Total(const RealPUD& x) {
  double sum = 0.0;
  for (const RealPUD::_PUD& p : x.pieces) sum += p.prob;
  return sum;
}

// Known, ascending and non-overlapping: each piece has lower <= upper and ends at or
// before the next one starts; no interval is marked unknown.
testing::AssertionResult IsOrderedAndKnown(const RealPUD& x) {
  bool ok = !x.unknown;
  for (std::size_t i = 0; ok && i < x.pieces.size(); ++i) {
    const RealInterval& ri = x.pieces[i].ri;
    ok = !ri.isIntervalUnknown() && ri.getlowerBound() <= ri.getupperBound() &&
         (i + 1 == x.pieces.size() || ri.getupperBound() <= x.pieces[i + 1].ri.getlowerBound());
  }
  if (ok) return testing::AssertionSuccess();
  return testing::AssertionFailure() << Describe(x);
}

testing::AssertionResult SamePieces(const RealPUD& got, const RealPUD& want) {
  bool ok = got.unknown == want.unknown && got.pieces.size() == want.pieces.size();
  for (std::size_t i = 0; ok && i < want.pieces.size(); ++i) {
    const RealPUD::_PUD& g = got.pieces[i];
    const RealPUD::_PUD& w = want.pieces[i];
    ok = g.ri.getlowerBound() == w.ri.getlowerBound() &&
         g.ri.getupperBound() == w.ri.getupperBound() &&
         g.ri.isIntervalUnknown() == w.ri.isIntervalUnknown() && g.prob == w.prob;
  }
  if (ok) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got " << Describe(got) << "\nwant " << Describe(want);
}

// A combined result loses probability only to the reduction, which drops pieces;
// segmentation and accumulation move it around with rounding errors of a few units
// in the last place per piece, far below this relative tolerance.
constexpr double kCombinedTolerance = 1e-12;

TEST(DistributionProperties, SumsAndProductsAreBoundedOrderedAndKeepNoExtraProbability) {
  std::mt19937_64 rng(kSeed);
  for (int c = 0; c < 40; ++c) {
    const RealPUD a = RandomValid(rng);
    // Half of the second operands carry less than 1 in total, so that the bound is
    // the product of two different totals.
    RealPUD b = RandomValid(rng);
    if (c % 2 == 1) {
      for (RealPUD::_PUD& p : b.pieces) p.prob *= 0.75;
    }
    const double bound = Total(a) * Total(b);
    struct Result {
      const char* op;
      RealPUD value;
    };
    for (const Result& r : {Result{"+", a + b}, Result{"*", a * b}}) {
      SCOPED_TRACE(testing::Message() << "case " << c << ": a " << r.op << " b, a = " << Describe(a)
                                      << ", b = " << Describe(b));
      if (a.isSingularPUD() || b.isSingularPUD()) continue;  // the scalar path, not reduced
      EXPECT_LE(r.value.pieces.size(), 15u);
      EXPECT_TRUE(IsOrderedAndKnown(r.value));
      EXPECT_LE(Total(r.value), bound * (1.0 + kCombinedTolerance));
    }
  }
}

// Overlapping pieces in any order, with point pieces placed on other pieces' ends and
// at -0.0 beside 0.0, as accumulation sees them inside the library.
std::vector<RealPUD::_PUD> RandomOverlapping(std::mt19937_64& rng) {
  const int n = Between(rng, 1, 40);
  std::vector<RealPUD::_PUD> pieces;
  for (int i = 0; i < n; ++i) {
    const double prob = Uniform(rng, 0.01, 1.0);
    const int kind = Between(rng, 0, 9);
    if (kind == 0 && !pieces.empty()) {
      const RealPUD::_PUD& other = pieces[static_cast<std::size_t>(Between(rng, 0, i - 1))];
      const double at =
          Between(rng, 0, 1) == 0 ? other.ri.getlowerBound() : other.ri.getupperBound();
      pieces.push_back({RealInterval(at, at, false), prob});
    } else if (kind == 1) {
      const double zero = Between(rng, 0, 1) == 0 ? 0.0 : -0.0;
      pieces.push_back({RealInterval(zero, zero, false), prob});
    } else {
      const double lower = Uniform(rng, -20.0, 20.0);
      pieces.push_back({RealInterval(lower, lower + Uniform(rng, 0.1, 20.0), false), prob});
    }
  }
  return pieces;
}

TEST(DistributionProperties, AccumulationKeepsTheTotalProbabilityAndOrdersThePieces) {
  std::mt19937_64 rng(kSeed + 1);
  for (int c = 0; c < 200; ++c) {
    const std::vector<RealPUD::_PUD> pieces = RandomOverlapping(rng);
    const RealPUD input(pieces, false);
    const RealPUD result = RealPUD::accum_no_overlap(pieces);
    SCOPED_TRACE(testing::Message() << "case " << c << ": " << Describe(input));
    EXPECT_TRUE(IsOrderedAndKnown(result));
    EXPECT_NEAR(Total(result), Total(input), 1e-12 * Total(input));
  }
}

TEST(DistributionProperties, DoubleNegationAndAddingZeroGiveTheSamePieces) {
  std::mt19937_64 rng(kSeed + 2);
  for (int c = 0; c < 100; ++c) {
    const RealPUD x = RandomValid(rng);
    SCOPED_TRACE(testing::Message() << "case " << c << ": " << Describe(x));
    EXPECT_TRUE(SamePieces(-(-x), x));
    EXPECT_TRUE(IsOrderedAndKnown(-x));
    EXPECT_TRUE(SamePieces(x + 0.0, x));
    EXPECT_TRUE(SamePieces(x + RealPUD(0.0), x));
    EXPECT_TRUE(SamePieces(RealPUD(0.0) + x, x));
  }
  const RealPUD unknown;
  EXPECT_TRUE(SamePieces(-(-unknown), unknown));
  EXPECT_TRUE(SamePieces(unknown + 0.0, unknown));
}

// Pieces of every magnitude up to the largest double. Segmentation keeps a finite
// piece finite, and a sum or product whose bounds leave the double range is refused
// rather than returned with infinite bounds or NaN probabilities.
TEST(DistributionProperties, FinitePiecesOfAnyMagnitudeNeverTurnInfiniteOrNaN) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  const std::pair<double, double> ranges[] = {
      {-1.0, 1.0},   {0.0, 1.7e308},  {-1e308, 1e308},    {-kMax, kMax},
      {1e308, kMax}, {-kMax, -1e308}, {kTiny, 3 * kTiny}, {-1e-300, 1e-300},
  };
  std::vector<RealPUD> operands;
  for (const auto& [lo, hi] : ranges) {
    const RealPUD x({{RealInterval(lo, hi, false), 1.0}}, false);
    const std::vector<RealPUD::_PUD> segments = RealPUD::segment_by_prob(x, 0.01);
    SCOPED_TRACE(Describe(x));
    ASSERT_EQ(segments.size(), x.isSingularPUD() ? 1u : 100u);
    EXPECT_EQ(segments.front().ri.getlowerBound(), lo);
    EXPECT_DOUBLE_EQ(segments.back().ri.getupperBound(), hi);
    for (std::size_t j = 0; j < segments.size(); ++j) {
      const double l = segments[j].ri.getlowerBound();
      const double u = segments[j].ri.getupperBound();
      EXPECT_TRUE(std::isfinite(l) && std::isfinite(u) && l <= u) << "segment " << j;
      if (j + 1 < segments.size()) {
        EXPECT_EQ(u, segments[j + 1].ri.getlowerBound());
      }
    }
    operands.push_back(x);
  }
  // The middle of a range near the top of the double range is finite, though the
  // sum of its ends is not.
  const RealPUD top({{RealInterval(1.7e308, 1.7000001e308, false), 1.0}}, false);
  const RealPUD bounded = RealPUD::prob_bound_interval({&top}, {1.0, -1e300}, {1.0, 1e300}, 1.0, 1);
  EXPECT_FALSE(bounded.pieces.empty());
  EXPECT_TRUE(IsOrderedAndKnown(bounded));
  for (const RealPUD::_PUD& p : bounded.pieces) {
    EXPECT_TRUE(std::isfinite(p.ri.getlowerBound()) && std::isfinite(p.ri.getupperBound()))
        << Describe(bounded);
  }

  for (const RealPUD& a : operands) {
    for (const RealPUD& b : operands) {
      for (const char* op : {"+", "*"}) {
        SCOPED_TRACE(testing::Message() << Describe(a) << " " << op << " " << Describe(b));
        try {
          const RealPUD r = op[0] == '+' ? a + b : a * b;
          for (const RealPUD::_PUD& p : r.pieces) {
            EXPECT_TRUE(std::isfinite(p.ri.getlowerBound()) &&
                        std::isfinite(p.ri.getupperBound()) && !std::isnan(p.prob))
                << Describe(r);
          }
        } catch (const std::invalid_argument& e) {
          const std::string message = e.what();
          EXPECT_TRUE(message.find("infinite bound") != std::string::npos ||
                      message.find("beyond the largest double") != std::string::npos)
              << message;
        }
      }
    }
  }
}

// The C library's %.6g and strtod, an oracle independent of the library's own number
// text, round a double to six significant digits.
double RoundToSixDigits(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", v);
  return std::strtod(text, nullptr);
}

// Doubles across the whole range: zeros of both signs, subnormals, the largest
// finite values, and mantissas with random decimal exponents.
double RandomDouble(std::mt19937_64& rng) {
  switch (Between(rng, 0, 9)) {
    case 0:
      return Between(rng, 0, 1) == 0 ? 0.0 : -0.0;
    case 1:
      return std::numeric_limits<double>::denorm_min() * Between(rng, 1, 1000000);
    case 2:
      return std::numeric_limits<double>::max() * Uniform(rng, -1.0, 1.0);
    default:
      return Uniform(rng, -10.0, 10.0) * std::pow(10.0, Between(rng, -300, 300));
  }
}

TEST(DistributionProperties, XmlTextRoundTripRoundsEveryNumberToSixDigits) {
  std::mt19937_64 rng(kSeed + 3);
  for (int c = 0; c < 100; ++c) {
    // Pieces the reader accepts: lower <= upper and a probability that is not negative
    // (-0 included). Rounding to six digits keeps both.
    std::vector<RealPUD::_PUD> pieces(static_cast<std::size_t>(Between(rng, 1, 40)));
    for (RealPUD::_PUD& p : pieces) {
      double lower = RandomDouble(rng), upper = RandomDouble(rng), prob = RandomDouble(rng);
      if (upper < lower) std::swap(lower, upper);
      if (prob < 0.0) prob = -prob;
      p = {RealInterval(lower, upper, Between(rng, 0, 1) == 0), prob};
    }
    const RealPUD x(pieces, true);
    const std::string text = x.toXml().OuterXml();
    SCOPED_TRACE(testing::Message() << "case " << c << ": " << text);
    const Numeric_PUDW::RealPUDW read(text);
    ASSERT_EQ(read.Size(), static_cast<std::int32_t>(pieces.size()));
    EXPECT_NE(read.Mean(), -99.0) << "read back as unknown";
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const auto index = static_cast<std::int32_t>(i);
      // Bit patterns, so that -0 must come back as -0.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read.GetLowerBound(index)),
                std::bit_cast<std::uint64_t>(RoundToSixDigits(pieces[i].ri.getlowerBound())))
          << "lower of piece " << i;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read.GetUpperBound(index)),
                std::bit_cast<std::uint64_t>(RoundToSixDigits(pieces[i].ri.getupperBound())))
          << "upper of piece " << i;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read.GetProb(index)),
                std::bit_cast<std::uint64_t>(RoundToSixDigits(pieces[i].prob)))
          << "prob of piece " << i;
    }
  }
}

// Overlapping integer pieces, a third of the cases pushed against an end of the
// 32-bit range.
IntegerPUD RandomInteger(std::mt19937_64& rng) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const int edge = Between(rng, 0, 2);
  std::vector<IntegerPUD::_PUD> pieces(static_cast<std::size_t>(Between(rng, 1, 40)));
  for (IntegerPUD::_PUD& p : pieces) {
    std::int64_t lower = Between(rng, -30, 30);
    std::int64_t upper = lower + Between(rng, 0, 12);
    if (edge == 1) {
      lower = std::int64_t{kMax} - Between(rng, 0, 40);
      upper = std::min<std::int64_t>(kMax, lower + Between(rng, 0, 12));
    } else if (edge == 2) {
      upper = std::int64_t{kMin} + Between(rng, 0, 40);
      lower = std::max<std::int64_t>(kMin, upper - Between(rng, 0, 12));
    }
    p = {Interval::IntegerInterval(static_cast<std::int32_t>(lower),
                                   static_cast<std::int32_t>(upper), false),
         Uniform(rng, 0.0, 1.0)};
  }
  return IntegerPUD(pieces, false);
}

// The probability of the integer v: the share of every piece that holds it.
double MassAt(const IntegerPUD& x, std::int64_t v) {
  double mass = 0.0;
  for (const IntegerPUD::_PUD& p : x.pieces) {
    const std::int64_t lower = p.ii.getlowerBound();
    const std::int64_t upper = p.ii.getupperBound();
    if (lower <= v && v <= upper) mass += p.prob / static_cast<double>(upper - lower + 1);
  }
  return mass;
}

// A second Normalize redoes the first one's divisions and sums, so its
// probabilities agree up to rounding; a piece that rounding left slightly off zero
// in a gap may also vanish or appear. Compared therefore are the probability of
// every integer (constant between piece ends, so the ends and their neighbours
// cover every value), and, for every piece of more than rounding weight, its bounds.
TEST(DistributionProperties, NormalizeTwiceEqualsOnce) {
  constexpr double kRounding = 1e-12;
  std::mt19937_64 rng(kSeed + 4);
  for (int c = 0; c < 200; ++c) {
    IntegerPUD once = RandomInteger(rng);
    once.Normalize();
    IntegerPUD twice = once;
    twice.Normalize();
    std::ostringstream trace;
    trace << "case " << c << ":";
    for (const auto& p : once.pieces) {
      trace << " [" << p.ii.getlowerBound() << ", " << p.ii.getupperBound() << "] " << p.prob;
    }
    SCOPED_TRACE(trace.str());

    std::set<std::int64_t> probes;
    for (const IntegerPUD* x : {&once, &twice}) {
      for (const IntegerPUD::_PUD& p : x->pieces) {
        for (std::int64_t v :
             {std::int64_t{p.ii.getlowerBound()}, std::int64_t{p.ii.getupperBound()}}) {
          probes.insert({v - 1, v, v + 1});
        }
      }
    }
    for (std::int64_t v : probes) EXPECT_NEAR(MassAt(twice, v), MassAt(once, v), kRounding) << v;

    auto heavy = [&](const IntegerPUD& x) {
      std::vector<std::pair<std::int32_t, std::int32_t>> bounds;
      for (const IntegerPUD::_PUD& p : x.pieces) {
        if (std::abs(p.prob) > kRounding)
          bounds.emplace_back(p.ii.getlowerBound(), p.ii.getupperBound());
      }
      return bounds;
    };
    EXPECT_EQ(heavy(twice), heavy(once));
    EXPECT_EQ(twice.unknown, once.unknown);
  }
}

}  // namespace
