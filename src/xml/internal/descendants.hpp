// A walk over a pugixml tree in document order, without recursion, shared by the
// document's readers and writers and the well-formedness checks.
#pragma once

#include <pugixml.hpp>

#include <type_traits>

namespace Dubrix::Xml::internal {

// Visits `root`'s descendants (not `root` itself) in document order, without
// recursion, skipping the subtree `skip`. A visitor that returns bool ends the walk
// by returning true.
template <class Visit>
void ForEachDescendant(const pugi::xml_node& root, const pugi::xml_node& skip, Visit visit) {
  pugi::xml_node node = root.first_child();
  while (node) {
    if (node == skip) {
      // fall through to the sibling walk below without entering the subtree
    } else {
      if constexpr (std::is_same_v<decltype(visit(node)), bool>) {
        if (visit(node)) return;
      } else {
        visit(node);
      }
      if (node.first_child()) {
        node = node.first_child();
        continue;
      }
    }
    while (node != root && !node.next_sibling()) node = node.parent();
    if (node == root) return;
    node = node.next_sibling();
  }
}

}  // namespace Dubrix::Xml::internal
