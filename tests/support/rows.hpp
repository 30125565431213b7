// Distributions and piecewise-linear functions written as plain rows, for building
// test inputs and reading results back: a RealPUD piece is a row {lower, upper, prob},
// a PL function a list of (x, y) points.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/plfunction/certain_pl_function.hpp"

namespace dubrix_test {

// One piece of a RealPUD, compared with == (so -0.0 equals 0.0 and NaN equals nothing).
struct Piece {
  double lower;
  double upper;
  double prob;
  bool operator==(const Piece&) const = default;
};

// The same row compared bit for bit, so that -0.0 and 0.0, and the last bit of a
// prob, count.
struct BitPiece {
  double lower;
  double upper;
  double prob;
  bool operator==(const BitPiece& o) const {
    return std::bit_cast<std::uint64_t>(lower) == std::bit_cast<std::uint64_t>(o.lower) &&
           std::bit_cast<std::uint64_t>(upper) == std::bit_cast<std::uint64_t>(o.upper) &&
           std::bit_cast<std::uint64_t>(prob) == std::bit_cast<std::uint64_t>(o.prob);
  }
};

// The rows as pieces with known intervals. A braced list of rows is read as Pieces.
template <class Row = Piece>
std::vector<Numeric_PUD::RealPUD::_PUD> Seq(const std::vector<Row>& rows) {
  std::vector<Numeric_PUD::RealPUD::_PUD> v;
  for (const Row& r : rows) v.push_back({Interval::RealInterval(r.lower, r.upper, false), r.prob});
  return v;
}

// A distribution of the rows, as stored (not sorted or checked).
template <class Row = Piece>
Numeric_PUD::RealPUD Make(const std::vector<Row>& rows, bool unknown = false) {
  return Numeric_PUD::RealPUD(Seq(rows), unknown);
}

// The rows of `pieces`, whatever their flags say.
template <class Row = Piece>
std::vector<Row> PiecesOf(const std::vector<Numeric_PUD::RealPUD::_PUD>& pieces) {
  std::vector<Row> out;
  for (const Numeric_PUD::RealPUD::_PUD& p : pieces) {
    out.push_back({p.ri.getlowerBound(), p.ri.getupperBound(), p.prob});
  }
  return out;
}

template <class Row = Piece>
std::vector<Row> PiecesOf(const Numeric_PUD::RealPUD& rp) {
  return PiecesOf<Row>(rp.pieces);
}

// The rows of `rp`, which must be a known distribution of known intervals.
template <class Row = Piece>
std::vector<Row> KnownPiecesOf(const Numeric_PUD::RealPUD& rp) {
  for (const Numeric_PUD::RealPUD::_PUD& p : rp.pieces) EXPECT_FALSE(p.ri.isIntervalUnknown());
  EXPECT_FALSE(rp.unknown);
  return PiecesOf<Row>(rp.pieces);
}

// Rows for a failure message, six decimals each.
template <class Row>
std::string Show(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& r : rows) {
    s += "[" + std::to_string(r.lower) + ", " + std::to_string(r.upper) + "] " +
         std::to_string(r.prob) + "; ";
  }
  return s;
}

// A distribution in full for a failure message: "known { [0, 1] 0.5 ... }", 17 digits.
inline std::string Describe(const Numeric_PUD::RealPUD& x) {
  std::ostringstream out;
  out << std::setprecision(17) << (x.unknown ? "unknown" : "known") << " {";
  for (const Numeric_PUD::RealPUD::_PUD& p : x.pieces) {
    out << " [" << p.ri.getlowerBound() << ", " << p.ri.getupperBound() << "] " << p.prob;
  }
  return out.str() + " }";
}

// `got` is known and holds exactly the rows `want` with known intervals: bounds
// compared with ==, probabilities equal or within `tolerance`.
inline testing::AssertionResult HasPieces(const Numeric_PUD::RealPUD& got,
                                          const std::vector<Piece>& want, double tolerance = 0.0) {
  bool ok = !got.unknown && got.pieces.size() == want.size();
  for (std::size_t i = 0; ok && i < want.size(); ++i) {
    const Numeric_PUD::RealPUD::_PUD& p = got.pieces[i];
    ok = p.ri.getlowerBound() == want[i].lower && p.ri.getupperBound() == want[i].upper &&
         (p.prob == want[i].prob || std::abs(p.prob - want[i].prob) <= tolerance) &&
         !p.ri.isIntervalUnknown();
  }
  if (ok) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got " << Describe(got);
}

// A PL function as its (x, y) points in stored order.
using Points = std::vector<std::pair<double, double>>;

inline Points PointsOf(const PLFunction::CertainPLFunction& f) {
  Points points;
  for (std::size_t i = 0; i < f.Count(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    points.emplace_back(f.getX(index), f.getY(index));
  }
  return points;
}

}  // namespace dubrix_test
