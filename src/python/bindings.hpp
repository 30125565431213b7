// The parts of the extension module dubrix._dubrix, one per subsystem, and the few
// helpers they share.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string_view>

#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Dubrix::python {

void BindIntervals(pybind11::module_& m);
void BindRealPud(pybind11::module_& m);
void BindQueries(pybind11::module_& m);
void BindFamilies(pybind11::module_& m);
void BindPrecision(pybind11::module_& m);
void BindIntegerPud(pybind11::module_& m);
void BindCertainPlFunction(pybind11::module_& m);
void BindYUncertainPlFunction(pybind11::module_& m);
void BindUncertainPlFunction(pybind11::module_& m);
void BindMoments(pybind11::module_& m);
void BindTiming(pybind11::module_& m);
void BindDependence(pybind11::module_& m);

// CheckedInt32: `value` as a 32-bit integer; OverflowError naming the operation and
// the argument when it does not fit.
std::int32_t CheckedInt32(std::string_view operation, std::string_view name, std::int64_t value);

// MakePrecision: the precision the keywords pieces, segment_probability, conserve,
// exact and target describe; the library checks the combination when it is used.
Numeric_PUD::Precision MakePrecision(std::string_view operation, std::int64_t pieces,
                                     double segment_probability, bool conserve, bool exact,
                                     double target);

// AsRealPud: a RealPUD argument as it is, a number as the distribution of that number
// (which every combining operation treats as a single point); anything else raises
// TypeError naming the operation.
Numeric_PUD::RealPUD AsRealPud(pybind11::handle value, std::string_view operation);

// SameRealPud: the same pieces, bit for bit, and the same unknown flags.
bool SameRealPud(const Numeric_PUD::RealPUD& a, const Numeric_PUD::RealPUD& b);

}  // namespace Dubrix::python
