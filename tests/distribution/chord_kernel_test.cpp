// The greedy chord against a plain reference: every chord the kernel lays is checked
// on its own, in long double, by trying each end vertex in turn (quadratic, and with
// no incremental state to get wrong): the kernel's end must be feasible and the next
// vertex infeasible, except where the two are too close to call. Spacings so small
// that 1/dx overflows, and spacings near the top of the range, must give the bits
// that the same chain at a moderate scale gives, since a power of two changes no bit.
#include "distribution/internal/chord_kernel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Numeric_PUD::internal::CdfVertices;
using Numeric_PUD::internal::ChainForBudget;
using Numeric_PUD::internal::ChordKnot;
using Numeric_PUD::internal::ChordRules;
using Numeric_PUD::internal::ChordSweep;
using Numeric_PUD::internal::KnotRule;
using Numeric_PUD::internal::ThinVertices;

using Real = long double;

struct Table {
  std::vector<double> x;
  std::vector<double> f;
  CdfVertices View() const { return {x.data(), f.data(), x.size()}; }
};

// Whether a reference decision is clear: true or false, or undecided within `slack`.
enum class Call { kYes, kNo, kClose };

Call Compare(Real low, Real high, Real slack) {
  if (low <= high - slack) return Call::kYes;
  if (low > high + slack) return Call::kNo;
  return Call::kClose;
}

// Whether some chord from (x[i], y) of non-negative slope, no value above the total,
// passes within epsilon of every vertex after the jump at x[i] up to b, ending
// exactly on the total when b is the last vertex.
Call ChordFeasible(const Table& t, std::size_t i, Real y, Real epsilon, std::size_t b) {
  const std::size_t last = t.x.size() - 1;
  const Real total = t.f[last];
  Real low = 0.0L;
  Real high = std::numeric_limits<Real>::infinity();
  Real scale = 0.0L;
  for (std::size_t j = i + 1; j <= b; ++j) {
    const Real dx = static_cast<Real>(t.x[j]) - static_cast<Real>(t.x[i]);
    if (dx == 0.0L) continue;
    const Real below = j == last ? total : static_cast<Real>(t.f[j]) - epsilon;
    const Real above = j == last ? total : std::min<Real>(t.f[j] + epsilon, total);
    low = std::max(low, (below - y) / dx);
    high = std::min(high, (above - y) / dx);
    scale = std::max({scale, std::fabs(low), std::fabs(high), (epsilon + std::fabs(total)) / dx});
  }
  return Compare(low, high, 1e-9L * scale);
}

// Whether the straight chord between the CDF's own vertices i and k passes within
// `tolerance` of every vertex between them.
Call StraightFeasible(const Table& t, std::size_t i, std::size_t k, Real tolerance) {
  const Real x0 = t.x[i], f0 = t.f[i];
  const Real slope = (static_cast<Real>(t.f[k]) - f0) / (static_cast<Real>(t.x[k]) - x0);
  Real worst = 0.0L;
  for (std::size_t j = i + 1; j < k; ++j) {
    if (t.x[j] == t.x[i]) continue;
    worst = std::max(worst, std::fabs(f0 + slope * (t.x[j] - x0) - t.f[j]));
  }
  return Compare(worst, tolerance, 1e-9L * (tolerance + std::fabs(t.f.back())));
}

// The vertices from i on at x[i]'s own position, and whether one of them lies farther
// than epsilon from y (a jump no sloped chord may pass).
std::size_t RunEnd(const Table& t, std::size_t i, Real y, Real epsilon, bool& blocked) {
  std::size_t k = i;
  blocked = false;
  while (k + 1 < t.x.size() && t.x[k + 1] == t.x[i]) {
    ++k;
    if (std::fabs(t.f[k] - y) > epsilon) blocked = true;
  }
  return k;
}

// Checks one chord of a sweep: from knot `from` to knot `to`.
void ExpectChord(const Table& t, const ChordKnot& from, const ChordKnot& to, Real epsilon,
                 KnotRule rule) {
  const std::size_t last = t.x.size() - 1;
  const std::size_t i = from.vertex;
  const Real y = from.value;
  ASSERT_GT(to.vertex, i);
  ASSERT_LE(to.vertex, last);
  EXPECT_GE(to.value, from.value);
  EXPECT_LE(to.value, t.f[last]);
  if (to.vertex == last) {
    EXPECT_EQ(to.value, t.f[last]);
  }
  bool blocked = false;
  const std::size_t run = RunEnd(t, i, y, epsilon, blocked);
  if (run > i && (blocked || run == last)) {
    EXPECT_EQ(to.vertex, run) << "a jump ends the chord at its last vertex";
    return;
  }
  const std::size_t first = run + 1;  // the first vertex beside the knot
  if (to.vertex >= first) {
    // Feasible where it ends (unless that is the first vertex beside a knot without a
    // jump, where a chord ends even so), and not clearly feasible one vertex on.
    if (to.vertex > first || run > i) {
      EXPECT_NE(ChordFeasible(t, i, y, epsilon, to.vertex), Call::kNo);
    }
    if (to.vertex < last) {
      EXPECT_NE(ChordFeasible(t, i, y, epsilon, to.vertex + 1), Call::kYes);
    }
  } else {
    EXPECT_EQ(to.vertex, run);
    EXPECT_NE(ChordFeasible(t, i, y, epsilon, first), Call::kYes);
  }
  if (ChordFeasible(t, i, y, epsilon, to.vertex) != Call::kYes || to.vertex == last) return;
  // Where the chord is clearly feasible, it passes every vertex within epsilon.
  const Real dx = static_cast<Real>(t.x[to.vertex]) - t.x[i];
  if (dx == 0.0L) return;
  const Real slope = (static_cast<Real>(to.value) - y) / dx;
  const Real slack = 1e-7L * epsilon + 1e-12L * t.f[last];
  for (std::size_t j = first; j <= to.vertex; ++j) {
    const Real on_chord = y + slope * (static_cast<Real>(t.x[j]) - t.x[i]);
    EXPECT_LE(std::fabs(on_chord - t.f[j]), epsilon + slack)
        << "vertex " << j << (rule == KnotRule::kLean ? " (lean)" : " (midpoint)");
  }
}

// A sweep's whole chain checked chord by chord; returns the knots.
std::vector<ChordKnot> ExpectSweep(const Table& t, const ChordRules& rules) {
  std::vector<ChordKnot> knots;
  EXPECT_TRUE(ChordSweep(t.View(), rules, knots));
  EXPECT_EQ(knots.front().vertex, 0u);
  EXPECT_EQ(knots.front().value, t.f.front());
  EXPECT_EQ(knots.back().vertex, t.x.size() - 1);
  EXPECT_EQ(knots.back().value, t.f.back());
  for (std::size_t k = 1; k < knots.size(); ++k) {
    ExpectChord(t, knots[k - 1], knots[k], rules.tolerance, rules.knot);
  }
  return knots;
}

// Thinning: each kept vertex is the farthest that the straight chord from the one
// before reaches, by the reference.
void ExpectThinned(const Table& t, Real tolerance) {
  Table thin = t;
  const std::size_t kept = ThinVertices(thin.x.data(), thin.f.data(), thin.x.size(), tolerance);
  ASSERT_GE(kept, 2u);
  ASSERT_LE(kept, t.x.size());
  EXPECT_EQ(thin.x[kept - 1], t.x.back());
  std::size_t i = 0;  // the original index of the current kept vertex
  for (std::size_t k = 1; k < kept; ++k) {
    std::size_t next = i + 1;
    while (next < t.x.size() && !(t.x[next] == thin.x[k] && t.f[next] == thin.f[k])) ++next;
    ASSERT_LT(next, t.x.size()) << "kept vertex " << k << " is not a vertex";
    // Of vertices that are one and the same, the last stands for them.
    while (next + 1 < t.x.size() && t.x[next + 1] == t.x[next] && t.f[next + 1] == t.f[next]) {
      ++next;
    }
    bool blocked = false;
    const std::size_t run = RunEnd(t, i, t.f[i], tolerance, blocked);
    if (run > i && (blocked || run == t.x.size() - 1)) {
      EXPECT_EQ(next, run);
    } else if (next > run) {
      EXPECT_NE(StraightFeasible(t, i, next, tolerance), Call::kNo);
      for (std::size_t beyond = next + 1; beyond < t.x.size(); ++beyond) {
        EXPECT_NE(StraightFeasible(t, i, beyond, tolerance), Call::kYes) << beyond;
      }
    }
    i = next;
  }
}

// A random CDF: positions from `spacing` (0 makes ties and points likely), rises
// from `rise` (0 makes flats likely), starting at 0.
Table RandomTable(std::mt19937_64& rng, std::size_t n, bool ties, bool flats) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Table t;
  double x = std::floor(u(rng) * 8.0), f = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) {
      x += ties && u(rng) < 0.25 ? 0.0 : std::floor(1.0 + u(rng) * 16.0);
      f += flats && u(rng) < 0.25 ? 0.0 : u(rng) * (u(rng) < 0.1 ? 1.0 : 0.05);
    }
    t.x.push_back(x);
    t.f.push_back(f);
  }
  return t;
}

Table Scaled(const Table& t, int exponent) {
  Table s = t;
  for (double& x : s.x) x = std::ldexp(x, exponent);
  return s;
}

TEST(ChordKernelTest, SweepsMatchTheReference) {
  std::mt19937_64 rng(20261230);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Table t = RandomTable(rng, 2 + round % 60, round % 3 == 0, round % 4 == 0);
    ChordRules rules;
    rules.tolerance = t.f.back() * std::pow(10.0, -1.0 - 4.0 * u(rng));
    rules.knot = round % 5 == 0 ? KnotRule::kMidpoint : KnotRule::kLean;
    rules.lean = u(rng);
    ExpectSweep(t, rules);
    ExpectThinned(t, rules.tolerance);
  }
}

TEST(ChordKernelTest, AdversarialTables) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const struct {
    const char* name;
    Table table;
    double tolerance;
  } cases[] = {
      {"two vertices", {{0, 1}, {0, 1}}, 0.1},
      {"a point alone", {{3, 3}, {0, 1}}, 0.1},
      {"a point at each end", {{0, 0, 1, 1}, {0, 0.4, 0.6, 1}}, 0.05},
      {"a jump within the tolerance", {{0, 1, 1, 2}, {0, 0.5, 0.52, 1}}, 0.05},
      {"a jump beyond it", {{0, 1, 1, 2}, {0, 0.3, 0.7, 1}}, 0.05},
      {"three vertices at one position", {{0, 1, 1, 1, 2}, {0, 0.2, 0.5, 0.8, 1}}, 0.05},
      {"flat stretch", {{0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 1}}, 0.01},
      {"collinear", {{0, 1, 2, 3, 4}, {0, 0.25, 0.5, 0.75, 1}}, 0.0},
      {"zero tolerance", {{0, 1, 3, 4}, {0, 0.1, 0.9, 1}}, 0.0},
      {"spacings of one subnormal", {{0, tiny, 2 * tiny, 3 * tiny}, {0, 0.3, 0.6, 1}}, 0.01},
      {"subnormal spacing beside huge", {{0, tiny, 1e300}, {0, 0.5, 1}}, 0.01},
      {"huge positions", {{-8e307, 0, 8e307}, {0, 0.5, 1}}, 0.01},
      {"a span beyond the largest double", {{-1e308, 0, 1e308}, {0, 0.3, 1}}, 0.01},
      {"a span beyond it, a gap between",
       {{-1e308, -1e307, 0, 1, 1e307, 1e308}, {0, 0.3, 0.3, 0.5, 0.5, 1}},
       0.01},
      {"a span beyond it and subnormal spacing",
       {{-1e308, 0, tiny, 2 * tiny, 1e308}, {0, 0.2, 0.4, 0.6, 1}},
       0.01},
      {"tiny probabilities", {{0, 1, 2, 3}, {0, 1e-300, 2e-300, 3e-300}}, 1e-302},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const KnotRule rule : {KnotRule::kLean, KnotRule::kMidpoint}) {
      ChordRules rules;
      rules.tolerance = c.tolerance;
      rules.knot = rule;
      const std::vector<ChordKnot> knots = ExpectSweep(c.table, rules);
      for (const ChordKnot& k : knots) EXPECT_TRUE(std::isfinite(k.value));
    }
    ExpectThinned(c.table, c.tolerance);
  }
}

// A power of two on every position changes no bit, however small or large the
// spacings it makes: 1/dx overflows below about 5.6e-309, and is rescaled.
TEST(ChordKernelTest, ScaleChangesNoBit) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Table t = RandomTable(rng, 2 + round % 50, round % 2 == 0, round % 3 == 0);
    ChordRules rules;
    rules.tolerance = t.f.back() * std::pow(10.0, -1.0 - 3.0 * u(rng));
    rules.knot = round % 4 == 0 ? KnotRule::kMidpoint : KnotRule::kLean;
    std::vector<ChordKnot> moderate;
    ASSERT_TRUE(ChordSweep(t.View(), rules, moderate));
    Table thin = t;
    const std::size_t kept =
        ThinVertices(thin.x.data(), thin.f.data(), thin.x.size(), rules.tolerance);
    for (const int exponent : {-1070, -1040, -1000, 900}) {
      SCOPED_TRACE("2^" + std::to_string(exponent));
      const Table s = Scaled(t, exponent);
      std::vector<ChordKnot> scaled;
      ASSERT_TRUE(ChordSweep(s.View(), rules, scaled));
      ASSERT_EQ(scaled.size(), moderate.size());
      for (std::size_t k = 0; k < scaled.size(); ++k) {
        EXPECT_EQ(scaled[k].vertex, moderate[k].vertex);
        EXPECT_EQ(scaled[k].value, moderate[k].value);
      }
      Table thin_scaled = s;
      EXPECT_EQ(ThinVertices(thin_scaled.x.data(), thin_scaled.f.data(), thin_scaled.x.size(),
                             rules.tolerance),
                kept);
      for (std::size_t k = 0; k < kept; ++k) EXPECT_EQ(thin_scaled.f[k], thin.f[k]);
    }
  }
}

TEST(ChordKernelTest, BudgetSearch) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Table t = RandomTable(rng, 2 + round * 7, round % 3 == 0, round % 2 == 0);
    const std::int32_t pieces = 1 + round % 20;
    const auto chain = ChainForBudget(t.View(), pieces);
    ASSERT_GE(chain.knots.size(), 2u);
    EXPECT_EQ(chain.knots.front().vertex, 0u);
    EXPECT_EQ(chain.knots.back().vertex, t.x.size() - 1);
    EXPECT_EQ(chain.knots.back().value, t.f.back());
    std::int32_t rising = 0;
    for (std::size_t k = 1; k < chain.knots.size(); ++k) {
      if (chain.knots[k].value != chain.knots[k - 1].value) ++rising;
      ExpectChord(t, chain.knots[k - 1], chain.knots[k], chain.tolerance, KnotRule::kLean);
    }
    EXPECT_LE(rising, pieces);
    // The budget is what stops the sweep: at the tolerance found it fits, and a
    // sweep that needs more chords than the budget says so.
    ChordRules rules;
    rules.tolerance = chain.tolerance / 4.0;
    rules.budget = 0;
    std::vector<ChordKnot> knots;
    if (t.f.back() > t.f.front()) {
      EXPECT_FALSE(ChordSweep(t.View(), rules, knots));
    }
  }
}

// CDF values near 1e-200 (a sum with an operand of tiny probability): the search's
// geometric middles of two such tolerances fall below the doubles. It must still end,
// at about the tolerance it finds for the same chain at probability 1.
TEST(ChordKernelTest, BudgetSearchAtTinyValues) {
  std::mt19937_64 rng(13);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Table t = RandomTable(rng, 2 + round * 5, round % 3 == 0, round % 2 == 0);
    if (!(t.f.back() > t.f.front())) continue;
    Table tiny = t;
    for (double& f : tiny.f) f = std::ldexp(f, -670);
    const std::int32_t pieces = 1 + round % 7;
    const auto chain = ChainForBudget(tiny.View(), pieces);
    const auto moderate = ChainForBudget(t.View(), pieces);
    EXPECT_EQ(chain.knots.back().vertex, tiny.x.size() - 1);
    std::int32_t rising = 0;
    for (std::size_t k = 1; k < chain.knots.size(); ++k) {
      if (chain.knots[k].value != chain.knots[k - 1].value) ++rising;
    }
    EXPECT_LE(rising, pieces);
    EXPECT_NEAR(std::ldexp(chain.tolerance, 670), moderate.tolerance, 0.01 * moderate.tolerance);
  }
}

TEST(ChordKernelTest, RefusesVerticesItCannotSweep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    Table table;
    const char* message;
  } cases[] = {
      {"one vertex", {{0}, {0}}, "Dubrix: chord sweep: 1 vertices: a chord needs at least 2"},
      {"NaN position", {{0, nan, 2}, {0, 0.5, 1}}, "vertex 1 (x nan, f 0.500000) is not finite"},
      {"NaN value", {{0, 1, 2}, {0, nan, 1}}, "vertex 1 (x 1.000000, f nan) is not finite"},
      {"infinite position",
       {{0, 1, inf}, {0, 0.5, 1}},
       "vertex 2 (x inf, f 1.000000) is not finite"},
      {"falling position",
       {{0, 2, 1}, {0, 0.5, 1}},
       "vertex 2 (x 1.000000, f 1.000000) falls below"},
      {"falling value",
       {{0, 1, 2}, {0, 0.5, 0.4}},
       "vertex 2 (x 2.000000, f 0.400000) falls below"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ChordKnot> knots;
    try {
      ChordSweep(c.table.View(), ChordRules{}, knots);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
