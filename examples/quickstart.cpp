// Quickstart: intervals, distributions and a template, through the facades.
//
// Build and run it with `./run.sh example`.
#include <dubrix/dubrix.hpp>

#include <iostream>
#include <string>

int main() {
  using IntervalW::RealIntervalW;
  using Numeric_PUDW::RealPUDW;

  // Intervals: arithmetic and the "interval" XML form.
  const RealIntervalW a(1.0, 2.0, false);
  const RealIntervalW b(3.0, 4.0, false);
  std::cout << "[1, 2] + [3, 4]  = " << RealIntervalW::op_Addition(a, b).toXml().OuterXml() << "\n";
  std::cout << "[1, 2] * [3, 4]  = " << RealIntervalW::op_Multiply(a, b).toXml().OuterXml() << "\n";
  std::cout << "[1, 2] u [3, 4]  = " << RealIntervalW::interval_union(a, b).toXml().OuterXml()
            << "\n\n";

  // Two distributions read from "pud" text: X uniform on [0, 1], Y half on [1, 2] and
  // half on [2, 4].
  const RealPUDW x("<pud><piece prob=\"1\" low=\"0\" high=\"1\"/></pud>");
  const RealPUDW y(
      "<pud><piece prob=\"0.5\" low=\"1\" high=\"2\"/>"
      "<piece prob=\"0.5\" low=\"2\" high=\"4\"/></pud>");

  const RealPUDW sum = RealPUDW::op_Addition(x, y);
  const RealPUDW product = RealPUDW::op_Multiply(x, y);
  std::cout << "X + Y: " << sum.Size() << " pieces, mean " << sum.Mean() << ", std dev "
            << sum.Std_Dev() << "\n";
  std::cout << "X * Y: " << product.Size() << " pieces, mean " << product.Mean() << ", std dev "
            << product.Std_Dev() << "\n";
  std::cout << "X + Y as XML:\n" << sum.toXml().OuterXml() << "\n\n";

  // A template: with probability 1 the quantity lies between X - 1 and X + 1.
  const std::string tpud =
      "<tpud><piece prob=\"1\" low=\"-1\" high=\"1\">"
      "<term index=\"0\" low_coef=\"1\" high_coef=\"1\"/></piece></tpud>";
  const RealPUDW between = RealPUDW::fromTemplateString(
      tpud, {"<pud><piece prob=\"1\" low=\"0\" high=\"1\"/></pud>"}, 1);
  std::cout << "between X - 1 and X + 1: mean " << between.Mean() << ", std dev "
            << between.Std_Dev() << "\n"
            << between.toXml().OuterXml() << "\n\n";

  // A y-uncertain function: at x = 0 the value lies in [1, 2]; at x = 10 it is half
  // in [3, 4] and half in [5, 6].
  using Interval::RealInterval;
  using Numeric_PUD::RealPUD;
  PLFunction::yUncertainPLFunction f;
  f.addPoint(0.0, RealPUD(RealInterval(1.0, 2.0, false)));
  f.addPoint(
      10.0,
      RealPUD({{RealInterval(3.0, 4.0, false), 0.5}, {RealInterval(5.0, 6.0, false), 0.5}}, false));
  std::cout << "range at x = 5:       " << f.Apply(f, 5.0).toXml().OuterXml() << "\n";
  std::cout << "range over [2, 8]:    "
            << f.Apply(f, RealInterval(2.0, 8.0, false)).toXml().OuterXml() << "\n";
  std::cout << "mean function:        " << f.MeanPLF().toXml().OuterXml() << "\n";
  return 0;
}
