// Dubrix: computing with uncertain quantities.
//
// The umbrella header: brings in every public class of the library.
//   - xml:          the document model and the number text rules every form uses
//   - interval:     real and integer intervals
//   - distribution: piecewise-uniform distributions and their reduction
//   - plfunction:   piecewise-linear functions, exact and uncertain
//   - facade:       owning handles over the core values
//   - diagnostics:  where the few diagnostic lines go
#pragma once

#include "dubrix/diagnostics.hpp"

#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"
#include "dubrix/xml/xml_document.hpp"

#include "dubrix/interval/integer_interval.hpp"
#include "dubrix/interval/real_interval.hpp"

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/dependence.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/distribution/integer_pud.hpp"
#include "dubrix/distribution/merge_queue.hpp"
#include "dubrix/distribution/pbox.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/queries.hpp"
#include "dubrix/distribution/real_pud.hpp"

#include "dubrix/plfunction/certain_pl_function.hpp"
#include "dubrix/plfunction/tuple.hpp"
#include "dubrix/plfunction/uncertain_pl_function.hpp"
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"

#include "dubrix/facade/certain_pl_function_w.hpp"
#include "dubrix/facade/class1.hpp"
#include "dubrix/facade/integer_pud_w.hpp"
#include "dubrix/facade/real_interval_w.hpp"
#include "dubrix/facade/real_pud_w.hpp"
#include "dubrix/facade/uncertain_pl_function_w.hpp"
#include "dubrix/facade/y_uncertain_pl_function_w.hpp"
