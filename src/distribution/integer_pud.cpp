#include "dubrix/distribution/integer_pud.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>

#include "detail/checks.hpp"
#include "detail/diagnostics.hpp"
#include "distribution/internal/accumulation.hpp"
#include "distribution/internal/moments.hpp"
#include "distribution/internal/pud_form.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

constexpr double kUnknownMoment = -99.0;

// Pieces must hold at least one integer for their count to be a divisor.
void RequireOrderedBounds(std::string_view operation, const std::vector<IntegerPUD::_PUD>& pieces) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& ii = pieces[i].ii;
    if (ii.getupperBound() < ii.getlowerBound()) {
      Dubrix::detail::ThrowInvalidArgument(
          operation, "piece " + std::to_string(i) + " has upper bound " +
                         std::to_string(ii.getupperBound()) + " below lower bound " +
                         std::to_string(ii.getlowerBound()));
    }
  }
}

}  // namespace

IntegerPUD::IntegerPUD() : pieces{{Interval::IntegerInterval(), 1.0}}, unknown(true) {}

IntegerPUD::IntegerPUD(std::int32_t num)
    : pieces{{Interval::IntegerInterval(num), 1.0}}, unknown(false) {}

IntegerPUD::IntegerPUD(Interval::IntegerInterval ii) : pieces{{ii, 1.0}}, unknown(false) {}

IntegerPUD::IntegerPUD(std::vector<_PUD> pud_list, bool isU)
    : pieces(std::move(pud_list)), unknown(isU) {}

Dubrix::Xml::XmlDocument IntegerPUD::toXml() const {
  return internal::WritePudForm(
      pieces, [](const _PUD& piece) -> const Interval::IntegerInterval& { return piece.ii; });
}

void IntegerPUD::fromXml(const Dubrix::Xml::XmlDocument& xd) {
  using Dubrix::Xml::Convert::AttributeToDouble;
  using Dubrix::Xml::Convert::AttributeToInt32;
  std::vector<_PUD> read;
  try {
    const Dubrix::Xml::XmlNode pud = xd.FirstElementByTagName("pud");
    const Dubrix::Xml::XmlNodeList children = pud.ChildNodes();
    read.reserve(children.Count());
    for (std::size_t i = 0; i < children.Count(); ++i) {
      const Dubrix::Xml::XmlNode piece = children.Item(static_cast<std::ptrdiff_t>(i));
      const std::int32_t low = AttributeToInt32(piece, "low");
      const std::int32_t high = AttributeToInt32(piece, "high");
      const double prob = AttributeToDouble(piece, "prob");
      internal::CheckReadPiece("IntegerPUD::fromXml", i, low, high, prob);
      read.push_back({Interval::IntegerInterval(low, high, false), prob});
    }
  } catch (const Dubrix::Xml::XmlException&) {
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kIntegerPudReadFailure);
    return;
  }
  pieces = std::move(read);
  unknown = false;
}

bool IntegerPUD::lessBOUND(const _BOUND& b1, const _BOUND& b2) noexcept {
  return b1.bound <= b2.bound;
}

// Normalisation is accumulation on the integer line: a piece [l, u] spreads its prob
// over the unit cells l … u, that is over the real range [l, u + 1), and every cell of
// an accumulated piece [a, b) carries the same probability, so it is the integer piece
// [a, b − 1]. Every position is a whole number below 2^33, exact as a double, and no
// piece has zero width, so accumulation makes no point pieces.
void IntegerPUD::Normalize() {
  RequireOrderedBounds("IntegerPUD::Normalize", pieces);
  internal::Accumulator accumulator("IntegerPUD::Normalize", pieces.size());
  for (const _PUD& piece : pieces) {
    // 64-bit: upper + 1 stays exact at the end of the 32-bit range.
    const std::int64_t past_upper = static_cast<std::int64_t>(piece.ii.getupperBound()) + 1;
    accumulator.Add(static_cast<double>(piece.ii.getlowerBound()), static_cast<double>(past_upper),
                    piece.prob);
  }
  const RealPUD cells = accumulator.Finish();
  std::vector<_PUD> result;
  result.reserve(cells.pieces.size());
  for (const RealPUD::_PUD& cell : cells.pieces) {
    // Both ends fit: a lower end is some lower bound or some upper + 1 below the
    // largest upper + 1, and an upper end less one is at most an upper bound.
    result.push_back(
        {Interval::IntegerInterval(static_cast<std::int32_t>(cell.ri.getlowerBound()),
                                   static_cast<std::int32_t>(cell.ri.getupperBound() - 1.0), false),
         cell.prob});
  }
  pieces = std::move(result);
}

bool IntegerPUD::isValidPUD() const noexcept {
  double sum = 0.0;
  for (const _PUD& piece : pieces) sum += piece.prob;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    if (pieces[i].ii.getupperBound() == pieces[i + 1].ii.getlowerBound()) return false;
  }
  return sum == 1.0;
}

double IntegerPUD::Mean(const IntegerPUD& ip) {
  if (ip.unknown) return kUnknownMoment;
  double sum = 0.0;
  for (const _PUD& piece : ip.pieces) {
    const std::int64_t ends =
        static_cast<std::int64_t>(piece.ii.getlowerBound()) + piece.ii.getupperBound();
    sum += piece.prob * static_cast<double>(ends);
  }
  return 0.5 * sum;
}

double IntegerPUD::Std_Dev(const IntegerPUD& ip) {
  if (ip.unknown) return kUnknownMoment;
  RequireOrderedBounds("IntegerPUD::Std_Dev", ip.pieces);
  const double mu = Mean(ip);
  // A piece spread evenly over its n integers has variance (n² − 1) / 12 about its
  // midpoint; formed in 64 bits, neither the count nor the midpoint overflows.
  const double variance = internal::MixtureVariance(ip.pieces, mu, [](const _PUD& piece) {
    const std::int64_t lower = piece.ii.getlowerBound();
    const std::int64_t upper = piece.ii.getupperBound();
    const double n = static_cast<double>(upper - lower + 1);
    return internal::PieceShape{piece.prob, 0.5 * static_cast<double>(lower + upper),
                                (n * n - 1.0) / 12.0};
  });
  return variance < 0.0 ? 0.0 : std::sqrt(variance);
}

}  // namespace Numeric_PUD
