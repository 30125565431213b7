/*
 * Checks RealIntervalW, a move-only facade that owns one RealInterval on the heap, with its bounds
 * and its unknown flag. The tests cover building and lending the core object, arithmetic that
 * returns new facades, the released state and the XML round trip. Dispose, a move away and
 * adopting a null pointer lead to the same released state, in which operations throw and a further
 * Dispose does nothing. Several tests compare core addresses to tell a moved object from a copied
 * one. The EXPECT_RELEASED macro compares the whole message, so an error naming another operation
 * fails too.
 */
#include "dubrix/facade/real_interval_w.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "dubrix/facade/class1.hpp"
#include "dubrix/xml/xml_document.hpp"
#include "support/expect.hpp"

namespace {

using Interval::RealInterval;
using IntervalW::RealIntervalW;

// A facade is the one owner of its core interval: never copied, moved without throwing.
static_assert(!std::is_copy_constructible_v<RealIntervalW>);
static_assert(!std::is_copy_assignable_v<RealIntervalW>);
static_assert(std::is_nothrow_move_constructible_v<RealIntervalW>);
static_assert(std::is_nothrow_move_assignable_v<RealIntervalW>);
static_assert(std::is_nothrow_destructible_v<RealIntervalW>);
// Numbers never turn into facades behind the caller's back (no scalar on the left).
static_assert(!std::is_convertible_v<double, RealIntervalW>);
static_assert(std::is_default_constructible_v<Dubrix::Class1>);

using Want = dubrix_test::IntervalWant<double>;
using dubrix_test::Is;

// Expects `statement` to throw std::logic_error naming `operation` and the release.
#define EXPECT_RELEASED(statement, operation)                                                      \
  do {                                                                                             \
    try {                                                                                          \
      (void)(statement);                                                                           \
      ADD_FAILURE() << #statement << ": no error";                                                 \
    } catch (const std::logic_error& e) {                                                          \
      EXPECT_EQ(std::string(e.what()),                                                             \
                std::string("Dubrix: RealIntervalW::") + operation + ": the facade was released"); \
    }                                                                                              \
  } while (false)

TEST(RealIntervalW, ConstructorsOwnTheMatchingCoreInterval) {
  // The expected values are lower bound, upper bound and unknown flag. A default interval is
  // unknown, a single number gives equal bounds, and the bounds 5 and 4 are stored as given,
  // neither swapped nor refused.
  EXPECT_TRUE(Is(RealIntervalW(), {0, 0, true}));
  EXPECT_TRUE(Is(RealIntervalW(2.5), {2.5, 2.5, false}));
  EXPECT_TRUE(Is(RealIntervalW(5, 4, true), {5, 4, true}));
  EXPECT_TRUE(Is(RealIntervalW(std::make_unique<RealInterval>(-1.0, 3.0, false)), {-1, 3, false}));
}

TEST(RealIntervalW, GetRefLendsTheOwnedInterval) {
  RealIntervalW w(1, 2, false);
  // The address is kept because equal bounds alone could not show whether getRef lends the owned
  // object or a copy.
  const RealInterval* lent = &w.getRef();
  EXPECT_EQ(lent, &std::as_const(w).getRef());
  // Assigns into the owned object through the reference, so references lent earlier see the new
  // bounds.
  w.getRef() = RealInterval(7, 9, false);
  EXPECT_TRUE(Is(w, {7, 9, false}));
  EXPECT_EQ(lent, &w.getRef());  // still the same core object
}

TEST(RealIntervalW, OperationsReturnNewFacadesAndLeaveOperandsAlone) {
  using Op = RealIntervalW (*)(const RealIntervalW&, const RealIntervalW&);
  // One signature fits the whole table: operations on a number or a single operand are wrapped in
  // lambdas that ignore the argument they do not need. Captureless lambdas convert to the plain
  // function pointer.
  struct Case {
    const char* name;
    Op op;
    Want want;
  };
  // Operands [0, 1] and [2, 3].
  const Case cases[] = {
      {"op_Addition",
       [](const RealIntervalW& a, const RealIntervalW& b) {
         return RealIntervalW::op_Addition(a, b);
       },
       {2, 4, false}},
      {"op_Addition number",
       [](const RealIntervalW& a, const RealIntervalW&) {
         return RealIntervalW::op_Addition(a, 0.5);
       },
       {0.5, 1.5, false}},
      {"op_Multiply",
       [](const RealIntervalW& a, const RealIntervalW& b) {
         // The bounds are the least and greatest of the products 0, 0, 2 and 3.
         return RealIntervalW::op_Multiply(a, b);
       },
       {0, 3, false}},
      {"op_Multiply negative number stays ordered",
       [](const RealIntervalW&, const RealIntervalW& b) {
         // A negative factor turns the bounds around: 2 and 3 become −4 and −6, which must come
         // out as [−6, −4].
         return RealIntervalW::op_Multiply(b, -2.0);
       },
       {-6, -4, false}},
      {"op_Subtraction like bound from like bound",
       [](const RealIntervalW& a, const RealIntervalW& b) {
         // Subtracts lower from lower and upper from upper: 2 − 0 = 2 and 3 − 1 = 2. The range of
         // possible differences would be the wider [1, 3], so code that needs that cannot use this
         // operation.
         return RealIntervalW::op_Subtraction(b, a);
       },
       {2, 2, false}},
      {"op_UnaryNegation",
       [](const RealIntervalW&, const RealIntervalW& b) {
         return RealIntervalW::op_UnaryNegation(b);
       },
       {-3, -2, false}},
      {"interval_intersection disjoint",
       [](const RealIntervalW& a, const RealIntervalW& b) {
         // Takes the greater lower bound, 2, and the smaller upper bound, 1. Operands that do not
         // meet thus give an inverted interval with the flag still false, and callers have to
         // compare the bounds.
         return RealIntervalW::interval_intersection(a, b);
       },
       {2, 1, false}},
      {"interval_union",
       [](const RealIntervalW& a, const RealIntervalW& b) {
         // The result is one interval from the least to the greatest bound, so it also covers the
         // gap between 1 and 2.
         return RealIntervalW::interval_union(a, b);
       },
       {0, 3, false}},
      {"operator+",
       [](const RealIntervalW& a, const RealIntervalW& b) { return a + b; },
       {2, 4, false}},
      {"operator+ number",
       [](const RealIntervalW& a, const RealIntervalW&) { return a + 1.0; },
       {1, 2, false}},
      {"operator*",
       [](const RealIntervalW& a, const RealIntervalW& b) { return a * b; },
       {0, 3, false}},
      {"operator* number",
       [](const RealIntervalW& a, const RealIntervalW&) { return a * -1.0; },
       {-1, -0.0, false}},
      {"operator-",
       [](const RealIntervalW& a, const RealIntervalW& b) { return b - a; },
       {2, 2, false}},
      {"unary operator-",
       [](const RealIntervalW& a, const RealIntervalW&) { return -a; },
       {-1, -0.0, false}},
  };
  for (const Case& c : cases) {
    // Made anew for each row, since both operands are disposed at the end of the round.
    RealIntervalW a(0, 1, false), b(2, 3, false);
    RealIntervalW result = c.op(a, b);
    EXPECT_TRUE(Is(result, c.want)) << c.name;
    // The result needs a core object of its own; sharing one with an operand would break once that
    // operand is released.
    EXPECT_NE(&result.getRef(), &a.getRef()) << c.name;
    EXPECT_NE(&result.getRef(), &b.getRef()) << c.name;
    EXPECT_TRUE(Is(a, {0, 1, false})) << c.name;
    EXPECT_TRUE(Is(b, {2, 3, false})) << c.name;
    // Releasing the operands leaves the result intact.
    a.Dispose();
    b.Dispose();
    EXPECT_TRUE(Is(result, c.want)) << c.name;
  }
}

TEST(RealIntervalW, OperationsWorkWhenBothOperandsAreOneFacade) {
  RealIntervalW a(1, 2, false);
  // With one facade on both sides, both operands are read from the same core object. Bounds 1 and
  // 2 give 1 − 1 and 2 − 2, and the products run from 1 to 4.
  EXPECT_TRUE(Is(a - a, {0, 0, false}));
  EXPECT_TRUE(Is(RealIntervalW::op_Multiply(a, a), {1, 4, false}));
  EXPECT_TRUE(Is(a, {1, 2, false}));
}

TEST(RealIntervalW, DisposeIsIdempotentAndMakesEveryOperationThrow) {
  RealIntervalW w(1, 2, false);
  const RealIntervalW other(3, 4, false);
  w.Dispose();
  w.Dispose();  // a second release finds nothing and does nothing
  EXPECT_RELEASED(w.getRef(), "getRef");
  // getRef has a const and a non-const overload, and each needs its own check for the released
  // state.
  EXPECT_RELEASED(std::as_const(w).getRef(), "getRef");
  EXPECT_RELEASED(w.getlowerBound(), "getlowerBound");
  EXPECT_RELEASED(w.getupperBound(), "getupperBound");
  EXPECT_RELEASED(w.isIntervalUnknown(), "isIntervalUnknown");
  EXPECT_RELEASED(w.toXml(), "toXml");
  // Reading a valid document does not revive a released facade; fromXml needs a core object to
  // write into.
  EXPECT_RELEASED(w.fromXml(other.toXml()), "fromXml");
  EXPECT_RELEASED(RealIntervalW::op_Addition(w, 1.0), "op_Addition");
  // The released facade is tried on either side, because a check of the left operand alone would
  // miss this call.
  EXPECT_RELEASED(RealIntervalW::op_Addition(other, w), "op_Addition");
  // The operators report the named operation, so the expected text is op_Multiply and not the
  // symbol.
  EXPECT_RELEASED(w * 2.0, "op_Multiply");
  EXPECT_RELEASED(other * w, "op_Multiply");
  EXPECT_RELEASED(other - w, "op_Subtraction");
  EXPECT_RELEASED(-w, "op_UnaryNegation");
  EXPECT_RELEASED(RealIntervalW::interval_intersection(w, other), "interval_intersection");
  EXPECT_RELEASED(RealIntervalW::interval_union(other, w), "interval_union");
  EXPECT_TRUE(Is(other, {3, 4, false}));
}

TEST(RealIntervalW, MovedFromAndNullAdoptedFacadesBehaveAsReleased) {
  RealIntervalW source(1, 2, false);
  const RealInterval* core = &source.getRef();
  RealIntervalW target(std::move(source));
  EXPECT_EQ(&target.getRef(), core);  // the core object moved along, not copied
  EXPECT_RELEASED(source.getlowerBound(), "getlowerBound");  // NOLINT(bugprone-use-after-move)

  RealIntervalW assigned(5, 6, false);
  // The target already owns [5, 6]; the assignment replaces it with the core object handed over,
  // which leaves target released.
  assigned = std::move(target);
  EXPECT_TRUE(Is(assigned, {1, 2, false}));
  EXPECT_RELEASED(target.getupperBound(), "getupperBound");  // NOLINT(bugprone-use-after-move)
  source.Dispose();  // releasing a moved-from facade does nothing

  // The constructor takes a null pointer without complaint, and the error comes with the first
  // use.
  RealIntervalW adopted_null{std::unique_ptr<RealInterval>()};
  EXPECT_RELEASED(adopted_null.getRef(), "getRef");
  adopted_null.Dispose();
}

TEST(RealIntervalW, XmlIsForwardedToTheCoreInterval) {
  RealIntervalW w(0.1, 1234567, true);
  const Dubrix::Xml::XmlDocument xd = w.toXml();
  const Dubrix::Xml::XmlNode bound = xd.GetElementsByTagName("bound").Item(0);
  EXPECT_EQ(bound.Attributes().GetNamedItem("lower").Value(), "0.1");
  // The writer keeps six significant digits, so 1234567 is stored as 1.23457e+06 and reads back as
  // 1234570.
  EXPECT_EQ(bound.Attributes().GetNamedItem("upper").Value(), "1.23457e+06");

  RealIntervalW back;
  back.fromXml(xd);
  // The unknown flag does not survive the trip: w had it set, and back also started out unknown,
  // yet after reading it is false.
  EXPECT_TRUE(Is(back, {0.1, 1234570, false}));

  // Errors of the core reader pass through; what it stored before failing stays.
  Dubrix::Xml::XmlDocument missing_upper;
  missing_upper.LoadXml("<interval><bound lower=\"4\"/></interval>");
  EXPECT_THROW(back.fromXml(missing_upper), Dubrix::Xml::XmlMissingNode);
  // The lower bound 4 was stored before the missing upper one was noticed, so a failed fromXml
  // leaves a mix of new and old bounds.
  EXPECT_TRUE(Is(back, {4, 1234570, false}));
}

}  // namespace
