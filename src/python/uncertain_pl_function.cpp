// dubrix.UncertainPLFunction: a probability-weighted mixture of y-uncertain
// functions, its entries, mean function and pickling.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "dubrix/plfunction/uncertain_pl_function.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"
#include "python/errors.hpp"
#include "python/pickled_state.hpp"
#include "python/values.hpp"
#include "python/y_function.hpp"

namespace py = pybind11;

namespace Dubrix::python {
namespace {

// A mixture and its entries, each entry's function with its points.
struct Mixture {
  // The library's mixture, which answers prob_at and mean_function. Its entries must stay in step
  // with the vector below: same count, same order.
  PLFunction::UncertainPLFunction mixture;
  // The binding's own (probability, function) pairs, which serve length, function_at, equality,
  // repr and pickling. YFunction keeps its points readable, which is what comparing and pickling
  // an entry need.
  std::vector<std::pair<double, YFunction>> entries;
};

}  // namespace

// Both parts of a Mixture are filled together, by add and by the unpickling function. Code that
// adds another way to change a mixture has to update both, or an index would mean different
// entries in the two.
void BindUncertainPlFunction(py::module_& m) {
  py::class_<Mixture>(m, "UncertainPLFunction", R"doc(
A probability-weighted mixture of y-uncertain functions.

Entries keep their order; nothing is checked or normalised. mean_function() is the
probability-weighted sum of the entries' mean functions.

>>> g, h = dubrix.YUncertainPLFunction(), dubrix.YUncertainPLFunction()
>>> g.add_point(0, dubrix.RealPUD(1.0)); g.add_point(10, dubrix.RealPUD(3.0))
>>> h.add_point(0, dubrix.RealPUD(5.0)); h.add_point(10, dubrix.RealPUD(7.0))
>>> mix = dubrix.UncertainPLFunction()
>>> mix.add(g, 0.25); mix.add(h, 0.75)
>>> mix.mean_function()([0, 10])
array([4., 6.])
)doc")
      .def(py::init<>(), "A mixture without entries.")
      .def(
          "add",
          [](Mixture& mix, const YFunction& g, double prob) {
            // The library goes first: if it throws, the vector has not been touched and the two
            // parts still agree.
            mix.mixture.AddPLF(g.function, prob);
            mix.entries.emplace_back(prob, g);
          },
          py::arg("function"), py::arg("prob"),
          "Appends (prob, a copy of the function); later changes to it do not reach the "
          "mixture.")
      .def(
          "__len__", [](const Mixture& mix) { return mix.entries.size(); },
          "The number of entries.")
      .def(
          "prob_at",
          [](const Mixture& mix, std::int64_t index) {
            // The narrowing to 32 bits happens inside the callable, so an index too large for the
            // library fails by the same path as one that is merely out of range.
            return CallWithIndex([&] {
              return mix.mixture.GetProbAt(
                  CheckedInt32("UncertainPLFunction.prob_at", "index", index));
            });
          },
          py::arg("index"),
          "The probability of the entry at index. IndexError outside 0 ... len - 1.")
      .def(
          "function_at",
          [](const Mixture& mix, std::int64_t index) {
            // The library checks the index; the entry's copy is the one with its points.
            CallWithIndex([&] {
              // Called only for its index check; the probability it returns is dropped. The
              // subscript below does no checking of its own, so this has to come first.
              return mix.mixture.GetProbAt(
                  CheckedInt32("UncertainPLFunction.function_at", "index", index));
            });
            // The cast relies on the check above: a negative index such as -1 would otherwise turn
            // into a huge position.
            return mix.entries[static_cast<std::size_t>(index)].second;
          },
          py::arg("index"),
          "A copy of the function of the entry at index. IndexError outside 0 ... len - 1.")
      .def(
          "mean_function", [](const Mixture& mix) { return mix.mixture.MeanPLF(); },
          "sum(prob_i * mean function_i) over the entries in order; no entries give a function "
          "without points. ValueError, with two or more entries, for an entry without points.")
      .def(
          "__eq__",
          [](const Mixture& a, const Mixture& b) {
            // Equal counts are needed before the loop, which reads b at a's positions.
            if (a.entries.size() != b.entries.size()) return false;
            for (std::size_t i = 0; i < a.entries.size(); ++i) {
              // The entries hold everything that was added, so comparing them is enough and the
              // library's mixture is not consulted. The same entries in another order are unequal,
              // even though they describe the same mixture.
              if (!SameBits(a.entries[i].first, b.entries[i].first) ||
                  !Same(a.entries[i].second, b.entries[i].second)) {
                return false;
              }
            }
            return true;
          },
          py::is_operator(),
          "The same entries in the same order, every number bit for bit. A mixture is "
          "mutable (add), so it is not hashable.")
      .def("__repr__",
           [](const Mixture& mix) {
             return "UncertainPLFunction(" + std::to_string(mix.entries.size()) +
                    (mix.entries.size() == 1 ? " entry)" : " entries)");
           })
      .def(py::pickle(
          [](const Mixture& mix) {
            py::list entries;
            // Each function goes in as a Python YUncertainPLFunction, which pickles through its
            // own state. The library's mixture isn't written, since it can be rebuilt from the
            // entries.
            for (const auto& [prob, g] : mix.entries) entries.append(py::make_tuple(prob, g));
            return py::make_tuple(entries);
          },
          [](const py::tuple& state) {
            const PickledState fields("UncertainPLFunction", state, 1);
            Mixture mix;
            for (py::handle entry : fields.Field<py::list>(0)) {
              const auto e = fields.Convert<py::tuple>(entry, 0);
              // The length is tested before e[1] and e[0] are read, so a malformed entry is
              // reported as such.
              if (e.size() != 2)
                fields.Refuse("field 0 holds an entry that is not (prob, function)");
              const auto g = fields.Convert<YFunction>(e[1], 0);
              const double prob = fields.Convert<double>(e[0], 0);
              // Repeats what add does, in the stored order, so both parts of the restored mixture
              // line up again. The mixture is local, so a failure part way leaves no half-filled
              // object behind.
              mix.mixture.AddPLF(g.function, prob);
              mix.entries.emplace_back(prob, g);
            }
            return mix;
          }));
}

}  // namespace Dubrix::python
