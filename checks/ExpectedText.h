// What a reader of converted markup must get back as characters, worked
// out apart from the conversion, for the tests and the fuzz targets alike.
#pragma once

#include <string>
#include <string_view>

namespace morbanek::checks {

// What a reader of the converted text must get back as characters, worked
// out apart from the conversion: the text without its tags (a '<' up to the
// first '>' after it), with well-formed references resolved, everything
// else as it stands but the characters XML does not allow, as U+FFFD.
inline std::u16string ExpectedCharacters(std::u16string_view markup) {
    const auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
               (c >= 0x10000 && c <= 0x10FFFF);
    };
    std::u16string out;
    for (std::size_t i = 0; i < markup.size();) {
        const char16_t c = markup[i];
        if (c == u'<') {
            const std::size_t close = markup.find(u'>', i + 1);
            if (close != std::u16string_view::npos) {
                i = close + 1;
                continue;
            }
        }
        if (c == u'&') {
            const std::size_t semicolon = markup.find(u';', i);
            const std::u16string_view name =
                semicolon == std::u16string_view::npos ? std::u16string_view() : markup.substr(i + 1, semicolon - i - 1);
            char32_t value = 0;
            bool ok = true;
            if (name == u"amp") value = u'&';
            else if (name == u"lt") value = u'<';
            else if (name == u"gt") value = u'>';
            else if (name == u"quot") value = u'"';
            else if (name == u"apos") value = u'\'';
            else if (name.size() >= 2 && name[0] == u'#') {
                const bool hex = name[1] == u'x';
                const std::u16string_view digits = name.substr(hex ? 2 : 1);
                ok = !digits.empty();
                for (const char16_t d : digits) {
                    const int v = d >= u'0' && d <= u'9' ? d - u'0'
                                  : hex && d >= u'a' && d <= u'f' ? d - u'a' + 10
                                  : hex && d >= u'A' && d <= u'F' ? d - u'A' + 10
                                                                  : -1;
                    ok = ok && v >= 0;
                    // Leading zeros are allowed; past U+10FFFF the value only has to stay too large.
                    if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<char32_t>(v < 0 ? 0 : v);
                }
                ok = ok && allowed(value);
            } else {
                ok = false;
            }
            if (ok) {
                if (value >= 0x10000) {
                    out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
                    out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
                } else {
                    out.push_back(static_cast<char16_t>(value));
                }
                i = semicolon + 1;
                continue;
            }
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < markup.size() && markup[i + 1] >= 0xDC00 && markup[i + 1] <= 0xDFFF) {
            out.append(markup.substr(i, 2));
            i += 2;
            continue;
        }
        out.push_back(allowed(c) ? c : u'\uFFFD');
        ++i;
    }
    return out;
}

}  // namespace morbanek::checks
