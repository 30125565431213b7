// Where the library's diagnostic lines go.
//
// A few operations write one line and return normally instead of throwing: the
// function readers for an element out of place, `addPoint` for a distribution it
// refuses, `Apply` for a NaN bound, and the list facade for an element of another
// class. By default each line goes to std::cout, ended with std::endl; a host
// program (a server, a GUI) sends them elsewhere, or nowhere, with
// `SetDiagnosticStream`:
//
//   std::ostringstream log;
//   std::ostream* previous = Dubrix::SetDiagnosticStream(&log);
//   ...                                      // lines now go to `log`
//   Dubrix::SetDiagnosticStream(previous);   // and back to where they went before
//
// The lines, word for word:
//
//   "Required <v1> tag is missing"            a function reader: a child where a v1 belongs
//   "Required <v2> tag is missing"            a function reader: a v1 without its v2
//   "PUD to be added in PLF is invalid."      yUncertainPLFunction::addPoint
//   "NAN in Apply method of yUncertainPLF."   yUncertainPLFunction::Apply
//   the what() of std::bad_any_cast           Numeric_PUDW's list conversion
//   "System.Xml.XmlException in fromXML method of Integer-Interval"
//   "System.Xml.XmlException in fromXML method of Real-PUD"
//   "System.Xml.XmlException in fromXML method of Integer-PUD"
//
// The last three belong to the readers' handling of XmlException during their walk
// over a document. They cannot be reached through this library: an XmlException is
// raised only by `LoadXml` (for malformed text) and by the factories of a document
// (for a bad name), and a reader does neither while it walks a document that exists.
// Malformed text reaches the caller as XmlException from `LoadXml`, before any
// reader runs.
//
// This is the library's one piece of global state. Where a header says an
// operation prints one of these lines on std::cout, it goes to the stream set here.
// `PriorityQueue::PrintVector`, whose purpose is to print the queue, is not a
// diagnostic: it writes to std::cout.
#pragma once

#include <iosfwd>

namespace Dubrix {

// SetDiagnosticStream: from now on the diagnostic lines go to `stream`; nullptr
// silences them. Returns the stream they went to before (initially &std::cout).
// Safe to call while other threads compute: each line is written whole, under one
// lock, so lines from several threads never interleave, and once this returns no
// line is being written to the previous stream any more, which the caller may then
// destroy. The stream must stay valid until it is replaced. An exception the stream
// throws while a line is written reaches the operation's caller.
std::ostream* SetDiagnosticStream(std::ostream* stream);

}  // namespace Dubrix
