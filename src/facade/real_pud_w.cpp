/*
 * Wraps a core distribution in an owning facade and forwards construction, queries and arithmetic
 * to it. Calls on an existing facade pass through Core, which yields the distribution behind m_ref
 * or refuses under the operation's name; results that are distributions are moved into a new core
 * object owned by a new facade, so operands are left as they were. Lists of loosely typed pieces
 * are first turned into core pieces by ToPieces, and text is first parsed into a document. After
 * Dispose the facade holds no core, and operations that need one are refused.
 */
#include "dubrix/facade/real_pud_w.hpp"

#include <cstddef>
#include <iostream>
#include <string>
#include <typeinfo>
#include <utility>

#include "detail/checks.hpp"
#include "detail/diagnostics.hpp"
#include "dubrix/distribution/queries.hpp"
#include "facade/internal/parse_text.hpp"

namespace Numeric_PUDW {

namespace {

using Numeric_PUD::RealPUD;

// Unlike the interval facade's CoreOf this returns a reference and copies nothing, so the result
// is usable only while ref still owns the distribution.
const RealPUD& Core(const std::unique_ptr<RealPUD>& ref, std::string_view operation) {
  return Dubrix::detail::RequireCore(ref, operation);
}

// The precision operations on both operands' distributions, each refused under the
// facade operation's name when it holds none.
using Combination = RealPUD (*)(const RealPUD&, const RealPUD&, const Numeric_PUD::Precision&);
std::unique_ptr<RealPUD> Combined(const std::unique_ptr<RealPUD>& x,
                                  const std::unique_ptr<RealPUD>& y,
                                  const Numeric_PUD::Precision& precision, Combination combination,
                                  std::string_view operation) {
  // Both references are bound before the combination runs, the first operand's first, so when both
  // facades are empty x is the one refused. The same facade may be passed twice, since both are
  // only read.
  const RealPUD& a = Core(x, operation);
  const RealPUD& b = Core(y, operation);
  return std::make_unique<RealPUD>(combination(a, b, precision));
}

bool IsNullElement(const std::any& element) {
  // Null has three forms here: an any without a value, an any holding nullptr itself, and a held
  // shared_ptr that points to nothing. The pointer form of any_cast below returns null on a type
  // mismatch and does not throw, so an element of another class counts as not null and goes on to
  // the cast in ToPieces.
  if (!element.has_value() || element.type() == typeid(std::nullptr_t)) return true;
  const auto* piece = std::any_cast<std::shared_ptr<RealPUDW::_PUD>>(&element);
  return piece != nullptr && *piece == nullptr;
}

// The list conversion: pieces in list order, nothing sorted or checked. Only the cast
// error of an element of another class is caught (and its description printed);
// everything else reaches the caller.
std::vector<RealPUD::_PUD> ToPieces(const ArrayList& puds, std::string_view operation) {
  // A list of null, a piece [1, 2] with prob 0.4, a std::string and a piece [3, 4] with prob 0.6
  // gives two pieces, 0.4 then 0.6, and one diagnostic, for the string. The probabilities are
  // taken as they stand, and an empty list gives an empty vector.
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(puds.size());
  for (std::size_t i = 0; i < puds.size(); ++i) {
    const std::any& element = puds[i];
    // Nulls are dropped silently. The test has to precede the cast: a null shared_ptr would pass
    // the cast and then be dereferenced, and an empty any would be printed as a cast error.
    if (IsNullElement(element)) continue;
    std::shared_ptr<RealPUDW::_PUD> piece;
    try {
      piece = std::any_cast<std::shared_ptr<RealPUDW::_PUD>>(element);
    } catch (const std::bad_any_cast& e) {
      Dubrix::detail::WriteDiagnostic(e.what());
      continue;
    }
    // A null ri abandons the whole conversion, unlike a null element or one of another class. The
    // reported index is the position in the list, skipped elements included: after one null and
    // one good piece the failing element is number 2, though only one piece has been stored.
    if (!piece->ri) {
      Dubrix::detail::ThrowInvalidArgument(
          operation, "element " + std::to_string(i) + " is a piece whose ri is null");
    }
    // A piece whose interval facade was disposed is refused here, under the name
    // RealIntervalW::getRef and not under the operation passed in.
    const Interval::RealInterval& ri = piece->ri->getRef();
    // The interval is rebuilt from its bounds and flag, so later changes to the caller's piece do
    // not reach the distribution.
    pieces.push_back(
        {Interval::RealInterval(ri.getlowerBound(), ri.getupperBound(), ri.isIntervalUnknown()),
         piece->prob});
  }
  return pieces;
}

}  // namespace

// --- Construction and release --------------------------------------------------

RealPUDW::RealPUDW() : m_ref(std::make_unique<RealPUD>()) {}

RealPUDW::RealPUDW(double num) : m_ref(std::make_unique<RealPUD>(num)) {}

// The interval is copied out of ri, which keeps its own; a disposed ri is refused by getRef before
// any distribution is allocated.
RealPUDW::RealPUDW(const IntervalW::RealIntervalW& ri)
    : m_ref(std::make_unique<RealPUD>(Interval::RealInterval(ri.getRef()))) {}

// The conversion finishes before the distribution is built, so an element that is refused leaves
// nothing half made.
RealPUDW::RealPUDW(const ArrayList& puds, bool isU)
    : m_ref(std::make_unique<RealPUD>(ToPieces(puds, "RealPUDW list constructor"), isU)) {}

// If fromXml throws, the member's destructor frees the distribution it owned.
RealPUDW::RealPUDW(const Dubrix::Xml::XmlDocument& xd) : m_ref(std::make_unique<RealPUD>()) {
  m_ref->fromXml(xd);
}

// The parsed document is a temporary that lives until the delegated constructor has finished
// reading from it.
RealPUDW::RealPUDW(const std::string& s) : RealPUDW(Dubrix::facade::internal::ParseText(s)) {}

// A null pointer is accepted and gives a facade that behaves as if disposed.
RealPUDW::RealPUDW(std::unique_ptr<RealPUD> rp) noexcept : m_ref(std::move(rp)) {}

void RealPUDW::Dispose() noexcept { m_ref.reset(); }

// --- Object operations -------------------------------------------------------------

Dubrix::Xml::XmlDocument RealPUDW::toXml() const { return Core(m_ref, "RealPUDW::toXml").toXml(); }

std::int32_t RealPUDW::Size() const {
  return static_cast<std::int32_t>(Core(m_ref, "RealPUDW::Size").pieces.size());
}

double RealPUDW::GetLowerBound(std::int32_t index) const {
  const RealPUD& core = Core(m_ref, "RealPUDW::GetLowerBound");
  // The check must come before the cast and the subscript: a negative index would turn into a huge
  // unsigned one, and the vector's subscript does not check its range. With three pieces the valid
  // indexes are 0 to 2, and an empty distribution has none. GetUpperBound and GetProb follow the
  // same order.
  Dubrix::detail::CheckIndex("RealPUDW::GetLowerBound", index, core.pieces.size());
  return core.pieces[static_cast<std::size_t>(index)].ri.getlowerBound();
}

double RealPUDW::GetUpperBound(std::int32_t index) const {
  const RealPUD& core = Core(m_ref, "RealPUDW::GetUpperBound");
  Dubrix::detail::CheckIndex("RealPUDW::GetUpperBound", index, core.pieces.size());
  return core.pieces[static_cast<std::size_t>(index)].ri.getupperBound();
}

double RealPUDW::GetProb(std::int32_t index) const {
  const RealPUD& core = Core(m_ref, "RealPUDW::GetProb");
  Dubrix::detail::CheckIndex("RealPUDW::GetProb", index, core.pieces.size());
  return core.pieces[static_cast<std::size_t>(index)].prob;
}

double RealPUDW::Mean() const { return RealPUD::Mean(Core(m_ref, "RealPUDW::Mean")); }

double RealPUDW::Std_Dev() const { return RealPUD::Std_Dev(Core(m_ref, "RealPUDW::Std_Dev")); }

bool RealPUDW::isValidPUD() const { return Core(m_ref, "RealPUDW::isValidPUD").isValidPUD(); }

RealPUDW RealPUDW::Discretize(std::int32_t n) const {
  return RealPUDW(std::make_unique<RealPUD>(Core(m_ref, "RealPUDW::Discretize").Discretize(n)));
}

// --- Queries -------------------------------------------------------------------------

double RealPUDW::Cdf(double t) const { return Numeric_PUD::Cdf(Core(m_ref, "RealPUDW::Cdf"), t); }

double RealPUDW::Exceedance(double t) const {
  return Numeric_PUD::Exceedance(Core(m_ref, "RealPUDW::Exceedance"), t);
}

double RealPUDW::Probability(double a, double b) const {
  // The two limits go to the core in the order given; nothing is swapped or checked at this level.
  return Numeric_PUD::Probability(Core(m_ref, "RealPUDW::Probability"), a, b);
}

double RealPUDW::Quantile(double p) const {
  return Numeric_PUD::Quantile(Core(m_ref, "RealPUDW::Quantile"), p);
}

double RealPUDW::Pdf(double t) const { return Numeric_PUD::Pdf(Core(m_ref, "RealPUDW::Pdf"), t); }

double RealPUDW::TotalProbability() const {
  return Numeric_PUD::TotalProbability(Core(m_ref, "RealPUDW::TotalProbability"));
}

RealPUDW RealPUDW::Normalized() const {
  return RealPUDW(
      std::make_unique<RealPUD>(Numeric_PUD::Normalized(Core(m_ref, "RealPUDW::Normalized"))));
}

// --- Class-level operations ----------------------------------------------------------
// The core operators take their operands by value or constant reference and never
// change them, so the operands' own distributions serve as the copies.

RealPUDW RealPUDW::op_UnaryNegation(const RealPUDW& ip) {
  return RealPUDW(std::make_unique<RealPUD>(-Core(ip.m_ref, "RealPUDW::op_UnaryNegation")));
}

RealPUDW RealPUDW::op_Addition(const RealPUDW& ip, double num) {
  return RealPUDW(std::make_unique<RealPUD>(Core(ip.m_ref, "RealPUDW::op_Addition") + num));
}

RealPUDW RealPUDW::op_Addition(const RealPUDW& ip1, const RealPUDW& ip2) {
  // Naming the operands first fixes the order of the checks, ip1 before ip2; written inside the
  // sum, that order would be left to the compiler.
  const RealPUD& a = Core(ip1.m_ref, "RealPUDW::op_Addition");
  const RealPUD& b = Core(ip2.m_ref, "RealPUDW::op_Addition");
  return RealPUDW(std::make_unique<RealPUD>(a + b));
}

RealPUDW RealPUDW::op_Multiply(const RealPUDW& ip, double num) {
  return RealPUDW(std::make_unique<RealPUD>(Core(ip.m_ref, "RealPUDW::op_Multiply") * num));
}

RealPUDW RealPUDW::op_Multiply(const RealPUDW& ip1, const RealPUDW& ip2) {
  const RealPUD& a = Core(ip1.m_ref, "RealPUDW::op_Multiply");
  const RealPUD& b = Core(ip2.m_ref, "RealPUDW::op_Multiply");
  return RealPUDW(std::make_unique<RealPUD>(a * b));
}

RealPUDW RealPUDW::accum_no_overlap(const ArrayList& puds) {
  // The list is read by the same rules as in the list constructor: nulls and elements of another
  // class are left out, and a piece with a null ri is refused.
  return RealPUDW(std::make_unique<RealPUD>(
      RealPUD::accum_no_overlap(ToPieces(puds, "RealPUDW::accum_no_overlap"))));
}

RealPUDW RealPUDW::fromTemplate(const Dubrix::Xml::XmlDocument& tp,
                                const std::vector<Dubrix::Xml::XmlDocument>& puds,
                                std::int32_t count) {
  // No facade serves as an operand, so there is no core to require, and the arguments go to the
  // core unexamined.
  return RealPUDW(std::make_unique<RealPUD>(RealPUD::fromTemplate(tp, puds, count)));
}

RealPUDW RealPUDW::fromTemplateString(const std::string& tp, const std::vector<std::string>& puds,
                                      std::int32_t count) {
  // The texts are handed over as they are; unlike in the text constructor, nothing is parsed at
  // this level.
  return RealPUDW(std::make_unique<RealPUD>(RealPUD::fromTemplateString(tp, puds, count)));
}

RealPUDW RealPUDW::puds_num_in_bound(const RealPUDW& rp) {
  return RealPUDW(std::make_unique<RealPUD>(
      RealPUD::puds_num_in_bound(Core(rp.m_ref, "RealPUDW::puds_num_in_bound"))));
}

RealPUDW RealPUDW::puds_num_in_bound(const RealPUDW& rp, std::int32_t granularity) {
  return RealPUDW(std::make_unique<RealPUD>(
      RealPUD::puds_num_in_bound(Core(rp.m_ref, "RealPUDW::puds_num_in_bound"), granularity)));
}

RealPUDW::semi_PUDW RealPUDW::segment_by_prob(const RealPUDW& rp, double prob) {
  // The core answers with a list of pieces and not with a distribution, so the list is moved to
  // the heap and owned by a semi_PUDW; rp keeps its own pieces.
  return semi_PUDW(std::make_unique<std::vector<RealPUD::_PUD>>(
      RealPUD::segment_by_prob(Core(rp.m_ref, "RealPUDW::segment_by_prob"), prob)));
}

RealPUDW RealPUDW::Add(const RealPUDW& x, const RealPUDW& y,
                       const Numeric_PUD::Precision& precision) {
  // This goes to the core's Add with the caller's precision, while op_Addition uses the core's
  // operator+, which takes none. The other operations with a precision and two operands differ
  // only in the function and the name they pass to Combined.
  return RealPUDW(Combined(x.m_ref, y.m_ref, precision, Numeric_PUD::Add, "RealPUDW::Add"));
}

RealPUDW RealPUDW::Subtract(const RealPUDW& x, const RealPUDW& y,
                            const Numeric_PUD::Precision& precision) {
  return RealPUDW(
      Combined(x.m_ref, y.m_ref, precision, Numeric_PUD::Subtract, "RealPUDW::Subtract"));
}

RealPUDW RealPUDW::Multiply(const RealPUDW& x, const RealPUDW& y,
                            const Numeric_PUD::Precision& precision) {
  return RealPUDW(
      Combined(x.m_ref, y.m_ref, precision, Numeric_PUD::Multiply, "RealPUDW::Multiply"));
}

RealPUDW RealPUDW::Divide(const RealPUDW& x, const RealPUDW& y,
                          const Numeric_PUD::Precision& precision) {
  return RealPUDW(Combined(x.m_ref, y.m_ref, precision, Numeric_PUD::Divide, "RealPUDW::Divide"));
}

RealPUDW RealPUDW::Max(const RealPUDW& x, const RealPUDW& y,
                       const Numeric_PUD::Precision& precision) {
  return RealPUDW(Combined(x.m_ref, y.m_ref, precision, Numeric_PUD::Max, "RealPUDW::Max"));
}

RealPUDW RealPUDW::Min(const RealPUDW& x, const RealPUDW& y,
                       const Numeric_PUD::Precision& precision) {
  return RealPUDW(Combined(x.m_ref, y.m_ref, precision, Numeric_PUD::Min, "RealPUDW::Min"));
}

RealPUDW RealPUDW::Map(const RealPUDW& x, const std::function<double(double)>& f,
                       const Numeric_PUD::Precision& precision) {
  return RealPUDW(
      std::make_unique<RealPUD>(Numeric_PUD::Map(Core(x.m_ref, "RealPUDW::Map"), f, precision)));
}

RealPUDW RealPUDW::Reduce(const RealPUDW& x, const Numeric_PUD::Precision& precision) {
  return RealPUDW(
      std::make_unique<RealPUD>(Numeric_PUD::Reduce(Core(x.m_ref, "RealPUDW::Reduce"), precision)));
}

RealPUDW RealPUDW::op_Subtraction(const RealPUDW& x, const RealPUDW& y) {
  const RealPUD& a = Core(x.m_ref, "RealPUDW::op_Subtraction");
  const RealPUD& b = Core(y.m_ref, "RealPUDW::op_Subtraction");
  return RealPUDW(std::make_unique<RealPUD>(a - b));
}

RealPUDW RealPUDW::op_Division(const RealPUDW& x, const RealPUDW& y) {
  const RealPUD& a = Core(x.m_ref, "RealPUDW::op_Division");
  const RealPUD& b = Core(y.m_ref, "RealPUDW::op_Division");
  return RealPUDW(std::make_unique<RealPUD>(a / b));
}

// The symbols hold no logic of their own; a refused operand is reported under the op_ name.
RealPUDW operator+(const RealPUDW& ip, double num) { return RealPUDW::op_Addition(ip, num); }
RealPUDW operator+(const RealPUDW& ip1, const RealPUDW& ip2) {
  return RealPUDW::op_Addition(ip1, ip2);
}
RealPUDW operator*(const RealPUDW& ip, double num) { return RealPUDW::op_Multiply(ip, num); }
RealPUDW operator*(const RealPUDW& ip1, const RealPUDW& ip2) {
  return RealPUDW::op_Multiply(ip1, ip2);
}
RealPUDW operator-(const RealPUDW& ip) { return RealPUDW::op_UnaryNegation(ip); }
RealPUDW operator-(const RealPUDW& x, const RealPUDW& y) { return RealPUDW::op_Subtraction(x, y); }
RealPUDW operator/(const RealPUDW& x, const RealPUDW& y) { return RealPUDW::op_Division(x, y); }

}  // namespace Numeric_PUDW
