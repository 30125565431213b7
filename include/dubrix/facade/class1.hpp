// Class1: an empty class, kept only for programs that already name it.
//
// It carries no state and no operations, and nothing in the library uses it or hands
// it out. It stays in the public namespace so that programs written against the
// first release, which name Dubrix::Class1, keep compiling and linking; new code has
// no reason to use it. Its only member is the default constructor.
#pragma once

namespace Dubrix {

class Class1 {
 public:
  Class1() = default;
};

}  // namespace Dubrix
