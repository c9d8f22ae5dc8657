#include "conversion/modMorbanek.h"

#include <sys/stat.h>

#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>

#include "conversion/XliffWriter.h"
#include "text/MessageText.h"
#include "text/Unicode.h"
#include "text/XmlCharacters.h"

namespace morbanek {

std::int32_t EncodeUtf8(std::u16string_view text, std::vector<std::uint8_t>& bytes) {
    std::size_t total = 0;
    ForEachUtf8Byte(text, [&total](std::uint8_t) { ++total; });
    if (total == 0) {
        bytes.clear();
        return 0;
    }
    if (total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("a line is too long to encode");
    }
    // Every byte is written below; resizing without clearing first spares
    // zeroing the part of the array that the last text already used.
    bytes.resize(total);
    std::uint8_t* out = bytes.data();
    ForEachUtf8Byte(text, [&out](std::uint8_t b) { *out++ = b; });
    return static_cast<std::int32_t>(total);
}

namespace {

// Copies the character at text[i] to `out` if XML allows it, U+FFFD otherwise;
// returns how many code units it took (2 for a surrogate pair).
std::size_t AppendCharacter(std::u16string_view text, std::size_t i, std::u16string& out) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        out.append(text.substr(i, 2));
        return 2;
    }
    out.push_back(IsAllowedBmpUnit(c) ? c : kReplacementCharacter);
    return 1;
}

void AppendAttributeValue(std::u16string_view text, std::u16string& out) {
    const auto plain = [](char16_t c) {
        return c >= 0x20 && c < 0xD800 && c != u'&' && c != u'<' && c != u'>' && c != u'"';
    };
    for (std::size_t i = 0; i < text.size();) {
        // Copy each run of characters that need no reference at once.
        std::size_t run = i;
        while (run < text.size() && plain(text[run])) ++run;
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size()) break;
        switch (text[i]) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            case u'"': out += u"&quot;"; break;
            case u'\t': out += u"&#9;"; break;
            case u'\n': out += u"&#10;"; break;
            case u'\r': out += u"&#13;"; break;
            default: i += AppendCharacter(text, i, out); continue;
        }
        ++i;
    }
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
    if (IsDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Length of the well-formed reference that starts at text[i] ('&'): one of
// the five predefined entities, or a numeric reference to a character XML
// allows; 0 when there is none.
std::size_t ReferenceLength(std::u16string_view text, std::size_t i) {
    const std::u16string_view rest = text.substr(i);
    for (const std::u16string_view entity : {u"&amp;", u"&lt;", u"&gt;", u"&quot;", u"&apos;"}) {
        if (rest.substr(0, entity.size()) == entity) return entity.size();
    }
    if (rest.size() < 4 || rest[1] != u'#') return 0;
    const bool hex = rest[2] == u'x';
    std::size_t k = hex ? 3 : 2;
    const std::size_t firstDigit = k;
    char32_t value = 0;
    for (; k < rest.size(); ++k) {
        const int digit = hex ? HexValue(rest[k]) : (IsDigit(rest[k]) ? rest[k] - u'0' : -1);
        if (digit < 0) break;
        // Past U+10FFFF the value only has to stay invalid, not exact.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (k == firstDigit || k == rest.size() || rest[k] != u';') return 0;
    return IsAllowedCodePoint(value) ? k + 1 : 0;
}

// Text between tags: passes unchanged except what would not be well-formed.
void AppendContent(std::u16string_view text, std::size_t begin, std::size_t end, std::u16string& out) {
    const std::u16string_view chunk = text.substr(0, end);
    // Letters, digits and most punctuation lie above '>', so one test settles them.
    const auto plain = [](char16_t c) {
        if (c > u'>') return c < 0xD800;
        return c >= 0x20 && c != u'&' && c != u'<' && c != u'>';
    };
    for (std::size_t i = begin; i < end;) {
        // Nearly everything passes unchanged: copy such runs at once.
        std::size_t run = i;
        while (run < end && plain(chunk[run])) ++run;
        out.append(chunk.substr(i, run - i));
        i = run;
        if (i == end) break;
        const char16_t c = chunk[i];
        if (c == u'&') {
            const std::size_t length = ReferenceLength(chunk, i);
            if (length == 0) {
                out += u"&amp;";
                ++i;
            } else {
                out.append(chunk.substr(i, length));
                i += length;
            }
        } else if (c == u'<') {
            out += u"&lt;";
            ++i;
        } else if (c == u'>') {
            const bool endsCdataMarker = i >= begin + 2 && chunk[i - 1] == u']' && chunk[i - 2] == u']';
            out += endsCdataMarker ? u"&gt;" : u">";
            ++i;
        } else if (c == u'\r') {
            out += u"&#13;";
            ++i;
        } else {
            i += AppendCharacter(chunk, i, out);
        }
    }
}

void AppendElement(std::u16string_view open, std::u16string_view id, std::u16string_view close, std::u16string& out) {
    out += open;
    AppendAttributeValue(id, out);
    out += close;
}

}  // namespace

std::u16string EscapeMarkup(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    AppendAttributeValue(text, out);
    return out;
}

void AppendInlineTags(std::u16string_view text, std::u16string& out, std::vector<InlineTag>& tags) {
    using Kind = InlineTag::Kind;
    // First pass: find the tags. A tag runs from a '<' to the first '>' after it.
    tags.clear();
    for (std::size_t p = text.find(u'<'); p != std::u16string_view::npos; p = text.find(u'<', p)) {
        const std::size_t q = text.find(u'>', p + 1);
        if (q == std::u16string_view::npos) break;
        Kind kind = Kind::kStart;
        if (q - p >= 2 && text[q - 1] == u'/') {
            kind = Kind::kEmpty;
        } else if (text[p + 1] == u'/') {
            kind = Kind::kEnd;
        }
        tags.push_back(InlineTag{p, q, kind});
        p = q + 1;
    }
    // Pair by nesting alone: an end tag closes the latest open start tag.
    // Walking backwards, a start tag is paired exactly when an unpaired end
    // tag follows it; walking forwards, an end tag is paired exactly when an
    // unpaired start tag precedes it.
    std::size_t pendingEnds = 0;
    for (auto tag = tags.rbegin(); tag != tags.rend(); ++tag) {
        if (tag->kind == Kind::kEnd) {
            ++pendingEnds;
        } else if (tag->kind == Kind::kStart) {
            if (pendingEnds == 0) {
                tag->kind = Kind::kUnpairedStart;
            } else {
                --pendingEnds;
            }
        }
    }
    std::size_t openStarts = 0;
    for (InlineTag& tag : tags) {
        if (tag.kind == Kind::kStart) {
            ++openStarts;
        } else if (tag.kind == Kind::kEnd) {
            if (openStarts == 0) {
                tag.kind = Kind::kUnpairedEnd;
            } else {
                --openStarts;
            }
        }
    }
    // Second pass: write content and elements.
    std::size_t at = 0;
    for (const InlineTag& tag : tags) {
        AppendContent(text, at, tag.open, out);
        const std::size_t innerLength = tag.close - tag.open - 1;
        const std::u16string_view inner = text.substr(tag.open + 1, innerLength);
        switch (tag.kind) {
            case Kind::kEmpty: AppendElement(u"<x id=\"", inner.substr(0, innerLength - 1), u"\"/>", out); break;
            case Kind::kEnd: out += u"</g>"; break;
            case Kind::kStart: AppendElement(u"<g id=\"", inner, u"\">", out); break;
            case Kind::kUnpairedStart: AppendElement(u"<bx id=\"", inner, u"\"/>", out); break;
            case Kind::kUnpairedEnd: AppendElement(u"<ex id=\"", inner, u"\"/>", out); break;
        }
        at = tag.close + 1;
    }
    AppendContent(text, at, text.size(), out);
}

std::u16string ConvertInlineTags(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::vector<InlineTag> tags;
    AppendInlineTags(text, out, tags);
    return out;
}

namespace {

// The character a reference in our own output stands for: the five
// entities and numeric references, all well-formed by construction.
char32_t ReferenceValue(std::u16string_view reference) {
    if (reference == u"&amp;") return u'&';
    if (reference == u"&lt;") return u'<';
    if (reference == u"&gt;") return u'>';
    if (reference == u"&quot;") return u'"';
    if (reference == u"&apos;") return u'\'';
    const bool hex = reference.size() > 3 && reference[2] == u'x';
    char32_t value = 0;
    for (std::size_t k = hex ? 3 : 2; k + 1 < reference.size(); ++k) {
        const int digit = hex ? HexValue(reference[k]) : reference[k] - u'0';
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (value > 0x10FFFF) return 0x10FFFF;  // not white space; stays small
    }
    return value;
}

}  // namespace

bool WhitespaceMatters(std::u16string_view content) {
    bool anyCharacter = false;    // a character of text seen yet
    bool lastWasSpace = false;    // the latest character of text was white space
    bool runHasText = false;      // the text since the latest tag holds a character
    bool runIsSpace = true;       // ... and every one of them is white space
    const auto endRun = [&] {
        const bool onlySpace = runHasText && runIsSpace;
        runHasText = false;
        runIsSpace = true;
        return onlySpace;
    };
    for (std::size_t i = 0; i < content.size();) {
        char32_t c = content[i];
        if (c == u'<') {
            if (endRun()) return true;
            const std::size_t close = content.find(u'>', i);
            i = close == std::u16string_view::npos ? content.size() : close + 1;
            continue;
        }
        std::size_t length = 1;
        if (c == u'&') {
            const std::size_t semicolon = content.find(u';', i);
            length = semicolon == std::u16string_view::npos ? 1 : semicolon - i + 1;
            c = length == 1 ? c : ReferenceValue(content.substr(i, length));
        }
        i += length;
        const bool space = IsXmlSpace(c);
        if (space && (c != u' ' || !anyCharacter || lastWasSpace)) return true;
        anyCharacter = true;
        lastWasSpace = space;
        runHasText = true;
        runIsSpace = runIsSpace && space;
    }
    return lastWasSpace || endRun();
}

void XliffWriter::WriteLine(std::int32_t level, std::u16string_view text) {
    line_.assign(static_cast<std::size_t>(level > 0 ? level : 0), u' ');
    line_ += text;
    view_.AppendLine(line_);
    line_ += u"\r\n";
    const std::int32_t count = EncodeUtf8(line_, OutputBytes);
    if (count > 0) OutputFile.Write(OutputBytes.data(), static_cast<std::size_t>(count));
}

namespace {

bool EndsWithXlfInAnyCase(std::u16string_view path) {
    const std::u16string_view tail = path.substr(path.size() - 3);
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    return lower(tail[0]) == u'x' && lower(tail[1]) == u'l' && lower(tail[2]) == u'f';
}

// True when both paths name one existing file, through a link or otherwise.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}


std::size_t NameLength(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? path.size() : path.size() - slash - 1;
}

// The read and write bits the output may have: none for a class of users
// that may not read the document, so that a private document never gives
// an output that others can read.
mode_t PermissionsAllowedBy(const std::string& document) {
    struct stat st {};
    if (::stat(document.c_str(), &st) != 0) return 0777;
    mode_t allowed = 0700;
    if ((st.st_mode & S_IRGRP) != 0) allowed |= 0070;
    if ((st.st_mode & S_IROTH) != 0) allowed |= 0007;
    return allowed;
}

ConvertResult Refused(ConvertResult result, ConvertResult::Outcome outcome, std::u16string message) {
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

}  // namespace

std::u16string OutputPathFor(std::u16string_view path) {
    if (NameLength(path) < 3) return {};
    const std::size_t cut = path.size() - 3;
    if (IsLowSurrogate(path[cut]) && cut > 0 && IsHighSurrogate(path[cut - 1])) return {};
    std::u16string output(path.substr(0, cut));
    output += u"xlf";
    return output;
}

ConvertResult ConvertDocument(std::u16string_view path, const ReaderFactory& makeReader, OutputView& view) {
    using Outcome = ConvertResult::Outcome;
    ConvertResult result;
    result.outputPath = OutputPathFor(path);
    if (result.outputPath.empty()) {
        const std::u16string_view name = path.substr(path.size() - NameLength(path));
        return Refused(std::move(result), Outcome::kNoOutputName,
                       name.size() < 3 ? u"its name " + QuotedPath(name) +
                                             u" is shorter than three characters, so no XLIFF name can be made from it"
                                       : u"no XLIFF name can be made from " + QuotedPath(name) +
                                             u": replacing its last three characters would split a character");
    }
    const std::string inputName = SystemPath(path);
    const std::string outputName = SystemPath(result.outputPath);
    const std::u16string replaces =
        u"its XLIFF file " + QuotedPath(result.outputPath) + u" would replace the document itself";
    if (EndsWithXlfInAnyCase(path) || SameFile(inputName, outputName)) {
        return Refused(std::move(result), Outcome::kOutputIsInput, replaces);
    }

    const std::unique_ptr<DocumentReader> reader = makeReader();
    if (!reader) throw std::logic_error("the reader factory returned no reader");
    ResultCode code = reader->Open(std::u16string(path));
    if (code != kSuccess) {
        result.readerCode = code;
        return Refused(std::move(result), Outcome::kOpenFailed, reader->Message());
    }
    DocumentHeader header;
    code = reader->GetHeader(header);
    if (code != kSuccess) {
        result.readerCode = code;
        return Refused(std::move(result), Outcome::kHeaderFailed, reader->Message());
    }

    XliffWriter writer(view);
    writer.OutputFile.Create(outputName, PermissionsAllowedBy(inputName));
    static constexpr std::uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    writer.OutputBytes.assign(std::begin(kByteOrderMark), std::end(kByteOrderMark));
    writer.OutputFile.Write(writer.OutputBytes.data(), writer.OutputBytes.size());
    view.Clear();

    writer.WriteLine(0, u"<?xml version=\"1.0\"?>");
    writer.WriteLine(0, u"<xliff version=\"1.1\">");
    std::u16string text = u"<file original=\"";
    text += EscapeMarkup(path);
    text += u"\" source-language=\"";
    text += EscapeMarkup(header.SourceLanguage);
    text += u"\" datatype=\"QVR\">";
    writer.WriteLine(1, text);
    writer.WriteLine(2, u"<body>");

    SegmentRecord record;
    std::vector<InlineTag> tags;
    std::u16string source, target;
    // 64 bits, so that a count of INT32_MAX cannot overflow the loop.
    const std::int64_t count = header.SegmentCount;
    for (std::int64_t next = 1; next <= count; ++next) {
        const auto index = static_cast<std::int32_t>(next);
        if (reader->GetSegment(index, record) != kSuccess) {
            result.leftOut.push_back(LeftOutSegment{index, reader->Message()});
            continue;
        }
        source.clear();
        AppendInlineTags(record.SourceText, source, tags);
        target.clear();
        AppendInlineTags(record.TargetText, target, tags);
        text.assign(u"<trans-unit id=\"");
        text += DecimalText(index);
        text += WhitespaceMatters(source) || WhitespaceMatters(target) ? u"\" xml:space=\"preserve\">" : u"\">";
        writer.WriteLine(3, text);
        text.assign(u"<source>").append(source).append(u"</source>");
        writer.WriteLine(4, text);
        text.assign(u"<target>").append(target).append(u"</target>");
        writer.WriteLine(4, text);
        writer.WriteLine(3, u"</trans-unit>");
        ++result.unitsWritten;
    }

    writer.WriteLine(2, u"</body>");
    writer.WriteLine(1, u"</file>");
    writer.WriteLine(0, u"</xliff>");
    // The document may have been swapped for a link to its output since the
    // check above; the rename must not destroy it then.
    writer.OutputFile.Commit([&] {
        if (SameFile(inputName, outputName)) throw std::runtime_error(ToUtf8(replaces) + "; nothing was replaced");
    });
    return result;
}

}  // namespace morbanek
