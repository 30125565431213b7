// How the library's C++ exceptions reach Python.
//
//   std::invalid_argument, std::domain_error, std::out_of_range  ValueError
//   std::overflow_error                                          OverflowError
//   std::length_error (a combination beyond the memory limit)    MemoryError
//   Dubrix::Xml::XmlException, Dubrix::Xml::XmlMissingNode       dubrix.XmlError
//   anything else derived from std::exception                    RuntimeError
//
// dubrix.XmlError derives from ValueError. The C++ message ("Dubrix: <operation>:
// <detail>", or the parser's description and offset) is kept as the Python message.
// An out_of_range that concerns an index the caller passed is raised as IndexError by
// the binding that takes the index (RethrowAsIndexError).
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace Dubrix::python {

// RegisterErrors creates dubrix.XmlError in `m` and installs the translation above.
void RegisterErrors(pybind11::module_& m);

// CallWithIndex runs `f` and raises IndexError, with the C++ message, when it throws
// std::out_of_range.
template <class F>
decltype(auto) CallWithIndex(F&& f) {
  try {
    return f();
  } catch (const std::out_of_range& e) {
    throw pybind11::index_error(e.what());
  }
}

// ThrowValueError raises ValueError with "Dubrix: <operation>: <detail>", the
// library's form for a Python argument the binding itself rejects.
[[noreturn]] void ThrowValueError(std::string_view operation, std::string_view detail);

}  // namespace Dubrix::python
