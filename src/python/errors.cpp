#include "python/errors.hpp"

#include <exception>
#include <stdexcept>

#include "detail/checks.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace py = pybind11;

namespace Dubrix::python {

void RegisterErrors(py::module_& m) {
  // Created once and kept for the life of the interpreter, as the translator needs it.
  static py::handle xml_error =
      py::exception<Dubrix::Xml::XmlException>(m, "XmlError", PyExc_ValueError).release();
  py::setattr(xml_error, "__doc__",
              py::str("Malformed XML text, or a document without the element or attribute "
                      "that a reader needs. A subclass of ValueError; the message is the "
                      "parser's description and offset, or names what is missing."));
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const Dubrix::Xml::XmlException& e) {
      PyErr_SetString(xml_error.ptr(), e.what());
    } catch (const Dubrix::Xml::XmlMissingNode& e) {
      PyErr_SetString(xml_error.ptr(), e.what());
    } catch (const std::overflow_error& e) {
      PyErr_SetString(PyExc_OverflowError, e.what());
    } catch (const std::length_error& e) {
      // A combination refused before it took its memory (kCombinationMemoryLimit).
      PyErr_SetString(PyExc_MemoryError, e.what());
    } catch (const std::invalid_argument& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const std::domain_error& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const std::out_of_range& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
    // Everything else falls through to pybind11's own translation.
  });
}

void ThrowValueError(std::string_view operation, std::string_view detail) {
  throw py::value_error(Dubrix::detail::Message(operation, detail));
}

}  // namespace Dubrix::python
