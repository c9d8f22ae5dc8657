/*
 * Works out from file status and path text whether an output would collide with its source, who
 * may read it, and whether a special file stands at its path. The status checks go through
 * StatusOf and treat its failure as an answer, not an error.
 */
#include "base/OutputRules.h"

#include "platform/PathSyntax.h"

namespace morbanek {

bool SameFile(const std::string& a, const std::string& b) {
    FileStatus sa, sb;
    return StatusOf(a, sa) == 0 && StatusOf(b, sb) == 0 && sa.identity == sb.identity;
}

OutputAccess AccessAllowedBy(const std::string& source) {
    OutputAccess access;
    FileStatus st;
    if (StatusOf(source, st) != 0) return access;
    // The owner keeps full access whatever the source says. A source of 0640 gives 0770, and one
    // of 0644 gives 0777.
    access.allowed = 0700;
    if ((st.permissions & 0040) != 0) access.allowed |= 0070;
    if ((st.permissions & 0004) != 0) access.allowed |= 0007;
    access.group = st.group;
    return access;
}

const char16_t* IrreplaceableKind(FileKind kind) {
    switch (kind) {
    case FileKind::kFifo: return u"a FIFO";
    case FileKind::kCharacterDevice: return u"a character device";
    case FileKind::kBlockDevice: return u"a block device";
    case FileKind::kSocket: return u"a socket";
    case FileKind::kRegular:
    case FileKind::kFolder: return nullptr;
    case FileKind::kOther: break;
    }
    // Reached for kOther and for a value outside the enumeration, so an unfamiliar kind still
    // counts as irreplaceable.
    return u"a special file";
}

const char16_t* IrreplaceableKindAt(const std::string& path) {
    FileStatus st;
    return StatusOf(path, st) == 0 ? IrreplaceableKind(st.kind) : nullptr;
}

bool EndsWithInAnyCase(std::u16string_view path, std::u16string_view ending) {
    // Without this check the subtraction below would wrap around for a short path.
    if (path.size() < ending.size()) return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    const std::u16string_view tail = path.substr(path.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (lower(tail[i]) != lower(ending[i])) return false;
    }
    return true;
}

std::size_t NameLength(std::u16string_view path) { return path.size() - NameStart(path); }

}  // namespace morbanek
