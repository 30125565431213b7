// RealPUD: a piecewise-uniform distribution of an uncertain real quantity.
//
// A distribution is a sequence of pieces, each a RealInterval with the probability
// that the quantity lies in it, spread evenly over the interval, plus a flag that
// marks the whole distribution unknown. The members are open: `pieces` and `unknown`
// are read and built directly.
//
//   Numeric_PUD::RealPUD x({{Interval::RealInterval(0.0, 1.0, false), 1.0}}, false);
//   Numeric_PUD::RealPUD s = x + x;           // triangular on [0, 2], <= 15 pieces
//   double m = Numeric_PUD::RealPUD::Mean(s);  // 1
//
// Behaviours a caller must know:
//   - Nothing normalises a distribution. `isValidPUD` compares the sum of the
//     probabilities, added in piece order, with 1.0 exactly: 0.1, 0.2, 0.7 is valid,
//     0.7, 0.2, 0.1 is not (the sum is 0.9999999999999999).
//   - Every combination of two distributions cuts both into segments of probability
//     at most 0.01, combines them pairwise, accumulates the result into ascending
//     non-overlapping pieces and reduces it to at most 15 pieces. The reduction may
//     drop pieces whose probability is then lost: the result's probabilities can add
//     up to less than the inputs'.
//   - The XML form writes six significant digits, so a distribution read back from
//     its own XML may no longer be valid (three thirds sum to 0.999999).
//
// The operations are spread over several sources by concern (model, arithmetic and
// accumulation, segmentation and reduction, discretisation, the probability-bounded
// interval, XML and templates); this header declares them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dubrix/interval/real_interval.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace Numeric_PUD {

class RealPUD {
 public:
  // One piece: the range `ri` and the probability `prob` spread evenly over it.
  struct _PUD {
    Interval::RealInterval ri;
    double prob = 0.0;
  };

  // One end point of a piece during accumulation: its position and the change of
  // density there (+prob/width at a lower end, −prob/width at an upper end).
  struct _BOUND {
    double bound = 0.0;
    double density = 0.0;
  };

  // The fixed constants of the combining pipeline.
  static constexpr double kSegmentProbability = 0.01;  // largest segment probability
  static constexpr std::int32_t kResultPieces = 15;    // pieces of a combined result
  static constexpr double kSingularWidth = 1e-6;       // narrower: a single point

  std::vector<_PUD> pieces;  // in the order given or computed
  bool unknown = true;       // the whole distribution is unknown

  // The unknown distribution: one piece, the unknown interval, prob 1, unknown set.
  RealPUD();
  // The distribution of the number num: one known piece [num, num] with prob 1.
  explicit RealPUD(double num);
  // One piece, `ii` as given (its unknown flag included), prob 1, unknown clear.
  explicit RealPUD(Interval::RealInterval ii);
  // The pieces as given, order kept, nothing checked.
  RealPUD(std::vector<_PUD> vec, bool isU);

  // --- Model -----------------------------------------------------------------
  // lessPUD: ascending by lower bound, then by upper bound; prob is ignored, equal
  // bounds are unordered, any NaN comparison is false.
  static bool lessPUD(const _PUD& p1, const _PUD& p2) noexcept;
  // isValidPUD: the probabilities, added in piece order, equal 1.0 exactly.
  bool isValidPUD() const noexcept;
  // isSingularPUD: exactly one piece, narrower than 1e-6.
  bool isSingularPUD() const noexcept;
  // Mean: 0.5 × Σ prob·(lower + upper), in piece order; −99.0 for an unknown
  // distribution, 0.0 for one without pieces. Where a sum lower + upper overflows
  // (bounds near the largest double) the mean is Σ prob·(0.5·lower + 0.5·upper)
  // instead, so that finite bounds give a finite mean: [1e308, 1.5e308] gives 1.25e308.
  static double Mean(const RealPUD& ip);
  // Std_Dev: the standard deviation of the piecewise-uniform distribution (point
  // pieces count as point masses); −99.0 for an unknown distribution. The variance is
  // Σ prob·((mid − mu)² + width²/12) with mu = Mean, mid and width those of each
  // piece, summed in piece order: no term cancels, so points far apart and narrow
  // pieces keep full precision. Where a square or a width overflows although the
  // bounds are finite, the sum is taken over the bounds scaled by a power of two (an
  // exact scaling) and its root scaled back: [1e200, 2e200] gives 2.88675e199. A
  // variance below 2^-960, whose squares may have lost digits to subnormal numbers or
  // vanished, is taken the same way, scaled so that the largest width or distance
  // from the mean is near 1: [0, 1e-200] gives 2.88675e-201, not 0. Only negative
  // probabilities make the variance negative; the result is then NaN.
  static double Std_Dev(const RealPUD& ip);

  // --- Accumulation (ascending, non-overlapping pieces) ------------------------
  // accum_no_overlap turns possibly overlapping pieces into ascending, non-overlapping
  // ones that carry the same probability. Zero-width pieces are kept as point
  // masses. A piece with lower > upper, a NaN or infinite bound, or bounds further
  // apart than the largest double throws std::invalid_argument: such a piece has no
  // density to spread.
  static RealPUD accum_no_overlap(std::vector<_PUD> combined_vec);
  // lessBOUND: the order of accumulation bounds, by position.
  static bool lessBOUND(const _BOUND& b1, const _BOUND& b2) noexcept;

  // --- Segmentation and reduction ----------------------------------------------
  // segment_by_prob cuts every piece into equal sub-pieces of probability at most
  // `prob`. Throws std::invalid_argument when prob <= 0, NaN or infinite, and when a
  // piece would need more sub-pieces than a 32-bit count holds.
  static std::vector<_PUD> segment_by_prob(const RealPUD& rp, double prob);
  // puds_num_in_bound reduces an ascending distribution to at most 15 (or
  // `granularity`) pieces by removing or merging neighbours at least L1 cost;
  // removed pieces take their probability with them. A negative granularity throws
  // std::invalid_argument.
  static RealPUD puds_num_in_bound(const RealPUD& rp);
  static RealPUD puds_num_in_bound(const RealPUD& rp, std::int32_t granularity);

  // --- Discretisation -------------------------------------------------------------
  // Discretize: n whole-number points of equal probability (slice mean + 0.5,
  // truncated toward zero); this distribution is not changed. When a point overfills
  // its slice and the probability runs out, the slices that find nothing are left
  // out. A position beyond 32 bits (or NaN) throws std::out_of_range.
  RealPUD Discretize(std::int32_t n) const;

  // --- Probability-bounded interval ---------------------------------------------
  // prob_bound_interval: the distribution of a quantity lying, with probability
  // `prob`, uniformly between A = a[size] + Σ a[i]·X_i and B = b[size] + Σ b[i]·X_i
  // for independent inputs X_i = *rp_vec[i]. Throws std::invalid_argument for a
  // negative size, rp_vec without size entries, a or b without size + 1, a null
  // input, an input piece with lower > upper, a NaN coefficient or constant, a prob
  // outside [0, 1] (or NaN), and, with no inputs, a[0] > b[0] (the one piece would be
  // inverted); std::out_of_range for an input without segments.
  static RealPUD prob_bound_interval(const std::vector<const RealPUD*>& rp_vec,
                                     const std::vector<double>& a, const std::vector<double>& b,
                                     double prob, std::int32_t size);
  // IncrementIndex: the odometer over segment combinations; 1 for the next
  // combination, −1 when every one has been visited (all digits back at 0). Throws
  // std::invalid_argument when index or max_index lacks size digits, std::out_of_range
  // for a depth outside 0 … size − 1 or a digit from depth on outside its limit.
  static std::int32_t IncrementIndex(std::vector<std::int32_t>& index,
                                     const std::vector<std::int32_t>& max_index, std::int32_t size,
                                     std::int32_t depth);

  // --- XML and templates ------------------------------------------------------------
  // toXml: a new document with the "pud" form; numbers carry six significant digits.
  Dubrix::Xml::XmlDocument toXml() const;
  // fromXml reads the first "pud" element of the document (or the given element).
  // A missing element or attribute (XmlMissingNode) or bad number text
  // (std::invalid_argument, std::out_of_range) reaches the caller, and the
  // distribution keeps its value; XmlException prints
  // "System.Xml.XmlException in fromXML method of Real-PUD" and returns. A piece
  // with a negative probability or with low > high throws std::invalid_argument
  // naming the piece's index and the value ("piece 1 has prob -0.5"), and the
  // distribution keeps its value; a probability above 1 is read (isValidPUD then
  // says false). The constructor from pieces checks nothing.
  void fromXml(const Dubrix::Xml::XmlDocument& xd);
  void fromXml(const Dubrix::Xml::XmlNode& node);
  // fromTemplate evaluates a "tpud" template over `count` input documents. A
  // negative count or fewer documents throws std::invalid_argument, an "index"
  // outside 0 … count − 1 std::out_of_range, an input piece that fromXml refuses
  // std::invalid_argument as fromXml does; XmlException during the template read
  // prints the Real-PUD line and gives the unknown distribution.
  static RealPUD fromTemplate(const Dubrix::Xml::XmlDocument& tp,
                              const std::vector<Dubrix::Xml::XmlDocument>& puds,
                              std::int32_t count);
  // fromTemplateString: fromTemplate on document texts; malformed text throws
  // XmlException.
  static RealPUD fromTemplateString(const std::string& tp, const std::vector<std::string>& puds,
                                    std::int32_t count);
};

// Arithmetic. Operands are taken by value and never changed; results are new values.
// With a number, an unknown operand gives the unknown distribution, except in
// `ip * 0.0`. Between two distributions the unknown flag is not read: the unknown
// distribution is its one piece [0, 0], a single point, so it takes part as the
// number 0. U + X and X + U are X, U × X and X × U the number 0; with N a single
// point, N + U and N × U are U (N's scalar operation applied to U), U + N is N, and
// U + U is U.
//
// operator-: every piece negated; the piece order is reversed, so an ascending
// distribution stays ascending.
RealPUD operator-(RealPUD ip);
// operator+(ip, num): every piece shifted by num.
RealPUD operator+(RealPUD ip, double num);
// operator*(ip, num): every piece scaled by num; a negative num also reverses the
// order, and num == 0 gives the distribution of the number 0.
RealPUD operator*(RealPUD ip, double num);
// The sum and the product of two independent distributions. When one operand is a
// single point (isSingularPUD: one piece narrower than 1e-6, its probability not
// read), the other is shifted or scaled by the point's lower bound, its
// probabilities unchanged; the arithmetic at a chosen precision (precision.hpp)
// takes only a piece of zero width so and weighs by its probability. Otherwise both
// are cut into segments of probability at most 0.01, every pair is combined by
// interval arithmetic with the product of the probabilities, and the result is
// accumulated and reduced to at most 15 pieces; the pieces the reduction removes
// take their probability with them, so the result may not be valid. On this path an
// operand piece with lower > upper or a bound that is not finite throws
// std::invalid_argument, and a pair count whose working set would pass
// kCombinationMemoryLimit (precision.hpp: 4 GiB, about 5.6e7 pairs, as two operands
// of 10^4 pieces each give) throws std::length_error before anything is allocated.
RealPUD operator+(const RealPUD& ip1, const RealPUD& ip2);
RealPUD operator*(const RealPUD& ip1, const RealPUD& ip2);

}  // namespace Numeric_PUD
