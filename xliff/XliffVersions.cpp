/*
 * Decides from the root element whether a file is read at all, and adjusts the units of a 1.2 file
 * after they are parsed. RootProblem looks at the element name, then the namespace, then the
 * version attribute, and reports the first that does not fit. The namespace alone, through
 * IsXliff12, tells 1.2 files from the others.
 */
#include "xliff/XliffVersions.h"

#include "text/MessageText.h"
#include "xliff/Xliff12InlineIds.h"
#include "xliff/Xliff12States.h"

namespace morbanek::xliff_detail {

namespace {

using Code = XliffResult::Code;

constexpr std::string_view kNamespacePrefix = "urn:oasis:names:tc:xliff:document:";
constexpr std::string_view kNamespace12 = "urn:oasis:names:tc:xliff:document:1.2";
constexpr std::string_view kNamespaces[] = {"", "urn:oasis:names:tc:xliff:document:1.1", kNamespace12};
constexpr std::string_view kVersions[] = {"1.0", "1.1", "1.2"};

// Compares whole strings exactly, so a version of "1.20" is not taken for "1.2".
bool Contains(const auto& list, std::string_view value) {
    for (const std::string_view item : list) {
        if (item == value) return true;
    }
    return false;
}

}  // namespace

XliffResult RootProblem(const ExpandedName& name, const XML_Char** attributes) {
    if (name.local != "xliff") {
        return Placeless(Code::kNotXliff, u"not an XLIFF file (its root element is <" + Utf16(name.local) + u">)");
    }
    if (!Contains(kNamespaces, name.space)) {
        // A namespace ending in "document:2.0" is refused as version "2.0", the part behind the
        // prefix. A namespace shorter than the prefix is no problem, as substr cuts its count to
        // what is there.
        if (name.space.substr(0, kNamespacePrefix.size()) == kNamespacePrefix) {
            return Placeless(Code::kUnsupportedVersion,
                             u"unsupported XLIFF version " + Escaped(Utf16(name.space.substr(kNamespacePrefix.size()))) +
                                 u" (its namespace is " + Escaped(Utf16(name.space)) + u"); this reader reads XLIFF 1.x");
        }
        return Placeless(Code::kNotXliff, u"not an XLIFF file (its root element <xliff> is in the namespace " +
                                              QuotedText(Utf16(name.space)) + u")");
    }
    // Checked apart from the namespace: 1.1's namespace with version "1.2" passes.
    if (const XML_Char* version = FindAttribute(attributes, "version");
        version != nullptr && !Contains(kVersions, version)) {
        return Placeless(Code::kUnsupportedVersion,
                         u"unsupported XLIFF version " + QuotedText(Utf16(version)) + u"; this reader reads XLIFF 1.x");
    }
    return {};
}

bool IsXliff12(std::string_view space) { return space == kNamespace12; }

// Needs the unit complete, since it compares source and target as a whole. With state
// "needs-translation", source "Save" and target "Save" leave an empty target; with another state
// or none the target stays.
void ApplyXliff12Rules(TranslatedUnit& unit) {
    unit.stateRule = &xliff::Xliff12StateRule();
    unit.idRule = &xliff::Xliff12InlineIdRule();
    // The copy as the output wrote it, or as a tool wrote both back: the
    // same elements, ids, text and types, under the same xml:space.
    if (unit.state && *unit.state == u"needs-translation" && unit.source && unit.target &&
        *unit.target == *unit.source && unit.targetTypes == unit.sourceTypes &&
        unit.targetPreserve == unit.sourcePreserve) {
        // Emptied, not removed: the unit still has a target. Its types go too, since they describe
        // elements it no longer holds.
        unit.target->clear();
        unit.targetTypes.clear();
        unit.targetXml.reset();  // its bytes are no longer what it reads as
    }
}

}  // namespace morbanek::xliff_detail
