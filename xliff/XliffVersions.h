// What each XLIFF 1.x version means to the reader: which roots it takes,
// and the rules a 1.2 file's units are read by. Inside xliff/ only.
#pragma once

#include <expat.h>

#include <string_view>

#include "reader/TranslatedReader.h"
#include "xliff/ExpatSupport.h"

namespace morbanek::xliff_detail {

// Ok for the root element of an XLIFF 1.0, 1.1 or 1.2 file (in no namespace
// or in 1.1's or 1.2's, with a version of 1.0, 1.1, 1.2 or none); otherwise
// the refusal: kNotXliff for another element or namespace,
// kUnsupportedVersion for another XLIFF version.
[[nodiscard]] XliffResult RootProblem(const ExpandedName& name, const XML_Char** attributes);

// True for XLIFF 1.2's namespace, which 1.2 requires and every tool that
// writes 1.2 writes: its units are read by 1.2's rules. A file in no
// namespace is read by 1.1's, whatever its version says.
[[nodiscard]] bool IsXliff12(std::string_view space);

// A complete unit of a 1.2 file, read as 1.1's are, given 1.2's rules: its
// state by the 1.2 table (Xliff12StateRule), its ids by the 1.2 numbering
// (Xliff12InlineIdRule), and a target that is a copy of the source marked
// state="needs-translation" (what the output writes for tools that show only
// units with a target) taken as no target: an empty one. Throws only
// std::bad_alloc.
void ApplyXliff12Rules(TranslatedUnit& unit);

}  // namespace morbanek::xliff_detail
