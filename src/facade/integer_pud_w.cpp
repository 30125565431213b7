/*
 * Owns an IntegerPUD through m_ref, fills it from XML or from text parsed to XML, and forwards
 * each later operation to it through RequireCore under that operation's name.
 */
#include "dubrix/facade/integer_pud_w.hpp"

#include "detail/checks.hpp"
#include "facade/internal/parse_text.hpp"

namespace Numeric_PUDW {

IntegerPUDW::IntegerPUDW(const std::string& s)
    : IntegerPUDW(Dubrix::facade::internal::ParseText(s)) {}

// If fromXml throws, the member's destructor frees the distribution it owned.
IntegerPUDW::IntegerPUDW(const Dubrix::Xml::XmlDocument& xd)
    : m_ref(std::make_unique<Numeric_PUD::IntegerPUD>()) {
  m_ref->fromXml(xd);
}

// Frees the distribution at once; a second call finds m_ref empty and does nothing.
void IntegerPUDW::Dispose() noexcept { m_ref.reset(); }

Dubrix::Xml::XmlDocument IntegerPUDW::toXml() const {
  return Dubrix::detail::RequireCore(m_ref, "IntegerPUDW::toXml").toXml();
}

void IntegerPUDW::Normalize() {
  Dubrix::detail::RequireCore(m_ref, "IntegerPUDW::Normalize").Normalize();
}

double IntegerPUDW::Mean() const {
  // Mean is a static function of IntegerPUD, so the distribution is passed as its argument.
  return Numeric_PUD::IntegerPUD::Mean(Dubrix::detail::RequireCore(m_ref, "IntegerPUDW::Mean"));
}

double IntegerPUDW::Std_Dev() const {
  return Numeric_PUD::IntegerPUD::Std_Dev(
      Dubrix::detail::RequireCore(m_ref, "IntegerPUDW::Std_Dev"));
}

}  // namespace Numeric_PUDW
