// A y-uncertain function as the package holds it: the library's function and a copy
// of every stored point beside it.
//
// The library's y-uncertain function keeps its distributions to itself, so the
// binding keeps a copy of every stored point beside it, updated by the same rules
// (a valid distribution only, an equal x replaced): that copy is what the points,
// equality and pickling read, at full precision. The mixture's binding stores these
// too, so that its entries keep their points.
#pragma once

#include <map>

#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"

namespace Dubrix::python {

// YFunction: a y-uncertain function and the points it stores.
struct YFunction {
  PLFunction::yUncertainPLFunction function;
  std::map<double, Numeric_PUD::RealPUD> points;

  // Stores pud at x as the library does; false when the library refuses it (a
  // distribution that is not valid; it prints its line).
  bool Add(double x, const Numeric_PUD::RealPUD& pud) {
    function.addPoint(x, pud);  // a NaN x throws here
    if (!pud.isValidPUD()) return false;
    points.insert_or_assign(x, pud);
    return true;
  }
};

// Same: the same points with the same distributions, bit for bit.
bool Same(const YFunction& a, const YFunction& b);

}  // namespace Dubrix::python
