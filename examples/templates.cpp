// Templates: a schedule risk estimate from two uncertain task durations.
//
// A project has two tasks, design (D) and build (B), whose durations in weeks are
// uncertain and given as "pud" documents. A "tpud" template states what the total
// duration T is in terms of them:
//   - with probability 0.8 everything goes to plan, and T lies between D + B and
//     D + B + 1 (a week of hand-over at most);
//   - with probability 0.2 the design has to be reworked: T lies between
//     1.5·D + B + 1 and 2·D + B + 3.
// Every term of a template counts as an independent input, and the two cases are
// evaluated independently of each other. The result, a distribution of at most 15
// pieces, gives the mean, the spread, the median and P90, and the chance of
// overrunning a deadline.
#include <dubrix/dubrix.hpp>

#include <iostream>
#include <string>
#include <vector>

int main() {
  using Numeric_PUD::RealPUD;

  // The inputs: design takes 2 to 4 weeks (70 %) or 4 to 8 weeks (30 %); build takes
  // 3 to 5 weeks or 5 to 6 weeks, equally likely.
  const std::vector<std::string> inputs = {
      "<pud><piece prob=\"0.7\" low=\"2\" high=\"4\"/>"
      "<piece prob=\"0.3\" low=\"4\" high=\"8\"/></pud>",
      "<pud><piece prob=\"0.5\" low=\"3\" high=\"5\"/>"
      "<piece prob=\"0.5\" low=\"5\" high=\"6\"/></pud>"};

  // Index 0 is the design, index 1 the build; "low" and "high" are the constant parts
  // of the two ends, "low_coef" and "high_coef" each input's factor at either end.
  const std::string tpud =
      "<tpud>"
      "<piece prob=\"0.8\" low=\"0\" high=\"1\">"
      "<term index=\"0\" low_coef=\"1\" high_coef=\"1\"/>"
      "<term index=\"1\" low_coef=\"1\" high_coef=\"1\"/>"
      "</piece>"
      "<piece prob=\"0.2\" low=\"1\" high=\"3\">"
      "<term index=\"0\" low_coef=\"1.5\" high_coef=\"2\"/>"
      "<term index=\"1\" low_coef=\"1\" high_coef=\"1\"/>"
      "</piece>"
      "</tpud>";

  const RealPUD total = RealPUD::fromTemplateString(tpud, inputs, 2);

  std::cout << "Total duration T (weeks), " << total.pieces.size() << " pieces:\n";
  for (const RealPUD::_PUD& p : total.pieces) {
    std::cout << "  [" << p.ri.getlowerBound() << ", " << p.ri.getupperBound()
              << "]  probability " << p.prob << "\n";
  }
  // The reduction to 15 pieces drops the least important pieces, whose probability
  // is lost rather than spread over the others; the queries answer for what was kept.
  std::cout << "probability kept by the reduction: " << Numeric_PUD::TotalProbability(total)
            << "\n";
  std::cout << "mean " << RealPUD::Mean(total) << " weeks, standard deviation "
            << RealPUD::Std_Dev(total) << " weeks\n";
  std::cout << "median " << Numeric_PUD::Quantile(total, 0.5) << " weeks, P90 "
            << Numeric_PUD::Quantile(total, 0.9) << " weeks\n";
  for (const double deadline : {10.0, 12.0, 14.0}) {
    std::cout << "P(T > " << deadline << " weeks) = " << Numeric_PUD::Exceedance(total, deadline)
              << "\n";
  }
  return 0;
}
