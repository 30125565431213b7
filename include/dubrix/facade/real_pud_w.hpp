// RealPUDW: the facade through which callers use Numeric_PUD::RealPUD.
//
// It offers every operation on real distributions: construction from numbers,
// intervals, piece lists and XML, the arithmetic, accumulation, templates,
// segmentation and reduction with caller-chosen values, discretisation, the moments,
// the validity test, the queries (CDF, tails, quantiles, density, normalised form)
// and read access to the pieces by index. A facade owns exactly one
// core distribution from its construction until its release; every value-returning
// operation leaves its operands unchanged and returns a new facade owning a new core
// distribution, so a result outlives the release of its operands. Facades are
// move-only: a copy would be a second owner. A released facade (after Dispose() or
// after being moved from) owns nothing; every operation on it except Dispose() and the
// destructor throws std::logic_error
// "Dubrix: RealPUDW::<operation>: the facade was released".
//
// Pieces are handed in through an ArrayList, a list of objects of any type: an
// element that is a piece holds std::shared_ptr<RealPUDW::_PUD>.
//
//   auto piece = [](double lo, double hi, double p) {
//     auto pud = std::make_shared<Numeric_PUDW::RealPUDW::_PUD>();
//     pud->ri = std::make_shared<IntervalW::RealIntervalW>(lo, hi, false);
//     pud->prob = p;
//     return std::any(pud);
//   };
//   Numeric_PUDW::RealPUDW x(Numeric_PUDW::ArrayList{piece(0, 1, 0.5), piece(1, 2, 0.5)},
//                            false);
//   Numeric_PUDW::RealPUDW s = Numeric_PUDW::RealPUDW::op_Addition(x, x);  // <= 15 pieces
//   double m = s.Mean();  // about 2
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/facade/real_interval_w.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace PLFunctionW {
class yUncertainPLFunctionW;
}

namespace Numeric_PUDW {

// ArrayList: the untyped list through which callers hand pieces to RealPUDW. An
// element holding std::shared_ptr<RealPUDW::_PUD> is a piece; an empty element, a
// null pointer or a std::nullptr_t is a null element; anything else is an object of
// another class.
using ArrayList = std::vector<std::any>;

class RealPUDW {
 public:
  // _PUD: one piece as a caller hands it in. `ri` is null until the caller sets it;
  // its bounds and unknown flag are copied when the piece is used.
  struct _PUD {
    std::shared_ptr<IntervalW::RealIntervalW> ri;
    double prob = 0.0;
  };

  // semi_PUDW: the holder of a segmented piece sequence, which it owns.
  class semi_PUDW {
   public:
    // semi_PUDW(ref): takes ownership of the sequence `ref`.
    explicit semi_PUDW(std::unique_ptr<std::vector<Numeric_PUD::RealPUD::_PUD>> ref) noexcept
        : m_ref(std::move(ref)) {}
    std::unique_ptr<std::vector<Numeric_PUD::RealPUD::_PUD>> m_ref;
  };

  // RealPUDW(): the unknown distribution (one piece [0, 0], prob 1, unknown).
  RealPUDW();
  // RealPUDW(num): the distribution of the number num.
  explicit RealPUDW(double num);
  // RealPUDW(ri): one piece, a copy of the interval `ri` owns (its unknown flag
  // included), prob 1. Throws std::logic_error if `ri` is released.
  explicit RealPUDW(const IntervalW::RealIntervalW& ri);
  // List constructor: the pieces converted from `puds` in list order, unchecked, and
  // the flag `isU`. Null elements are skipped silently; an element of another class
  // prints the std::bad_any_cast's what() on its own line and is skipped; a piece
  // whose `ri` is null throws std::invalid_argument naming its position.
  RealPUDW(const ArrayList& puds, bool isU);
  // Document constructor: the unknown distribution, then RealPUD::fromXml(xd). An
  // XmlException during the read prints the core reader's line and leaves the unknown
  // distribution; any other error of the read (a piece with a negative probability or
  // with low > high among them) ends the constructor, no facade results.
  explicit RealPUDW(const Dubrix::Xml::XmlDocument& xd);
  // Text constructor: parses `s` first, so malformed text throws
  // Dubrix::Xml::XmlException before anything is allocated; then as the document
  // constructor.
  explicit RealPUDW(const std::string& s);

  RealPUDW(const RealPUDW&) = delete;
  RealPUDW& operator=(const RealPUDW&) = delete;
  // Moves hand the core distribution over; the moved-from facade is released.
  RealPUDW(RealPUDW&&) noexcept = default;
  // Move assignment releases this facade's own distribution first.
  RealPUDW& operator=(RealPUDW&&) noexcept = default;
  // The automatic release; does nothing after Dispose().
  ~RealPUDW() = default;

  // Dispose: the explicit release; destroys the core distribution now. Idempotent.
  void Dispose() noexcept;

  // toXml: the "pud" document; numbers carry six significant digits.
  Dubrix::Xml::XmlDocument toXml() const;
  // Size: the number of pieces.
  std::int32_t Size() const;
  // GetLowerBound, GetUpperBound, GetProb: of piece `index`; an index outside
  // 0 … Size() − 1 throws std::out_of_range naming it.
  double GetLowerBound(std::int32_t index) const;
  double GetUpperBound(std::int32_t index) const;
  double GetProb(std::int32_t index) const;
  // Mean, Std_Dev: the moments; −99.0 for an unknown distribution.
  double Mean() const;
  double Std_Dev() const;
  // isValidPUD: the probabilities, added in piece order, equal 1.0 exactly.
  bool isValidPUD() const;
  // Discretize: n whole-number points of equal probability, in a new facade.
  RealPUDW Discretize(std::int32_t n) const;

  // --- Queries -------------------------------------------------------------------------
  // As the free functions of <dubrix/distribution/queries.hpp> answer them: the
  // distribution read as the mixture of its pieces divided by their total. A
  // distribution they cannot read (unknown, no positive probability, a negative
  // probability, an inverted piece) throws std::domain_error, a NaN argument or a p
  // outside [0, 1] std::invalid_argument; both messages name the query. A released
  // facade throws std::logic_error.
  //
  // Cdf: P(X ≤ t).
  double Cdf(double t) const;
  // Exceedance: P(X > t), from the upper tail.
  double Exceedance(double t) const;
  // Probability: P(a < X ≤ b); 0 when a ≥ b.
  double Probability(double a, double b) const;
  // Quantile: the smallest t with Cdf(t) ≥ p.
  double Quantile(double p) const;
  // Pdf: the density of the pieces of positive width at t.
  double Pdf(double t) const;
  // TotalProbability: Σ prob in piece order; never throws on a held distribution.
  double TotalProbability() const;
  // Normalized: a new facade whose probabilities add up, in piece order, to exactly
  // 1.0, so isValidPUD holds.
  RealPUDW Normalized() const;

  // --- Class-level operations ------------------------------------------------------
  // Each returns a new facade owning the core result and throws std::logic_error if an
  // operand is released.
  //
  // op_UnaryNegation: the negation; the piece order is reversed.
  static RealPUDW op_UnaryNegation(const RealPUDW& ip);
  // op_Addition: distribution plus number, or the sum of two distributions
  // (reduced to at most 15 pieces unless an operand is a single point).
  static RealPUDW op_Addition(const RealPUDW& ip, double num);
  static RealPUDW op_Addition(const RealPUDW& ip1, const RealPUDW& ip2);
  // op_Multiply: distribution times number (times 0.0 is the number 0, even for the
  // unknown distribution), or the product of two distributions.
  static RealPUDW op_Multiply(const RealPUDW& ip, double num);
  static RealPUDW op_Multiply(const RealPUDW& ip1, const RealPUDW& ip2);
  // accum_no_overlap: the list conversion (as the list constructor), then the
  // accumulation into ascending, non-overlapping pieces.
  static RealPUDW accum_no_overlap(const ArrayList& puds);
  // fromTemplate, fromTemplateString: the "tpud" template evaluated over `count`
  // input distributions, as RealPUD::fromTemplate and fromTemplateString do: an
  // XmlException while the template is read prints the core reader's line and gives
  // the unknown distribution; malformed text reaches the caller of
  // fromTemplateString as XmlException, and a negative count, too few inputs or an
  // index outside 0 … count − 1 as std::invalid_argument / std::out_of_range.
  static RealPUDW fromTemplate(const Dubrix::Xml::XmlDocument& tp,
                               const std::vector<Dubrix::Xml::XmlDocument>& puds,
                               std::int32_t count);
  static RealPUDW fromTemplateString(const std::string& tp, const std::vector<std::string>& puds,
                                     std::int32_t count);
  // puds_num_in_bound: reduced to at most 15, or `granularity`, pieces; probability
  // of removed pieces is lost. A negative granularity throws std::invalid_argument.
  static RealPUDW puds_num_in_bound(const RealPUDW& rp);
  static RealPUDW puds_num_in_bound(const RealPUDW& rp, std::int32_t granularity);
  // segment_by_prob: every piece cut into equal sub-pieces of probability at most
  // `prob`, handed back in a new semi_PUDW. prob <= 0 or NaN throws
  // std::invalid_argument.
  static semi_PUDW segment_by_prob(const RealPUDW& rp, double prob);

  // Arithmetic at a chosen precision (<dubrix/distribution/precision.hpp>): each is the
  // core operation of the same name on the operands' distributions, with its results
  // and its errors. Add and Multiply at the default precision are op_Addition and
  // op_Multiply; op_Subtraction and op_Division are Subtract and Divide at it.
  static RealPUDW Add(const RealPUDW& x, const RealPUDW& y,
                      const Numeric_PUD::Precision& precision = {});
  static RealPUDW Subtract(const RealPUDW& x, const RealPUDW& y,
                           const Numeric_PUD::Precision& precision = {});
  static RealPUDW Multiply(const RealPUDW& x, const RealPUDW& y,
                           const Numeric_PUD::Precision& precision = {});
  static RealPUDW Divide(const RealPUDW& x, const RealPUDW& y,
                         const Numeric_PUD::Precision& precision = {});
  static RealPUDW Max(const RealPUDW& x, const RealPUDW& y,
                      const Numeric_PUD::Precision& precision = {});
  static RealPUDW Min(const RealPUDW& x, const RealPUDW& y,
                      const Numeric_PUD::Precision& precision = {});
  static RealPUDW Map(const RealPUDW& x, const std::function<double(double)>& f,
                      const Numeric_PUD::Precision& precision = {});
  static RealPUDW Reduce(const RealPUDW& x, const Numeric_PUD::Precision& precision);
  static RealPUDW op_Subtraction(const RealPUDW& x, const RealPUDW& y);
  static RealPUDW op_Division(const RealPUDW& x, const RealPUDW& y);

 private:
  // The y-uncertain function facade copies the distribution a RealPUDW owns.
  friend class PLFunctionW::yUncertainPLFunctionW;

  // Adopting constructor, for the library's own results.
  explicit RealPUDW(std::unique_ptr<Numeric_PUD::RealPUD> rp) noexcept;

  std::unique_ptr<Numeric_PUD::RealPUD> m_ref;
};

// The C++ operators, forwarding to the op_ operations above; the number is on the
// right only.
RealPUDW operator+(const RealPUDW& ip, double num);
RealPUDW operator+(const RealPUDW& ip1, const RealPUDW& ip2);
RealPUDW operator*(const RealPUDW& ip, double num);
RealPUDW operator*(const RealPUDW& ip1, const RealPUDW& ip2);
RealPUDW operator-(const RealPUDW& ip);
RealPUDW operator-(const RealPUDW& x, const RealPUDW& y);
RealPUDW operator/(const RealPUDW& x, const RealPUDW& y);

}  // namespace Numeric_PUDW
