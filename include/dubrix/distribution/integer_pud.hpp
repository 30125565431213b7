// IntegerPUD: a piecewise-uniform distribution over whole numbers.
//
// A distribution is a sequence of pieces, each an IntegerInterval with the
// probability that the quantity takes one of its integers (lower … upper, both
// included), spread evenly over them, plus a flag that marks the whole distribution
// unknown. Unlike RealPUD it has no arithmetic: it is read and written in the "pud"
// XML form, normalised into ascending non-overlapping pieces, tested for validity
// and summarised by its moments. The members are open.
//
//   Numeric_PUD::IntegerPUD x({{Interval::IntegerInterval(0, 3, false), 0.4},
//                              {Interval::IntegerInterval(2, 5, false), 0.6}}, false);
//   x.Normalize();  // [0, 1] 0.2, [2, 3] 0.5, [4, 5] 0.3
//
// Behaviours a caller must know:
//   - Nothing sorts, checks or normalises the pieces unless Normalize is called.
//   - isValidPUD compares the sum of the probabilities, added in piece order, with
//     1.0 exactly, and rejects neighbours that share their touching bound.
//   - Bounds are handled in 64-bit arithmetic wherever upper + 1 or lower + upper
//     is formed, so pieces at the ends of the 32-bit range are safe.
#pragma once

#include <cstdint>
#include <vector>

#include "dubrix/interval/integer_interval.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace Numeric_PUD {

class IntegerPUD {
 public:
  // One piece: the integers of `ii`, carrying `prob` together, each
  // prob / (upper − lower + 1).
  struct _PUD {
    Interval::IntegerInterval ii;
    double prob = 0.0;
  };

  // One end of a piece while Normalize runs: a position on the integer line and the
  // change of probability per integer there (+d at a lower bound, −d at upper + 1).
  struct _BOUND {
    double bound = 0.0;
    double density = 0.0;
  };

  std::vector<_PUD> pieces;  // in the order given or computed
  bool unknown = true;       // the whole distribution is unknown

  // The unknown distribution: one piece, the unknown interval, prob 1, unknown set.
  IntegerPUD();
  // The distribution of the number num: one known piece [num, num] with prob 1.
  explicit IntegerPUD(std::int32_t num);
  // One piece, `ii` as given (its unknown flag included), prob 1, unknown clear.
  explicit IntegerPUD(Interval::IntegerInterval ii);
  // The pieces as given, order kept, nothing checked.
  IntegerPUD(std::vector<_PUD> pud_list, bool isU);

  // toXml: a new document <pud><piece prob=".." low=".." high=".."/>…</pud>, one
  // piece element per piece in order; prob carries six significant digits, the
  // bounds are plain decimal integers. Neither unknown flag is written.
  Dubrix::Xml::XmlDocument toXml() const;

  // fromXml reads the first "pud" element at any depth: for every child, whatever
  // its name, the attributes "low" and "high" as 32-bit integers (a fraction or an
  // exponent is an error) and "prob" as a double; then replaces the pieces (known
  // intervals) and clears `unknown`. A missing element or attribute throws
  // Dubrix::Xml::XmlMissingNode, text that does not convert std::invalid_argument
  // or std::out_of_range, a piece with a negative probability or with low > high
  // std::invalid_argument naming the piece's index and the value (a probability
  // above 1 is read); in all these cases, and after an XmlException during the walk
  // (which prints "System.Xml.XmlException in fromXML method of Integer-PUD"), the
  // distribution is unchanged.
  void fromXml(const Dubrix::Xml::XmlDocument& xd);

  // Normalize rewrites the pieces as ascending pieces that share no integer and give
  // every integer the probability it had, up to rounding. Stretches of exactly zero
  // probability (gaps) yield no piece; `unknown` is kept. A piece with upper < lower
  // throws std::invalid_argument naming it, and the distribution is unchanged.
  void Normalize();

  // isValidPUD: no two consecutive pieces share their touching bound (upper of the
  // first equal to lower of the second), and the probabilities, added in piece
  // order, equal 1.0 exactly. A distribution without pieces is not valid.
  bool isValidPUD() const noexcept;

  // lessBOUND: b1.bound <= b2.bound; false whenever a position is NaN.
  static bool lessBOUND(const _BOUND& b1, const _BOUND& b2) noexcept;

  // Mean: 0.5 × Σ prob·(lower + upper) in piece order; −99.0 for an unknown
  // distribution, 0.0 for one without pieces.
  static double Mean(const IntegerPUD& ip);

  // Std_Dev: the standard deviation of the distribution, each piece spreading its
  // prob evenly over its integers: [0, 10] with prob 1 gives √10. −99.0 for an
  // unknown distribution. A piece with upper < lower throws std::invalid_argument.
  // A negative variance, which only negative probabilities can produce, gives 0.
  static double Std_Dev(const IntegerPUD& ip);
};

}  // namespace Numeric_PUD
