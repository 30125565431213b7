/*
 * Checks where the library's diagnostic lines go: to a chosen stream, nowhere, or standard output
 * when nothing was set. One table pairs each expected line with an operation that writes it, and
 * the tests run the whole table under each setting. The setting outlasts a single test, so a test
 * that changes it does so through a guard that puts the previous stream back.
 */
#include "dubrix/diagnostics.hpp"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "dubrix/facade/real_pud_w.hpp"
#include "dubrix/plfunction/certain_pl_function.hpp"
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"
#include "support/expect.hpp"

namespace {

using dubrix_test::Captured;
using dubrix_test::Parse;

// Sets the diagnostic stream for a test's scope and puts the previous one back.
class DiagnosticStreamFor {
 public:
  explicit DiagnosticStreamFor(std::ostream* stream)
      : previous_(Dubrix::SetDiagnosticStream(stream)) {}
  ~DiagnosticStreamFor() { Dubrix::SetDiagnosticStream(previous_); }
  DiagnosticStreamFor(const DiagnosticStreamFor&) = delete;
  DiagnosticStreamFor& operator=(const DiagnosticStreamFor&) = delete;
  std::ostream* previous() const { return previous_; }

 private:
  std::ostream* previous_;
};

// Every line an operation can write, and an operation that writes it.
struct Case {
  std::string line;
  std::function<void()> write;
};

std::vector<Case> EveryReachableLine() {
  const double inf = std::numeric_limits<double>::infinity();
  return {
      {"Required <v1> tag is missing",
       [] { PLFunction::CertainPLFunction().fromXml(Parse("<plf><v2>1</v2></plf>")); }},
      {"Required <v2> tag is missing",
       [] { PLFunction::yUncertainPLFunction().fromXml(Parse("<plf><v1>0</v1><w/></plf>")); }},
      {"PUD to be added in PLF is invalid.",
       [] {
         // A distribution without pieces is what addPoint reports as invalid.
         PLFunction::yUncertainPLFunction().addPoint(
             1, Numeric_PUD::RealPUD(std::vector<Numeric_PUD::RealPUD::_PUD>{}, false));
       }},
      {"NAN in Apply method of yUncertainPLF.",
       [inf] {
         // The points at 0 and 10 both have infinite bounds, which drives Apply into its NaN case
         // at 5.
         PLFunction::yUncertainPLFunction f;
         f.addPoint(0, Numeric_PUD::RealPUD(Interval::RealInterval(-inf, inf, false)));
         f.addPoint(10, Numeric_PUD::RealPUD(Interval::RealInterval(-inf, inf, false)));
         (void)f.Apply(f, 5);
       }},
      {std::bad_any_cast().what(),
       [] { Numeric_PUDW::RealPUDW(Numeric_PUDW::ArrayList{std::any(7)}, false); }},
  };
}

TEST(DiagnosticsTest, LinesGoToTheChosenStreamOnly) {
  std::ostringstream chosen;
  // Declared after `chosen` and so destroyed before it: the library never keeps a pointer to a
  // dead stream.
  const DiagnosticStreamFor redirect(&chosen);
  EXPECT_EQ(redirect.previous(), &std::cout);
  for (const Case& c : EveryReachableLine()) {
    SCOPED_TRACE(c.line);
    // Emptied each time, so that the comparison sees the output of one operation only.
    chosen.str("");
    EXPECT_EQ(Captured(c.write), "");
    EXPECT_EQ(chosen.str(), c.line + "\n");
  }
}

TEST(DiagnosticsTest, NullSilencesAndEachCallReturnsThePreviousStream) {
  std::ostringstream first;
  std::ostringstream second;
  const DiagnosticStreamFor restore(&first);
  EXPECT_EQ(Dubrix::SetDiagnosticStream(nullptr), &first);
  for (const Case& c : EveryReachableLine()) {
    EXPECT_EQ(Captured(c.write), "") << c.line;
  }
  // The null setting is itself handed back as the previous stream, not replaced by a default.
  EXPECT_EQ(Dubrix::SetDiagnosticStream(&second), nullptr);
  EXPECT_EQ(Dubrix::SetDiagnosticStream(&first), &second);
  // Still empty after the streams are set again, so silenced lines are dropped and not held back
  // for later.
  EXPECT_EQ(first.str(), "");
  EXPECT_EQ(second.str(), "");
}

TEST(DiagnosticsTest, ByDefaultLinesGoToStandardOutput) {
  for (const Case& c : EveryReachableLine()) {
    EXPECT_EQ(Captured(c.write), c.line + "\n");
  }
}

}  // namespace
