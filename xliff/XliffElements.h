// The elements of an XLIFF 1.x file that the reader keeps, where each may
// stand, and what their start tags say. Inside xliff/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xliff/ExpatSupport.h"
#include "xliff/XliffReader.h"

namespace morbanek::xliff_detail {

// Where an element stands among those that matter, from the root down.
enum class XliffRole : std::uint8_t { kRoot, kFile, kBody, kGroup, kUnit, kSource, kTarget };

// The role of an XLIFF element named `local` inside one of role `parent`, or
// nullopt for one that is passed over with all it holds (<header>,
// <bin-unit>, <note>, <alt-trans>, <seg-source>, extensions).
[[nodiscard]] std::optional<XliffRole> RoleOf(std::string_view local, XliffRole parent);

// Whether xml:space="preserve" is in effect in an element with these
// attributes inside one where it is `inherited`: a value other than
// "preserve" or "default" changes nothing.
[[nodiscard]] bool PreservesSpace(const XML_Char** attributes, bool inherited);

// What a <file> start tag says: original, source-language, target-language
// and datatype, each empty when absent (the line is the caller's).
[[nodiscard]] XliffFileInfo ReadFileAttributes(const XML_Char** attributes);

// A new unit from a <trans-unit> start tag: its id, and in a 1.2 file
// (`xliff12`) its approved="yes" (the line is the caller's).
[[nodiscard]] XliffUnit ReadUnitAttributes(const XML_Char** attributes, bool xliff12);

// Whether a unit's contents are known by their bytes alone, as the parse
// goes: not where the document has a document type (its attributes' types
// can change their values) nor where an element inside the root declares
// the default namespace (it decides what unprefixed inline elements are).
class VerbatimRule {
public:
    void SeeDoctype() { doctype_ = true; }
    // A default namespace declared, by the root (before any element has
    // started) or inside it; `uri` is nullptr for an undeclaration.
    void SeeDefaultNamespace(bool started, const XML_Char* uri);
    // A default namespace's declaration ends; the root's ends last.
    void EndDefaultNamespace();
    // True when contents in XLIFF namespace `space` are their bytes.
    [[nodiscard]] bool Holds(std::string_view space) const {
        return !doctype_ && innerDefaults_ == 0 && rootDefault_ == space;
    }

private:
    bool doctype_ = false;           // the document has a document type declaration
    std::size_t innerDefaults_ = 0;  // open elements inside the root that declare the default namespace
    std::string rootDefault_;        // the default namespace the root declares
};

}  // namespace morbanek::xliff_detail
