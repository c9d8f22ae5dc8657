// The elements an XLIFF 1.x file is read by and the attributes taken from
// their start tags.
#include "xliff/XliffElements.h"

namespace morbanek::xliff_detail {

namespace {

// xml:space as expat names it: the xml prefix is always bound.
constexpr std::string_view kXmlSpace = "http://www.w3.org/XML/1998/namespace\nspace";

// Leaves `out` as it is when the attribute is absent. A value is appended, not assigned, so `out`
// should start empty.
void Take(const XML_Char** attributes, std::string_view name, std::u16string& out) {
    if (const XML_Char* value = FindAttribute(attributes, name)) AppendUtf16(value, out);
}

}  // namespace

// Looks at the local name alone, so the caller must check the namespace first. The parent decides:
// "source" counts in a unit but gives nullopt in a body, and groups may nest to any depth.
std::optional<XliffRole> RoleOf(std::string_view local, XliffRole parent) {
    switch (parent) {
        case XliffRole::kRoot:
            if (local == "file") return XliffRole::kFile;
            break;
        case XliffRole::kFile:
            if (local == "body") return XliffRole::kBody;
            break;
        case XliffRole::kBody:
        case XliffRole::kGroup:
            if (local == "group") return XliffRole::kGroup;
            if (local == "trans-unit") return XliffRole::kUnit;
            break;
        case XliffRole::kUnit:
            if (local == "source") return XliffRole::kSource;
            if (local == "target") return XliffRole::kTarget;
            break;
        case XliffRole::kSource:
        case XliffRole::kTarget: break;
    }
    return std::nullopt;
}

// The nearest valid value wins: under a group with "preserve", a target with "default" gives
// false, and one without the attribute gives true.
bool PreservesSpace(const XML_Char** attributes, bool inherited) {
    const XML_Char* space = FindAttribute(attributes, kXmlSpace);
    if (space == nullptr) return inherited;
    const std::string_view value(space);
    if (value == "preserve") return true;
    if (value == "default") return false;
    return inherited;
}

XliffFileInfo ReadFileAttributes(const XML_Char** attributes) {
    XliffFileInfo file;
    Take(attributes, "original", file.original);
    Take(attributes, "source-language", file.sourceLanguage);
    Take(attributes, "target-language", file.targetLanguage);
    Take(attributes, "datatype", file.datatype);
    return file;
}

XliffUnit ReadUnitAttributes(const XML_Char** attributes, bool xliff12) {
    XliffUnit unit;
    const XML_Char* id = FindAttribute(attributes, "id");
    // Kept apart from the text, so that an empty id differs from a missing one.
    unit.hasId = id != nullptr;
    if (id != nullptr) AppendUtf16(id, unit.id);
    // Before 1.2 the attribute is not even looked up, and the unit counts as not approved.
    const XML_Char* approved = xliff12 ? FindAttribute(attributes, "approved") : nullptr;
    unit.approved = approved != nullptr && std::string_view(approved) == "yes";
    return unit;
}

// Expat reports a declaration before the start of the element that carries it, so the root's
// arrives while `started` is false. An inner one counts even if it repeats the root's URI: the
// count goes from 0 to 1, and Holds is false until it ends.
void VerbatimRule::SeeDefaultNamespace(bool started, const XML_Char* uri) {
    if (started) {
        ++innerDefaults_;
    } else {
        rootDefault_ = uri != nullptr ? uri : "";
    }
}

void VerbatimRule::EndDefaultNamespace() {
    // The root's own declaration was never counted; without the test, its end would wrap the
    // unsigned count.
    if (innerDefaults_ > 0) --innerDefaults_;
}

}  // namespace morbanek::xliff_detail
