// Which of the library's newer headers this build has. The bindings of a header that
// is not there are left out, so the module builds against the library as it stands.
#pragma once

#if __has_include("dubrix/distribution/queries.hpp")
#define DUBRIX_PYTHON_HAS_QUERIES 1
#include "dubrix/distribution/queries.hpp"
#else
#define DUBRIX_PYTHON_HAS_QUERIES 0
#endif

#if __has_include("dubrix/distribution/families.hpp")
#define DUBRIX_PYTHON_HAS_FAMILIES 1
#include "dubrix/distribution/families.hpp"
#else
#define DUBRIX_PYTHON_HAS_FAMILIES 0
#endif

#if __has_include("dubrix/distribution/precision.hpp")
#define DUBRIX_PYTHON_HAS_PRECISION 1
#include "dubrix/distribution/precision.hpp"
#else
#define DUBRIX_PYTHON_HAS_PRECISION 0
#endif
