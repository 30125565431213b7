// The one-line diagnostics that some readers and operations write, and the one
// place that writes them, to the stream Dubrix::SetDiagnosticStream chose. The
// texts are part of the library's interface and stay exactly as they are.
#pragma once

#include <string_view>

#include "dubrix/diagnostics.hpp"

namespace Dubrix::detail {

inline constexpr std::string_view kIntervalReadFailure =
    "System.Xml.XmlException in fromXML method of Integer-Interval";
inline constexpr std::string_view kRealPudReadFailure =
    "System.Xml.XmlException in fromXML method of Real-PUD";
inline constexpr std::string_view kIntegerPudReadFailure =
    "System.Xml.XmlException in fromXML method of Integer-PUD";
inline constexpr std::string_view kInvalidPlfPoint = "PUD to be added in PLF is invalid.";
inline constexpr std::string_view kApplyNan = "NAN in Apply method of yUncertainPLF.";
inline constexpr std::string_view kMissingV1 = "Required <v1> tag is missing";
inline constexpr std::string_view kMissingV2 = "Required <v2> tag is missing";

// WriteDiagnostic: the line, then std::endl, on the diagnostic stream, whole; nothing
// when the stream is nullptr.
void WriteDiagnostic(std::string_view line);

}  // namespace Dubrix::detail
