// The guard the XML readers' expat callbacks run in (what they refuse
// in a document type is RefuseDeclarations, ExpatSupport.h, which both XML
// readers share).
#pragma once

#include <expat.h>

#include <string>

#include "xliff/ExpatSupport.h"

namespace morbanek::xliff_detail {

// Runs `body(run)` for an expat callback whose user data is the `Run` (an
// ExpatRun) `data`: nothing once the run has stopped, and an exception ends
// the run (Abort) rather than cross expat's C frames.
template <class Run, class Body>
void Guarded(void* data, Body&& body) {
    auto* run = static_cast<Run*>(data);
    if (run->Stopped()) return;
    try {
        body(*run);
    } catch (...) {
        run->Abort();
    }
}
}  // namespace morbanek::xliff_detail
