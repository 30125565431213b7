// Uses an installed Dubrix the way the README's tour does: two distributions read
// from "pud" text, their sum, its mean and its XML, and checks the result.
#include <dubrix/dubrix.hpp>

#include <cstdint>
#include <iostream>
#include <string>

int main() {
  using Numeric_PUDW::RealPUDW;
  const RealPUDW x("<pud><piece prob=\"1\" low=\"0\" high=\"1\"/></pud>");  // uniform on [0, 1]
  const RealPUDW y("<pud><piece prob=\"1\" low=\"2\" high=\"4\"/></pud>");  // uniform on [2, 4]
  const RealPUDW sum = x + y;

  // The exact sum lies in [2, 5] with mean 3.5. The reduction to at most 15 pieces may
  // drop a little probability at the tails, so the checks allow for that loss.
  double total = 0.0;
  bool ordered = true;
  for (std::int32_t i = 0; i < sum.Size(); ++i) {
    total += sum.GetProb(i);
    ordered = ordered && sum.GetLowerBound(i) >= 2.0 && sum.GetUpperBound(i) <= 5.0 &&
              sum.GetLowerBound(i) <= sum.GetUpperBound(i) &&
              (i == 0 || sum.GetUpperBound(i - 1) <= sum.GetLowerBound(i));
  }
  const double mean = sum.Mean();
  // The core types answer to the system's names: an integer piece's interval is `ii`.
  const Numeric_PUD::IntegerPUD dice({{Interval::IntegerInterval(1, 6, false), 1.0}}, false);
  const bool named =
      dice.pieces[0].ii.getupperBound() == 6 && Numeric_PUD::IntegerPUD::Mean(dice) == 3.5;
  const std::string xml = sum.toXml().OuterXml();
  // The diagnostic stream can be set from outside the library (the shared library
  // exports it), and starts as std::cout.
  std::ostream* const previous = Dubrix::SetDiagnosticStream(nullptr);
  Dubrix::SetDiagnosticStream(previous);
  const bool ok = named && previous == &std::cout && sum.Size() >= 2 && sum.Size() <= 15 &&
                  ordered && total > 0.99 && total <= 1.0 && mean > 3.49 && mean < 3.51 &&
                  xml.rfind("<pud><piece ", 0) == 0;

  std::cout << "sum: " << sum.Size() << " pieces, probability " << total << ", mean " << mean
            << (ok ? " (ok)" : " (WRONG)") << std::endl;
  if (!ok) std::cout << xml << std::endl;
  return ok ? 0 : 1;
}
