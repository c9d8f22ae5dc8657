#include "xliff/WhitespaceRule.h"

#include <utility>

#include "xliff/Escaping.h"
#include "text/ByteScan.h"
#include "text/Unicode.h"
#include "text/XmlCharacters.h"

namespace morbanek {

namespace {

// The character a reference in our own output stands for: the five
// entities and numeric references, all well-formed by construction.
// Anything else between & and ; stands for a character that is no white
// space.
template <class CharT>
char32_t ReferenceValue(std::basic_string_view<CharT> reference) {
    static constexpr std::pair<std::string_view, char32_t> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, value] : kEntities) {
        if (reference.size() == entity.size() && HoldsAsciiAt(reference, 0, entity)) return value;
    }
    const bool hex = reference.size() > 3 && UnitValue(reference[2]) == 'x';
    char32_t value = 0;
    for (std::size_t k = hex ? 3 : 2; k + 1 < reference.size(); ++k) {
        const char32_t c = UnitValue(reference[k]);
        const int digit = hex ? HexValue(c) : c >= '0' && c <= '9' ? static_cast<int>(c - '0') : -1;
        // Not a reference (only a text not of our making has one): a value
        // that is no white space, the same in either width, whatever its units.
        if (digit < 0) return 0x10FFFF;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (value > 0x10FFFF) return 0x10FFFF;  // not white space; stays small
    }
    return value;
}

// The character that starts at text[i]; a surrogate or a sequence cut short
// stands for a character that is no white space.
template <class CharT>
char32_t CharacterAt(std::basic_string_view<CharT> text, std::size_t i) {
    const char32_t c = UnitValue(text[i]);
    if constexpr (sizeof(CharT) == 1) {
        if (c < 0x80) return c;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length == 1 || text.size() - i < length) return kReplacementCharacter;
        char32_t value = c & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (UnitValue(text[i + k]) & 0x3F);
        return value;
    } else {
        return IsHighSurrogate(c) || IsLowSurrogate(c) ? kReplacementCharacter : c;
    }
}

// The last character of text[begin, end), which is not empty.
template <class CharT>
char32_t LastCharacter(std::basic_string_view<CharT> text, std::size_t begin, std::size_t end) {
    std::size_t k = end - 1;
    if constexpr (sizeof(CharT) == 1) {
        while (k > begin && (UnitValue(text[k]) & 0xC0) == 0x80) --k;
    }
    return CharacterAt(text.substr(0, end), k);
}

}  // namespace

template <class CharT>
void WhitespaceCheck<CharT>::Feed(std::basic_string_view<CharT> content) {
    using View = std::basic_string_view<CharT>;
    // A copy the compiler can keep in registers: the members might alias
    // the bytes of a UTF-8 text.
    State s = state_;
    const auto endRun = [&] {
        const bool onlySpace = s.runHasText && s.runIsSpace;
        s.runHasText = false;
        s.runIsSpace = true;
        return onlySpace;
    };
    // White space a reader may strip: at either end of the whole text (tags
    // left out) or of a g's text, where Translate Toolkit strips every
    // character str.isspace() takes.
    const auto atAnEnd = [&] { return !s.anyCharacter || s.atGroupStart; };
    const auto plain = [](char32_t c) { return c > ' ' && c != '<' && c != '&'; };
    if (s.matters) return;
    // Once it matters nothing else does: it says so and stops.
    const auto found = [this] { state_.matters = true; };
    for (std::size_t i = 0; i < content.size();) {
        if constexpr (sizeof(CharT) == 1 && bytescan::kWords) {
            // Between a text's ends, a stretch of plain bytes and blanks
            // matters only where two blanks meet; else it leaves the state
            // its last blank and its last character give. Taken eight bytes
            // at a time up to the next markup or control byte (or the end),
            // so that the run it ends with is the whole run the steps below
            // would see.
            if (s.anyCharacter && !s.atGroupStart) {
                using namespace bytescan;
                const std::size_t from = i;
                // Byte 0's flag when the byte before the word is a blank.
                std::uint64_t blankBefore = s.lastWasSpace ? 0x80 : 0;
                std::uint64_t plainBytes = 0;
                bool stopped = false;
                for (; content.size() - i >= 8; i += 8) {
                    const std::uint64_t word = Load(content.data() + i);
                    const std::uint64_t stops = BytesBelow(word, ' ') | BytesEqual(word, '<') | BytesEqual(word, '&');
                    const std::uint64_t taken = stops == 0 ? kHigh : ((stops & (~stops + 1)) - 1) & kHigh;
                    const std::uint64_t blanks = BytesEqual(word, ' ') & taken;
                    if ((blanks & ((blanks << 8) | blankBefore)) != 0) return found();
                    plainBytes |= taken & ~blanks;
                    blankBefore = (blanks >> 56) & 0x80;
                    if (stops != 0) {
                        i += FirstMarked(stops);
                        stopped = true;
                        break;
                    }
                }
                bool blank = i != from ? UnitValue(content[i - 1]) == ' ' : s.lastWasSpace;
                for (; !stopped && i < content.size(); ++i) {
                    const char32_t b = UnitValue(content[i]);
                    if (b == ' ') {
                        if (blank) return found();
                        blank = true;
                    } else if (plain(b)) {
                        blank = false;
                        plainBytes = 1;
                    } else {
                        break;
                    }
                }
                if (i != from) {
                    // The run the stretch ends with starts after its latest blank.
                    std::size_t runStart = i;
                    if (!blank && UnitValue(content[i - 1]) >= 0x80) {
                        while (runStart > from && UnitValue(content[runStart - 1]) != ' ') --runStart;
                    }
                    s.lastWasSpace = blank;
                    s.lastWasWide = blank || (runStart < i && IsUnicodeSpace(LastCharacter(content, runStart, i)));
                    s.runHasText = true;
                    s.runIsSpace = s.runIsSpace && plainBytes == 0;
                }
                if (i == content.size()) break;
            }
        }
        char32_t c = UnitValue(content[i]);
        if (plain(c)) {
            // Most of a text: characters that are neither markup nor XML
            // white space, settled as one run; only its first and last
            // character can stand at an end.
            const std::size_t start = i;
            if constexpr (sizeof(CharT) == 1 && bytescan::kWords) {
                using namespace bytescan;
                for (; content.size() - i >= 8; i += 8) {
                    const std::uint64_t word = Load(content.data() + i);
                    const std::uint64_t stops = BytesBelow(word, '!') | BytesEqual(word, '<') | BytesEqual(word, '&');
                    if (stops != 0) {
                        i += FirstMarked(stops);
                        break;
                    }
                }
            }
            while (i < content.size() && plain(UnitValue(content[i]))) ++i;
            // Every such white space lies above U+007F.
            if (c >= 0x80 && atAnEnd() && IsUnicodeSpace(CharacterAt(content, start))) return found();
            s.lastWasWide = UnitValue(content[i - 1]) >= 0x80 && IsUnicodeSpace(LastCharacter(content, start, i));
            s.anyCharacter = true;
            s.lastWasSpace = false;
            s.atGroupStart = false;
            s.runHasText = true;
            s.runIsSpace = false;
            continue;
        }
        if (c == '<') {
            const bool endTag = i + 1 < content.size() && UnitValue(content[i + 1]) == '/';
            if (endTag && s.runHasText && s.lastWasWide) return found();
            if (endRun()) return found();
            const std::size_t close = FindUnit(content, '>', i);
            s.atGroupStart = !endTag && close != View::npos && UnitValue(content[close - 1]) != '/';
            i = close == View::npos ? content.size() : close + 1;
            continue;
        }
        if (c == ' ') {
            // The commonest of the rest: a blank between words.
            if (s.lastWasSpace || atAnEnd()) return found();
            s.anyCharacter = s.lastWasSpace = s.lastWasWide = s.runHasText = true;
            s.atGroupStart = false;
            ++i;
            continue;
        }
        std::size_t length = 1;
        if (c == '&') {
            const std::size_t semicolon = FindUnit(content, ';', i);
            length = semicolon == View::npos ? 1 : semicolon - i + 1;
            c = length == 1 ? c : ReferenceValue(content.substr(i, length));
        }
        i += length;
        const bool space = IsXmlSpace(c);
        const bool wide = IsUnicodeSpace(c);
        if (space && (c != ' ' || s.lastWasSpace)) return found();
        if (wide && atAnEnd()) return found();
        s.anyCharacter = true;
        s.lastWasSpace = space;
        s.lastWasWide = wide;
        s.atGroupStart = false;
        s.runHasText = true;
        s.runIsSpace = s.runIsSpace && space;
    }
    state_ = s;
}

template class WhitespaceCheck<char16_t>;
template class WhitespaceCheck<char>;

}  // namespace morbanek
