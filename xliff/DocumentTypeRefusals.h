// What the reader of translated files refuses in a document type, and the
// guard its expat callbacks run in. Inside xliff/ only.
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

// Makes the parse of `run` (an ExpatRun, the parser's user data) stop at an
// entity declaration, at an attribute default, and at a reference to an
// entity it does not know, each with its failure; the external DTD is
// never read.
template <class Run>
void RefuseDocumentTypeDeclarations(Run& run) {
    using Code = XliffResult::Code;
    XML_Parser parser = run.parser();
    XML_SetEntityDeclHandler(parser, [](void* data, const XML_Char* name, int parameter, const XML_Char*, int,
                                        const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        Guarded<Run>(data, [&](Run& self) {
            // Refused before anything is expanded, so no declaration can make
            // the reader build a large text from a small file.
            self.Stop(self.FailureHere(Code::kDeclaresEntities,
                                       u"the document declares an entity (" + Utf16(parameter != 0 ? "%" : "") +
                                           Utf16(name) + u"); documents that declare entities are not read"));
        });
    });
    XML_SetAttlistDeclHandler(parser, [](void* data, const XML_Char* element, const XML_Char* attribute,
                                         const XML_Char*, const XML_Char* value, int) {
        // A default would stand in every element that leaves the attribute
        // out, unseen by a tool that reads no DTD: a state or a namespace
        // the file does not show. Refused before the first element.
        if (value == nullptr) return;
        Guarded<Run>(data, [&](Run& self) {
            self.Stop(self.FailureHere(Code::kDeclaresDefaults,
                                       AttributeDefaultMessage(Utf16(element), Utf16(attribute))));
        });
    });
    XML_SetSkippedEntityHandler(parser, [](void* data, const XML_Char* name, int parameter) {
        // A reference the parser would pass over because an external DTD it
        // does not load might declare it.
        Guarded<Run>(data, [&](Run& self) {
            self.Stop(self.FailureHere(Code::kUndefinedEntity, UndefinedEntityMessage(Utf16(name), parameter != 0)));
        });
    });
    // Never the external DTD, which tools name by a URL.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

}  // namespace morbanek::xliff_detail
