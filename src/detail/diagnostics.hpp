// The one-line diagnostics that some readers and operations write to standard
// output, and the one place that writes them. The texts are part of the library's
// interface and stay exactly as they are.
#pragma once

#include <iostream>
#include <string_view>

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

// WriteDiagnostic: the line, then std::endl.
inline void WriteDiagnostic(std::string_view line) { std::cout << line << std::endl; }

}  // namespace Dubrix::detail
