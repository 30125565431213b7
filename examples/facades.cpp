// Facades: the owning handles through which programs use the library.
//
// Each facade owns exactly one core value from its construction until its release.
// The example builds facades from text and from pieces, combines them, releases the
// operands with Dispose() and shows that the results live on, that a released facade
// refuses to be used, and that moving a facade hands its value over.
#include <dubrix/dubrix.hpp>

#include <any>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

int main() {
  using IntervalW::RealIntervalW;
  using Numeric_PUDW::ArrayList;
  using Numeric_PUDW::IntegerPUDW;
  using Numeric_PUDW::RealPUDW;

  // From text: a distribution read from its "pud" document.
  RealPUDW rain(
      "<pud><piece prob=\"0.6\" low=\"0\" high=\"10\"/>"
      "<piece prob=\"0.4\" low=\"10\" high=\"40\"/></pud>");
  // From pieces handed in through the untyped list: each element holds a shared
  // pointer to a piece, whose interval is a facade of its own.
  auto piece = [](double lo, double hi, double prob) {
    auto p = std::make_shared<RealPUDW::_PUD>();
    p->ri = std::make_shared<RealIntervalW>(lo, hi, false);
    p->prob = prob;
    return std::any(p);
  };
  RealPUDW melt(ArrayList{piece(5, 15, 0.5), piece(15, 20, 0.5)}, false);
  std::cout << std::boolalpha;
  std::cout << "rain: mean " << rain.Mean() << ", valid " << rain.isValidPUD() << "\n";
  std::cout << "melt: mean " << melt.Mean() << ", valid " << melt.isValidPUD() << "\n";

  // Operations leave their operands unchanged and return new facades.
  RealPUDW inflow = RealPUDW::op_Addition(rain, melt);  // or rain + melt
  RealPUDW scaled = inflow * 0.5;
  std::cout << "inflow = rain + melt: " << inflow.Size() << " pieces, mean " << inflow.Mean()
            << ", std dev " << inflow.Std_Dev() << "\n";
  std::cout << "half the inflow: mean " << scaled.Mean() << "\n";

  // Dispose releases the core value now; a second call does nothing. The results
  // own values of their own and outlive their operands.
  rain.Dispose();
  melt.Dispose();
  melt.Dispose();
  std::cout << "after releasing rain and melt, inflow still has mean " << inflow.Mean() << "\n";
  try {
    std::cout << rain.Mean() << "\n";
  } catch (const std::logic_error& e) {
    std::cout << "using rain now: " << e.what() << "\n";
  }

  // Facades cannot be copied; moving one hands its value over and leaves the source
  // released, as Dispose() would.
  RealPUDW kept = std::move(inflow);
  std::cout << "moved: kept has " << kept.Size() << " pieces; inflow is released: ";
  try {
    inflow.Size();
  } catch (const std::logic_error& e) {
    std::cout << e.what() << "\n";
  }

  // Intervals and integer distributions follow the same pattern.
  const RealIntervalW a(1.0, 2.0, false);
  const RealIntervalW b(0.5, 1.0, false);
  std::cout << "[1, 2] - [0.5, 1] = " << (a - b).toXml().OuterXml()
            << "  (bound minus like bound)\n";
  std::cout << "[1, 2] * -2 = " << (a * -2.0).toXml().OuterXml() << "\n";
  IntegerPUDW dice(
      "<pud><piece prob=\"0.5\" low=\"1\" high=\"4\"/>"
      "<piece prob=\"0.5\" low=\"3\" high=\"6\"/></pud>");
  dice.Normalize();
  std::cout << "normalised integer distribution: " << dice.toXml().OuterXml() << "\n";

  // A function facade from text, and a mixture of y-uncertain functions. What is
  // handed to addPoint and AddPLF is copied at that moment.
  PLFunctionW::CertainPLFunctionW line("<plf><v1>0</v1><v2>1</v2><v1>10</v1><v2>3</v2></plf>");
  std::cout << "twice the line: " << (line * 2.0).toXml().OuterXml() << "\n";
  PLFunctionW::yUncertainPLFunctionW level;
  RealPUDW low_level(1.0);
  level.addPoint(0.0, low_level);
  low_level.Dispose();
  level.addPoint(10.0, RealPUDW("<pud><piece prob=\"1\" low=\"2\" high=\"4\"/></pud>"));
  // addPoint takes valid distributions only. The inflow lost a little probability
  // when its sum was reduced to 15 pieces, so it is refused with a line.
  std::cout << "inflow valid: " << kept.isValidPUD() << "; adding it at x = 5: ";
  level.addPoint(5.0, kept);
  PLFunctionW::UncertainPLFunctionW mixture;
  mixture.AddPLF(level, 1.0);
  level.Dispose();
  std::cout << "mean function of the mixture: " << mixture.MeanPLF().toXml().OuterXml() << "\n";
  return 0;
}
