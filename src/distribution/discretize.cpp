// Discretisation of a real distribution onto whole-number points of equal
// probability.
//
// The probability is walked in piece order and cut into n slices of T / n each; a
// slice becomes one point at its mean, rounded by adding 0.5 and truncating toward
// zero. Point pieces are never cut: a point that meets a slice goes into it whole,
// even when that overfills the slice.
//
// When the walk runs out of probability before the last slice, it stops instead of
// inventing probability:
//   - a slice that needs more of the last piece than that piece still holds, after an
//     earlier point overfilled its slice, takes what is left and ends the walk;
//   - a slice that reaches the last piece with nothing left in it (probability 0 or
//     less) closes with what it has and ends the walk;
//   - absorbing the last piece whole (a point) ends the walk;
//   - a slice that closes holding no probability, and every slice after the walk
//     has ended, is left out; so is every slice when T / n is not positive.
// Without an overfill the last slice still cuts the last piece by the formula, so
// that a rounding shortfall there keeps the slice's probability at exactly T / n.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {
namespace {

constexpr std::size_t kReserveLimit = std::size_t{1} << 16;

// The slice position m / s + 0.5, truncated toward zero to 32 bits. A value that
// does not fit (or is not a number) throws std::out_of_range instead of converting.
std::int32_t SlicePosition(double m, double s, std::int32_t slice) {
  const double position = m / s + 0.5;
  if (!(position > -2147483649.0 && position < 2147483648.0)) {
    Dubrix::detail::ThrowOutOfRange("RealPUD::Discretize",
                                    "slice " + std::to_string(slice) + " has the position " +
                                        Dubrix::Xml::FormatDouble(position) +
                                        ", which does not fit a 32-bit integer");
  }
  return static_cast<std::int32_t>(position);
}

}  // namespace

RealPUD RealPUD::Discretize(std::int32_t n) const {
  if (n <= 0) return RealPUD(0.0);

  const std::size_t count = pieces.size();
  if (count <= static_cast<std::size_t>(n)) {
    std::vector<_PUD> points;
    points.reserve(count);
    bool all_points = true;
    for (const _PUD& piece : pieces) {
      const double lower = piece.ri.getlowerBound();
      if (lower != piece.ri.getupperBound()) {
        all_points = false;
        break;
      }
      points.push_back(_PUD{Interval::RealInterval(lower, lower, false), piece.prob});
    }
    if (all_points) return RealPUD(std::move(points), false);
  }

  // From here on there is at least one piece.
  double total = 0.0;
  for (const _PUD& piece : pieces) total += piece.prob;
  const double q = total / n;

  std::vector<_PUD> slices;
  if (!(q > 0.0)) return RealPUD(std::move(slices), false);
  slices.reserve(std::min(static_cast<std::size_t>(n), kReserveLimit));

  const std::size_t last = count - 1;
  std::size_t i = 0;
  double a = pieces[0].ri.getlowerBound();
  double b = pieces[0].ri.getupperBound();
  double r = pieces[0].prob;
  auto next_piece = [&] {
    ++i;
    a = pieces[i].ri.getlowerBound();
    b = pieces[i].ri.getupperBound();
    r = pieces[i].prob;
  };

  bool overfilled = false;  // a point has filled a slice beyond q
  bool ended = false;       // nothing is left to give to a further slice
  for (std::int32_t k = 0; k < n && !ended; ++k) {
    double s = 0.0;
    double m = 0.0;
    for (;;) {
      if (s + r < q && i != last) {
        m += r * (a + b) / 2;
        s += r;
        next_piece();
        continue;
      }
      if (a == b) {
        m += r * a;
        s += r;
        if (s > q) overfilled = true;
        if (i != last) {
          next_piece();
        } else {
          ended = true;
        }
        break;
      }
      const double t = q - s;
      if (i == last && (!(r > 0.0) || (overfilled && r < t))) {
        // The last piece cannot supply what the slice lacks: take what is left.
        if (r > 0.0) {
          m += r * (a + b) / 2;
          s += r;
        }
        ended = true;
        break;
      }
      const double x = a + (t / r) * (b - a);
      m += t * (a + x) / 2;
      a = x;
      r = r - t;
      s = q;
      break;
    }
    if (!(s > 0.0)) continue;  // nothing collected: the slice is left out
    const double c = SlicePosition(m, s, k);
    slices.push_back(_PUD{Interval::RealInterval(c, c, false), s});
  }
  return RealPUD(std::move(slices), false);
}

}  // namespace Numeric_PUD
