#include "base/OutputRules.h"

#include <sys/stat.h>

namespace morbanek {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

OutputAccess AccessAllowedBy(const std::string& source) {
    OutputAccess access;
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return access;
    access.allowed = 0700;
    if ((st.st_mode & S_IRGRP) != 0) access.allowed |= 0070;
    if ((st.st_mode & S_IROTH) != 0) access.allowed |= 0007;
    access.group = st.st_gid;
    return access;
}

const char16_t* IrreplaceableKind(mode_t mode) {
    if (S_ISFIFO(mode)) return u"a FIFO";
    if (S_ISCHR(mode)) return u"a character device";
    if (S_ISBLK(mode)) return u"a block device";
    if (S_ISSOCK(mode)) return u"a socket";
    if (S_ISREG(mode) || S_ISDIR(mode)) return nullptr;
    return u"a special file";
}

const char16_t* IrreplaceableKindAt(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? IrreplaceableKind(st.st_mode) : nullptr;
}

bool EndsWithInAnyCase(std::u16string_view path, std::u16string_view ending) {
    if (path.size() < ending.size()) return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    const std::u16string_view tail = path.substr(path.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (lower(tail[i]) != lower(ending[i])) return false;
    }
    return true;
}

std::size_t NameLength(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? path.size() : path.size() - slash - 1;
}

}  // namespace morbanek
