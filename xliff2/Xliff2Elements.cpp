/*
 * Decides what the XLIFF 2 parser accepts and follows: which child elements have a role, which
 * roots and attribute values count, and which ids are repeated. Most of it is stateless and works
 * on the names and attributes expat delivers. IdSet and ContentBytes keep state between calls.
 * ContentBytes must know the input and have seen the namespace declarations in force before Begin
 * and Take bracket a content.
 */
#include "xliff2/Xliff2Elements.h"

#include <algorithm>
#include <iterator>

#include "text/MessageText.h"

namespace morbanek::xliff2_detail {

namespace {

using namespace xliff_detail;
using Code = TranslatedResult::Code;

// Tells an XLIFF file of another version from a foreign one; what follows the prefix is reported
// as the version.
constexpr std::string_view kNamespacePrefix = "urn:oasis:names:tc:xliff:document:";
// Each core namespace with the versions a file in it may give.
constexpr struct {
    std::string_view space;
    std::string_view versions[3];
} kCores[] = {
    {"urn:oasis:names:tc:xliff:document:2.0", {"2.0", "2.1", ""}},
    {"urn:oasis:names:tc:xliff:document:2.2", {"2.0", "2.1", "2.2"}},
};
constexpr std::string_view kStates[] = {"initial", "translated", "reviewed", "final"};
// The namespace and the local name joined by a newline, which has to be the separator the parser
// was created with.
constexpr std::string_view kXmlSpace = "http://www.w3.org/XML/1998/namespace\nspace";

// Empty items are skipped, so the filler in the first row of kCores does not let an empty version
// attribute pass.
bool Contains(const auto& list, std::string_view value) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](std::string_view item) { return !item.empty() && item == value; });
}

}  // namespace

// The same name can have a role in one place and none in another: a group may hold groups, but a
// unit inside a unit gets nullopt.
std::optional<Role> ChildRole(Role parent, std::string_view local) {
    switch (parent) {
        case Role::kRoot: return local == "file" ? std::optional(Role::kFile) : std::nullopt;
        case Role::kFile:
        case Role::kGroup:
            if (local == "group") return Role::kGroup;
            if (local == "unit") return Role::kUnit;
            return std::nullopt;
        case Role::kUnit:
            if (local == "originalData") return Role::kOriginalData;
            if (local == "segment") return Role::kSegment;
            if (local == "ignorable") return Role::kIgnorable;
            return std::nullopt;
        case Role::kOriginalData: return local == "data" ? std::optional(Role::kData) : std::nullopt;
        case Role::kSegment:
        case Role::kIgnorable:
            if (local == "source") return Role::kSource;
            if (local == "target") return Role::kTarget;
            return std::nullopt;
        case Role::kData:
        case Role::kSource:
        case Role::kTarget: return std::nullopt;
    }
    return std::nullopt;
}

// Checks the local name, then the namespace, then the version, so each message can rely on what
// was settled before it.
TranslatedResult CheckRoot(const ExpandedName& name, const XML_Char** attributes) {
    if (name.local != "xliff") {
        return Placeless(Code::kNotXliff, u"not an XLIFF file (its root element is <" + Utf16(name.local) + u">)");
    }
    const auto* core =
        std::find_if(std::begin(kCores), std::end(kCores), [&](const auto& c) { return c.space == name.space; });
    if (core == std::end(kCores)) {
        // substr stops at the end, so a namespace shorter than the prefix just compares unequal.
        if (name.space.substr(0, kNamespacePrefix.size()) == kNamespacePrefix) {
            return Placeless(Code::kUnsupportedVersion,
                             u"unsupported XLIFF version " + Escaped(Utf16(name.space.substr(kNamespacePrefix.size()))) +
                                 u" (its namespace is " + Escaped(Utf16(name.space)) +
                                 u"); this reader reads XLIFF 2.0, 2.1 and 2.2");
        }
        return Placeless(Code::kNotXliff, u"not an XLIFF file (its root element <xliff> is in the namespace " +
                                              QuotedText(Utf16(name.space)) + u")");
    }
    const XML_Char* version = FindAttribute(attributes, "version");
    // A missing version passes. 2.0 is accepted in the 2.2 namespace, but 2.2 is refused in the
    // 2.0 one.
    if (version != nullptr && !Contains(core->versions, version)) {
        return Placeless(Code::kUnsupportedVersion, u"unsupported XLIFF version " + QuotedText(Utf16(version)) +
                                                        u" in the namespace " + Escaped(Utf16(name.space)));
    }
    return {};
}

bool Preserve(const XML_Char** attributes, bool inherited) {
    const XML_Char* space = FindAttribute(attributes, kXmlSpace);
    if (space == nullptr) return inherited;
    const std::string_view value(space);
    // The comparison is exact: a value with a blank or a capital letter inherits.
    return value == "preserve" ? true : value == "default" ? false : inherited;
}

// Callers cannot tell a missing attribute from an empty one.
std::u16string Attribute(const XML_Char** attributes, std::string_view name) {
    const XML_Char* value = FindAttribute(attributes, name);
    return value == nullptr ? std::u16string() : Utf16(value);
}

bool KnownState(std::string_view state) { return Contains(kStates, state); }

// Each id belongs to just one of the two stores, by its spelling: "7" is a bit and "07" a text, so
// they count as different ids.
bool IdSet::Insert(std::string_view id) {
    // A number without sign or leading zero, small enough that its bit
    // costs little: the bits grow to twice the largest number seen, at most
    // 2^26 (8 MiB), beyond which numbers are kept as text too.
    constexpr std::uint64_t kLargest = 1u << 26;
    std::uint64_t value = 0;
    // "0" itself is a number; only longer ids must not start with a zero.
    bool number = !id.empty() && id.size() <= 8 && (id.size() == 1 || id.front() != '0');
    for (const char c : id) {
        number = number && c >= '0' && c <= '9';
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Eight digits can exceed the limit: 67108863 is still a bit, 67108864 goes to the texts. For
    // non-numbers `value` is meaningless and not used.
    if (!number || value >= kLargest) return others_.emplace(id).second;
    const auto at = static_cast<std::size_t>(value);
    // Doubling keeps rising ids from resizing each time: with 100 bits, id 100 grows them to 200,
    // id 500 to 501.
    if (at >= numbers_.size()) numbers_.resize(std::max<std::size_t>(at + 1, numbers_.size() * 2));
    if (numbers_[at]) return false;
    numbers_[at] = true;
    return true;
}

void IdSet::Clear() {
    numbers_.clear();
    others_.clear();
}

// Leading zeros are accepted ("007" gives 7), and "0" gives the same 0 as a text that is no
// number.
std::uint64_t OrderValue(std::string_view digits) {
    // Nine digits are more segments than any unit holds.
    if (digits.empty() || digits.size() > 9) return 0;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Inside the root even a repeated declaration of the same namespace counts, until
// EndDefaultNamespace takes it back. The root's own is kept as text, empty when undeclared.
void ContentBytes::SeeDefaultNamespace(bool inside, const XML_Char* uri) {
    if (inside) {
        ++innerDefaults_;
    } else {
        rootDefault_ = uri != nullptr ? uri : "";
    }
}

std::optional<std::string> ContentBytes::Take(std::uint64_t end, std::string_view space) const {
    if (whole_.empty()) return std::nullopt;
    // Keeps the length below from wrapping around: an end before the start gives an empty content.
    const std::uint64_t at = std::min(at_, end);
    const std::string_view bytes = whole_.substr(at, end - at);
    const bool verbatim = innerDefaults_ == 0 && rootDefault_ == space;
    // Without a '<' the bytes mean the same under any default namespace. With one, they are given
    // only if unprefixed names in them resolve to `space`.
    if (!verbatim && bytes.find('<') != std::string_view::npos) return std::nullopt;
    return std::string(bytes);
}

}  // namespace morbanek::xliff2_detail
