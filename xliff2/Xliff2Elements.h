// The XLIFF 2 elements the parser follows, where each may stand, and what
// it reads from their start tags: the root's namespace and version,
// xml:space, a segment's state, a target's order. Inside xliff2/ only.
#pragma once

#include <expat.h>

#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "reader/TranslatedReader.h"
#include "xliff/ExpatSupport.h"

namespace morbanek::xliff2_detail {

// The core elements that hold what a unit is made of.
enum class Role : std::uint8_t { kRoot, kFile, kGroup, kUnit, kOriginalData, kData, kSegment, kIgnorable, kSource, kTarget };

// The role of the core element `local` inside one of `parent`, or nullopt
// for one that is passed over whole (<skeleton>, <notes> and what a file
// should not hold there); inside <data>, <source> and <target> none.
[[nodiscard]] std::optional<Role> ChildRole(Role parent, std::string_view local);

// Ok for an <xliff> root in a core namespace with a version that namespace
// has (or none); kNotXliff or kUnsupportedVersion, placeless, otherwise.
[[nodiscard]] TranslatedResult CheckRoot(const xliff_detail::ExpandedName& name, const XML_Char** attributes);

// xml:space in `attributes`: "preserve" true, "default" false, anything
// else (or none) `inherited`.
[[nodiscard]] bool Preserve(const XML_Char** attributes, bool inherited);

// The attribute's value, empty when it is missing.
[[nodiscard]] std::u16string Attribute(const XML_Char** attributes, std::string_view name);

// True for the four states a segment may have.
[[nodiscard]] bool KnownState(std::string_view state);

// The ids of one kind of element where they must be unique: the files of
// a document, the groups and units of a file. Most unit ids are the segment
// numbers the conversion wrote, kept as bits; the others as their text.
class IdSet {
public:
    // Adds `id` (UTF-8, as expat gives it); false when it is there already.
    bool Insert(std::string_view id);
    void Clear();

private:
    std::vector<bool> numbers_;
    std::unordered_set<std::string> others_;
};

// The bytes of a source's or target's content in the parser's input, where
// a unit may carry them (TranslatedUnit::sourceXml): the input is known
// (UTF-8), and the content holds no element or the default namespace is
// the root's, the document's XLIFF one, all along (as the XLIFF 1.x reader
// has it; no document type reaches here).
class ContentBytes {
public:
    void KnowInput(std::string_view whole) { whole_ = whole; }
    // The default namespace declared (`uri` nullptr: undeclared), by the
    // root (`inside` false) or inside it, and a declaration's end.
    void SeeDefaultNamespace(bool inside, const XML_Char* uri);
    void EndDefaultNamespace() {
        if (innerDefaults_ > 0) --innerDefaults_;
    }
    // A content begins at byte `at` of the input.
    void Begin(std::uint64_t at) { at_ = at; }
    // The bytes of the content begun last, whose end tag starts at `end`,
    // its XLIFF elements in namespace `space`; nullopt where they are not
    // known. Bytes put before a piece of a split read are start tags only.
    [[nodiscard]] std::optional<std::string> Take(std::uint64_t end, std::string_view space) const;

private:
    std::string_view whole_;
    std::uint64_t at_ = 0;
    std::size_t innerDefaults_ = 0;  // open elements inside the root that declare the default namespace
    std::string rootDefault_;        // the default namespace the root declares
};

// The order attribute's value, a positive decimal number; 0 for any other text.
[[nodiscard]] std::uint64_t OrderValue(std::string_view digits);

}  // namespace morbanek::xliff2_detail
