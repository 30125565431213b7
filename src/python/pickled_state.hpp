// Reading a pickled state back. A state is whatever the caller hands to __setstate__,
// so a crafted one must be refused as bad input (ValueError naming the class and the
// field), never reach pybind11's own conversion error (a RuntimeError).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "python/errors.hpp"

namespace Dubrix::python {

// PickledState: the fields of one class's state, each converted with its index named
// in the error.
class PickledState {
 public:
  // `owner` is the class's name; a state that is not a tuple of `fields` values raises
  // ValueError.
  PickledState(std::string_view owner, const pybind11::tuple& state, std::size_t fields)
      : PickledState(owner, state, fields, fields) {}

  // A state whose later fields may be missing (written by an earlier version): from
  // `fewest` to `most` fields.
  PickledState(std::string_view owner, const pybind11::tuple& state, std::size_t fewest,
               std::size_t most)
      : owner_(owner), state_(state) {
    if (state.size() < fewest || state.size() > most) {
      Refuse("it has " + std::to_string(state.size()) + " fields, not " +
             (fewest == most ? std::to_string(most)
                             : std::to_string(fewest) + " to " + std::to_string(most)));
    }
  }

  std::size_t size() const { return state_.size(); }

  // Field: field `index` as a T; ValueError naming the field when it does not convert.
  template <class T>
  T Field(std::size_t index) const {
    return Convert<T>(state_[index], index);
  }

  // Convert: `value`, a part of field `index`, as a T.
  template <class T>
  T Convert(pybind11::handle value, std::size_t index) const {
    try {
      return value.cast<T>();
    } catch (const pybind11::cast_error&) {
      RefuseField(value, index);
    } catch (const pybind11::error_already_set& e) {
      // NumPy's own conversion of an array field (a string among the numbers).
      if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_TypeError)) throw;
      RefuseField(value, index);
    }
  }

  // Flags: field `index` as a one-dimensional array of `count` booleans (a scalar is
  // not an array of one).
  pybind11::array_t<bool> Flags(std::size_t index, std::size_t count) const {
    const auto flags =
        Field<pybind11::array_t<bool, pybind11::array::c_style | pybind11::array::forcecast>>(
            index);
    if (flags.ndim() != 1 || static_cast<std::size_t>(flags.size()) != count) {
      Refuse("field " + std::to_string(index) + " is not one flag per piece (" +
             std::to_string(count) + ")");
    }
    return flags;
  }

  [[noreturn]] void Refuse(const std::string& why) const {
    ThrowValueError(owner_ + ".__setstate__", "the state is not a pickled " + owner_ + ": " + why);
  }

 private:
  [[noreturn]] void RefuseField(pybind11::handle value, std::size_t index) const {
    Refuse("field " + std::to_string(index) + " (of type " +
           std::string(pybind11::str(pybind11::type::of(value).attr("__name__"))) +
           ") does not convert");
  }

  std::string owner_;
  const pybind11::tuple& state_;
};

}  // namespace Dubrix::python
