// Functions: the range and the mean of a y-uncertain piecewise-linear function.
//
// The yield of a field (tonnes per hectare) depends on the fertiliser dose x (kg per
// hectare). At four measured doses the yield is uncertain and given as a
// distribution; in between, the function is piecewise linear. The example reads the
// function from its "plf" document, asks for the possible range of the yield at a dose
// and over a range of doses, and builds the function of the mean yields. A mixture of
// two such functions (a wet and a dry year) gives the expected yield over both.
#include <dubrix/dubrix.hpp>

#include <iostream>
#include <string>

namespace {

std::string Show(const Interval::RealInterval& r) {
  return "[" + Dubrix::Xml::FormatDouble(r.getlowerBound()) + ", " +
         Dubrix::Xml::FormatDouble(r.getupperBound()) + "]";
}

PLFunction::yUncertainPLFunction Read(const std::string& text) {
  Dubrix::Xml::XmlDocument doc;
  doc.LoadXml(text);
  PLFunction::yUncertainPLFunction f;
  f.fromXml(doc);
  return f;
}

}  // namespace

int main() {
  using Interval::RealInterval;

  // Each "v1" is a dose, each "v2" the yield there: a "pud" element, or a plain
  // number for a yield known exactly (at 150 kg the crop is damaged: 4 t).
  const PLFunction::yUncertainPLFunction wet = Read(
      "<plf>"
      "<v1>0</v1><v2><pud><piece prob=\"1\" low=\"2\" high=\"3\"/></pud></v2>"
      "<v1>50</v1><v2><pud><piece prob=\"0.5\" low=\"3\" high=\"4\"/>"
      "<piece prob=\"0.5\" low=\"4\" high=\"5\"/></pud></v2>"
      "<v1>100</v1><v2><pud><piece prob=\"0.8\" low=\"4.5\" high=\"6\"/>"
      "<piece prob=\"0.2\" low=\"6\" high=\"6.5\"/></pud></v2>"
      "<v1>150</v1><v2>4</v2>"
      "</plf>");

  // The range at one dose: the lowest and the highest possible yields of the two
  // neighbouring doses, each interpolated linearly.
  std::cout << "possible yield at   0 kg: " << Show(wet.Apply(wet, 0.0)) << "\n";
  std::cout << "possible yield at  25 kg: " << Show(wet.Apply(wet, 25.0)) << "\n";
  std::cout << "possible yield at 125 kg: " << Show(wet.Apply(wet, 125.0)) << "\n";
  // Beyond the last dose the function stays at its last value.
  std::cout << "possible yield at 200 kg: " << Show(wet.Apply(wet, 200.0)) << "\n";
  // The range over an interval of doses is the union over both ends and every
  // measured dose in between.
  std::cout << "possible yield for 40 to 120 kg: "
            << Show(wet.Apply(wet, RealInterval(40.0, 120.0, false))) << "\n";
  const Tuple hull = wet.getMin_Max(wet, 100.0);
  std::cout << "hull of the distribution at 100 kg: (" << hull.first << ", " << hull.second
            << ")\n\n";

  // The mean function: one exact point per measured dose.
  const PLFunction::CertainPLFunction mean = wet.MeanPLF();
  std::cout << "mean yield, wet year: " << mean.toXml().OuterXml() << "\n";
  std::cout << "mean yield at 75 kg, wet year: " << mean.getYatX(75.0) << "\n\n";

  // A dry year lowers every yield; its function is built point by point.
  PLFunction::yUncertainPLFunction dry;
  dry.addPoint(0.0, Numeric_PUD::RealPUD(RealInterval(1.0, 2.0, false)));
  dry.addPoint(100.0, Numeric_PUD::RealPUD(RealInterval(2.5, 4.0, false)));
  // A distribution whose probabilities do not add up to exactly 1 is refused with a
  // line on standard output, and the function is left as it was.
  std::cout << "dry year at 150 kg: ";
  dry.addPoint(150.0, Numeric_PUD::RealPUD({{RealInterval(2.0, 3.0, false), 0.9}}, false));

  // Wet years come three times in five: the expected yield over both.
  PLFunction::UncertainPLFunction season;
  season.AddPLF(wet, 0.6);
  season.AddPLF(dry, 0.4);
  const PLFunction::CertainPLFunction expected = season.MeanPLF();
  std::cout << "expected yield over wet and dry years:\n";
  for (double x : {0.0, 50.0, 100.0, 150.0}) {
    std::cout << "  " << x << " kg: " << expected.getYatX(x) << " t\n";
  }
  return 0;
}
