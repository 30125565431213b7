// Quickstart: intervals and their XML form.
#include <dubrix/dubrix.hpp>

#include <iostream>

int main() {
  using Interval::RealInterval;

  const RealInterval a(1.0, 2.0, false);
  const RealInterval b(3.0, 4.0, false);

  const RealInterval sum = a + b;
  const RealInterval product = RealInterval(-1.0, 2.0, false) * b;
  const RealInterval hull = RealInterval::interval_union(a, b);

  std::cout << "[1, 2] + [3, 4]  = " << sum.toXml().OuterXml() << "\n";
  std::cout << "[-1, 2] * [3, 4] = " << product.toXml().OuterXml() << "\n";
  std::cout << "[1, 2] u [3, 4]  = " << hull.toXml().OuterXml() << "\n";
  std::cout << "[1, 2] * -1      = " << (a * -1.0).toXml().OuterXml() << "\n";

  RealInterval read;
  read.fromXml(RealInterval(0.1, 1234567.0, false).toXml());
  std::cout << "read back: [" << read.getlowerBound() << ", " << read.getupperBound() << "]\n";
  return 0;
}
