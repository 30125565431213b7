/*
 * Checks three move-only facades for piecewise linear functions: one with plain numbers as values,
 * one with a distribution at each point, and one that mixes several of the second kind by
 * probability. Points and entries are copied on the way in and results own their data, so the
 * tests dispose or change a source and then compare the XML of what was built from it. MeanPLF
 * leads from the two uncertain kinds back to the plain one. Bad input shows up in two ways, as an
 * exception or as a printed line after which the facade stays usable, and the tests keep these
 * apart.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "dubrix/facade/certain_pl_function_w.hpp"
#include "dubrix/facade/uncertain_pl_function_w.hpp"
#include "dubrix/facade/y_uncertain_pl_function_w.hpp"
#include "support/expect.hpp"

namespace {

using dubrix_test::Captured;
using dubrix_test::ExpectThrowMessage;
using Numeric_PUDW::RealPUDW;
using PLFunctionW::CertainPLFunctionW;
using PLFunctionW::UncertainPLFunctionW;
using PLFunctionW::yUncertainPLFunctionW;

// Both moves must be noexcept as well, since a move only hands over ownership and leaves the
// source released.
template <class T>
constexpr bool kMoveOnly =
    !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T> &&
    std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>;
static_assert(kMoveOnly<CertainPLFunctionW>);
static_assert(kMoveOnly<yUncertainPLFunctionW>);
static_assert(kMoveOnly<UncertainPLFunctionW>);

// Comparing the XML text checks keys, values and their order at once, but only to the six
// significant digits that the writer keeps.
std::string Xml(const CertainPLFunctionW& f) { return f.toXml().OuterXml(); }
std::string Xml(const yUncertainPLFunctionW& f) { return f.toXml().OuterXml(); }

CertainPLFunctionW Certain(std::initializer_list<std::pair<double, double>> points) {
  CertainPLFunctionW f;
  for (const auto& [x, y] : points) f.addPoint(x, y);
  return f;
}

// The list constructor of RealPUDW looks for a shared_ptr to _PUD inside each std::any, so the
// pointer itself is wrapped, not the struct. The false marks the interval as known.
std::any Piece(double lo, double hi, double prob) {
  auto piece = std::make_shared<RealPUDW::_PUD>();
  piece->ri = std::make_shared<IntervalW::RealIntervalW>(lo, hi, false);
  piece->prob = prob;
  return piece;
}

// A y-uncertain facade holding the numbers given, so its mean function is exactly them.
yUncertainPLFunctionW Numbers(std::initializer_list<std::pair<double, double>> points) {
  yUncertainPLFunctionW f;
  for (const auto& [x, y] : points) f.addPoint(x, RealPUDW(y));
  return f;
}

// Tail shared by the errors of released facades; some tests put the operation's name in front of
// it to pin down which call refused.
constexpr const char* kReleased = "the facade was released";

TEST(CertainPLFunctionWTest, ResultsAreIndependentOfTheirOperands) {
  CertainPLFunctionW a = Certain({{0, 0}, {1, 1}});
  CertainPLFunctionW b = Certain({{0, 0}, {2, 2}});
  CertainPLFunctionW sum = CertainPLFunctionW::op_Addition(a, b);
  CertainPLFunctionW scaled = CertainPLFunctionW::op_Multiply(a, 2.0);
  CertainPLFunctionW sum_op = a + b;
  CertainPLFunctionW scaled_op = a * 2.0;
  EXPECT_EQ(Xml(a), "<plf><v1>0</v1><v2>0</v2><v1>1</v1><v2>1</v2></plf>");
  EXPECT_EQ(Xml(b), "<plf><v1>0</v1><v2>0</v2><v1>2</v1><v2>2</v2></plf>");
  // Releasing the operands before the results are read would expose a result that still leaned on
  // their storage.
  a.Dispose();
  b.Dispose();
  // The result has a point at each key of either operand. At 2, past the last point of a, its end
  // value 1 is held, so the sum is 1 + 2 = 3.
  const std::string expected_sum =
      "<plf><v1>0</v1><v2>0</v2><v1>1</v1><v2>2</v2><v1>2</v1><v2>3</v2></plf>";
  EXPECT_EQ(Xml(sum), expected_sum);
  EXPECT_EQ(Xml(sum_op), expected_sum);
  EXPECT_EQ(Xml(scaled), "<plf><v1>0</v1><v2>0</v2><v1>1</v1><v2>2</v2></plf>");
  EXPECT_EQ(Xml(scaled_op), Xml(scaled));

  sum.addPoint(3, 3);  // a result is a function of its own
  // Both sums came from the same operands, so a point added to one must not turn up in the other.
  EXPECT_EQ(Xml(sum_op), expected_sum);
}

TEST(CertainPLFunctionWTest, ReadsDocumentsAndTexts) {
  const CertainPLFunctionW source = Certain({{0.5, 1.23456789}, {2, -3}});
  const CertainPLFunctionW from_doc(source.toXml());
  // A trip through XML is not exact: 1.23456789 comes back as 1.23457.
  EXPECT_EQ(Xml(from_doc), "<plf><v1>0.5</v1><v2>1.23457</v2><v1>2</v1><v2>-3</v2></plf>");

  // Held by pointer because the object is built inside the lambda whose output is captured and has
  // to outlive it.
  std::unique_ptr<CertainPLFunctionW> partial;
  EXPECT_EQ(Captured([&] {
              partial = std::make_unique<CertainPLFunctionW>(
                  std::string("<plf><v1>1</v1><v2>2</v2><v2>3</v2></plf>"));
            }),
            "Required <v1> tag is missing\n");
  partial->addPoint(5, 6);  // usable, holding what was read before the line
  EXPECT_EQ(Xml(*partial), "<plf><v1>1</v1><v2>2</v2><v1>5</v1><v2>6</v2></plf>");

  ExpectThrowMessage<Dubrix::Xml::XmlException>(
      [] { CertainPLFunctionW(std::string("<plf><v1>")); }, "");
  // Unlike the missing v1 above, a value that is no number throws, so no facade comes into being.
  ExpectThrowMessage<std::invalid_argument>(
      [] { CertainPLFunctionW(std::string("<plf><v1>1</v1><v2>y</v2></plf>")); }, "\"y\"");
  ExpectThrowMessage<Dubrix::Xml::XmlMissingNode>([] { CertainPLFunctionW(std::string("<pud/>")); },
                                                  "\"plf\"");
}

TEST(CertainPLFunctionWTest, ReleasedFacadesRefuseEveryOperation) {
  CertainPLFunctionW f = Certain({{0, 1}});
  CertainPLFunctionW moved = std::move(f);
  CertainPLFunctionW disposed = Certain({{0, 1}});
  disposed.Dispose();
  disposed.Dispose();  // idempotent
  ExpectThrowMessage<std::logic_error>([&] { f.toXml(); }, "CertainPLFunctionW::toXml");
  ExpectThrowMessage<std::logic_error>([&] { disposed.addPoint(1, 1); }, kReleased);
  // One released operand is enough to refuse the call, here the second one.
  ExpectThrowMessage<std::logic_error>([&] { CertainPLFunctionW::op_Addition(moved, disposed); },
                                       "CertainPLFunctionW::op_Addition");
  // The operator reports under the name of the operation it stands for, op_Multiply.
  ExpectThrowMessage<std::logic_error>([&] { (void)(disposed * 2.0); },
                                       "CertainPLFunctionW::op_Multiply");
  EXPECT_EQ(Xml(moved), "<plf><v1>0</v1><v2>1</v2></plf>");

  // The core's limits hold through the facade.
  ExpectThrowMessage<std::invalid_argument>([&] { (void)(moved + CertainPLFunctionW()); },
                                            "no points");
}

TEST(yUncertainPLFunctionWTest, AddPointCopiesTheDistribution) {
  yUncertainPLFunctionW f;
  RealPUDW pud(Numeric_PUDW::ArrayList{Piece(0, 1, 0.5), Piece(1, 2, 0.5)}, false);
  f.addPoint(1, pud);
  pud.Dispose();  // the function keeps its copy
  const std::string stored =
      "<plf><v1>1</v1><v2><pud><piece prob=\"0.5\" low=\"0\" high=\"1\"/>"
      "<piece prob=\"0.5\" low=\"1\" high=\"2\"/></pud></v2></plf>";
  EXPECT_EQ(Xml(f), stored);

  // The probabilities add up to 0.9, not 1. Such a distribution is turned down with a printed line
  // instead of an exception, and neither the function nor the argument changes.
  RealPUDW invalid(Numeric_PUDW::ArrayList{Piece(0, 1, 0.4), Piece(1, 2, 0.5)}, false);
  EXPECT_EQ(Captured([&] { f.addPoint(2, invalid); }), "PUD to be added in PLF is invalid.\n");
  EXPECT_EQ(Xml(f), stored);
  EXPECT_EQ(invalid.Size(), 2);
  EXPECT_EQ(invalid.GetProb(0), 0.4);

  // A released argument does throw, and the error names addPoint, the operation that was asked
  // for, rather than a member of RealPUDW.
  ExpectThrowMessage<std::logic_error>([&] { f.addPoint(3, pud); },
                                       "yUncertainPLFunctionW::addPoint");
  EXPECT_EQ(Xml(f), stored);
}

TEST(yUncertainPLFunctionWTest, ReadsCertainDocumentsAndGivesTheMeanFunction) {
  const CertainPLFunctionW certain = Certain({{0, 1.5}, {10, 4.5}});
  // The reader also takes plain numbers as values. Each becomes a distribution whose mean is that
  // number, so MeanPLF gives back the function that was written.
  yUncertainPLFunctionW f(certain.toXml());
  CertainPLFunctionW mean = f.MeanPLF();
  f.Dispose();
  EXPECT_EQ(Xml(mean), Xml(certain));

  yUncertainPLFunctionW unknown(std::string(
      "<plf><v1>0</v1><v2><pud><piece prob=\"1\" low=\"0\" high=\"10\"/></pud></v2></plf>"));
  unknown.addPoint(1, RealPUDW());  // the unknown distribution: mean −99
  // The piece [0, 10] has mean 5. The −99 of an unknown distribution is passed on as if it were an
  // ordinary value, so callers of MeanPLF have to look out for it.
  EXPECT_EQ(Xml(unknown.MeanPLF()), "<plf><v1>0</v1><v2>5</v2><v1>1</v1><v2>-99</v2></plf>");

  ExpectThrowMessage<Dubrix::Xml::XmlException>([] { yUncertainPLFunctionW(std::string("<plf")); },
                                                "");
  ExpectThrowMessage<std::logic_error>([&] { f.MeanPLF(); }, kReleased);
  ExpectThrowMessage<std::logic_error>([&] { f.toXml(); }, kReleased);
}

TEST(UncertainPLFunctionWTest, EntriesAreCopiesOnTheWayInAndOut) {
  UncertainPLFunctionW mix;
  EXPECT_EQ(mix.Size(), 0);
  EXPECT_EQ(Xml(mix.MeanPLF()), "<plf/>");

  yUncertainPLFunctionW first = Numbers({{0, 1}, {10, 3}});
  mix.AddPLF(first, 0.25);
  first.addPoint(20, RealPUDW(100.0));  // after adding: the entry keeps its copy
  yUncertainPLFunctionW second = Numbers({{5, 8}});
  mix.AddPLF(second, 0.75);
  second.Dispose();  // the entry survives the release

  EXPECT_EQ(mix.Size(), 2);
  EXPECT_EQ(mix.GetProbAt(0), 0.25);
  EXPECT_EQ(mix.GetProbAt(1), 0.75);
  // The keys of both entries are merged and each entry is evaluated at each key. At 5 the first is
  // halfway from 1 to 3, so 0.25 · 2 + 0.75 · 8 = 6.5; the single point of the second holds 8
  // everywhere. A key 20 here would mean that the later change to first had leaked in.
  EXPECT_EQ(Xml(mix.MeanPLF()),
            "<plf><v1>0</v1><v2>6.25</v2><v1>5</v1><v2>6.5</v2><v1>10</v1><v2>6.75</v2></plf>");

  yUncertainPLFunctionW got = mix.GetFunctionAt(1);
  yUncertainPLFunctionW again = mix.GetFunctionAt(1);
  // Changes only this copy; the other copy and the entry in the mixture must still show the single
  // point at 5.
  got.addPoint(6, RealPUDW(0.0));
  const std::string entry =
      "<plf><v1>5</v1><v2><pud><piece prob=\"1\" low=\"8\" high=\"8\"/>"
      "</pud></v2></plf>";
  EXPECT_EQ(Xml(again), entry);
  EXPECT_EQ(Xml(mix.GetFunctionAt(1)), entry);
}

TEST(UncertainPLFunctionWTest, LimitsAndReleasedFacades) {
  UncertainPLFunctionW mix;
  mix.AddPLF(Numbers({{0, 1}}), 0.5);
  ExpectThrowMessage<std::out_of_range>([&] { mix.GetProbAt(1); }, "index 1");
  ExpectThrowMessage<std::out_of_range>([&] { mix.GetFunctionAt(-1); }, "index -1");
  // An entry without points is accepted when added. The error comes only from MeanPLF, which names
  // the zero-based entry it cannot evaluate.
  mix.AddPLF(yUncertainPLFunctionW(), 0.5);
  ExpectThrowMessage<std::invalid_argument>([&] { mix.MeanPLF(); }, "entry 1");

  yUncertainPLFunctionW released;
  released.Dispose();
  ExpectThrowMessage<std::logic_error>([&] { mix.AddPLF(released, 1.0); },
                                       "UncertainPLFunctionW::AddPLF");
  // The refused AddPLF left nothing behind; the two entries are the ones added before it.
  EXPECT_EQ(mix.Size(), 2);

  mix.Dispose();
  mix.Dispose();
  ExpectThrowMessage<std::logic_error>([&] { mix.Size(); }, kReleased);
  ExpectThrowMessage<std::logic_error>([&] { mix.GetFunctionAt(0); }, kReleased);
}

TEST(CertainPLFunctionWTest, GetYatXEvaluatesTheFunction) {
  const CertainPLFunctionW f = Certain({{0, 1}, {10, 3}});
  struct Case {
    double x, y;
  };
  // Outside the points the end values hold, 1 on the left and 3 on the right; between them the
  // line runs straight, so 5 gives 1 + 2 · 5 / 10 = 2.
  for (const Case& c : {Case{-5, 1}, Case{0, 1}, Case{5, 2}, Case{10, 3}, Case{20, 3}}) {
    EXPECT_EQ(f.getYatX(c.x), c.y) << c.x;
  }
  ExpectThrowMessage<std::invalid_argument>([] { CertainPLFunctionW().getYatX(0); }, "no points");
  CertainPLFunctionW gone = Certain({{0, 1}});
  gone.Dispose();
  ExpectThrowMessage<std::logic_error>([&] { gone.getYatX(0); },
                                       std::string("CertainPLFunctionW::getYatX: ") + kReleased);
}

TEST(yUncertainPLFunctionWTest, RangesAtANumberAndOverAnInterval) {
  yUncertainPLFunctionW f;
  f.addPoint(0, RealPUDW(IntervalW::RealIntervalW(1, 2, false)));
  f.addPoint(10, RealPUDW(Numeric_PUDW::ArrayList{Piece(3, 4, 0.5), Piece(5, 6, 0.5)}, false));
  // The hull spans from the lowest to the highest bound of the pieces, so the gap between 4 and 5
  // is covered.
  const Tuple hull = f.getMin_Max(10);
  EXPECT_EQ(hull.first, 3.0);
  EXPECT_EQ(hull.second, 6.0);
  // getMin_Max looks up stored keys and does not interpolate. The (0, 0) for a miss looks the same
  // as a real range from 0 to 0.
  EXPECT_TRUE(f.getMin_Max(5).Equals(Tuple(0, 0)));  // not a key

  const IntervalW::RealIntervalW at = f.Apply(5.0);
  // Lower and upper bounds are interpolated separately: halfway from [1, 2] to [3, 6] is [2, 4].
  EXPECT_TRUE(dubrix_test::Is(at.getRef(), {2.0, 4.0, false}));
  const IntervalW::RealIntervalW over = f.Apply(IntervalW::RealIntervalW(-1, 20, false));
  // The argument reaches past both end points, where the end ranges hold, so the answer is the
  // hull of [1, 2] and [3, 6].
  EXPECT_TRUE(dubrix_test::Is(over.getRef(), {1.0, 6.0, false}));
  // An inverted argument contains no number, and the answer is the inverted interval [1, 0]
  // instead of an error.
  EXPECT_TRUE(
      dubrix_test::Is(f.Apply(IntervalW::RealIntervalW(2, 1, false)).getRef(), {1.0, 0.0, false}));

  ExpectThrowMessage<std::invalid_argument>([] { yUncertainPLFunctionW().Apply(0.0); }, "");
  // The argument has its own lifetime, so Apply must refuse a released interval even while the
  // function is alive.
  IntervalW::RealIntervalW released(0, 1, false);
  released.Dispose();
  ExpectThrowMessage<std::logic_error>([&] { f.Apply(released); }, kReleased);
  f.Dispose();
  ExpectThrowMessage<std::logic_error>([&] { f.Apply(1.0); },
                                       std::string("yUncertainPLFunctionW::Apply: ") + kReleased);
  ExpectThrowMessage<std::logic_error>(
      [&] { f.getMin_Max(1.0); }, std::string("yUncertainPLFunctionW::getMin_Max: ") + kReleased);
}

}  // namespace
