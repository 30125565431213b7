// Class1: an empty public class of the library's namespace; nothing in the library uses it.
#pragma once

namespace Dubrix {

// Class1 has a default constructor and nothing else.
class Class1 {
 public:
  Class1() = default;
};

}  // namespace Dubrix
