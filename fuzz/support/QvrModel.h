// A second, deliberately plain reading of a QVR version 1 document: split
// the whole file into lines first, then decide what each part says. The
// reader fuzz target compares QvrDocumentReader with it field by field, and
// the conversion target uses it to know which segments must appear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qvr/QvrDocumentReader.h"
#include "support/FuzzSupport.h"

namespace morbanek::fuzz {

struct ModelOutcome {
    ResultCode code = kSuccess;
    std::size_t line = 0;       // the line named in the message, 0 when none
    std::size_t badByte = 0;    // file offset of the invalid sequence, for encoding failures
};

struct ModelSegment {
    ModelOutcome outcome;
    SegmentRecord record;       // meaningful when outcome.code is kSuccess
};

struct QvrModel {
    bool utf16 = false;
    ModelOutcome open;
    ModelOutcome header;        // meaningful when open succeeded
    DocumentHeader fields;      // meaningful when header succeeded
    std::vector<ModelSegment> segments;
};

namespace detail {

using Code = QvrDocumentReader::Code;

// One line: its code units in the file's encoding (bytes for UTF-8), without
// the LF and a CR right before it, and the file offset of its first unit.
struct Line {
    std::u16string units;       // for UTF-8 each byte is one unit
    std::size_t offset = 0;
    std::size_t unitSize = 1;
    bool oddByte = false;       // holds the lone last byte of a UTF-16 file
    std::size_t number = 0;
};

inline bool Blank(const Line& line) {
    if (line.oddByte) return false;
    for (const char16_t c : line.units) {
        if (c != u' ' && c != u'\t') return false;
    }
    return true;
}

// The text of `line`, or the file offset of its first invalid byte.
inline std::optional<std::size_t> Decode(const Line& line, std::u16string& text) {
    text.clear();
    if (line.unitSize == 2) {
        // A surrogate counts only as the first or second half of a pair.
        for (std::size_t k = 0; k < line.units.size(); ++k) {
            const char16_t c = line.units[k];
            if (IsHigh(c) && k + 1 < line.units.size() && IsLow(line.units[k + 1])) {
                text.push_back(c);
                text.push_back(line.units[++k]);
            } else if (IsHigh(c) || IsLow(c)) {
                return line.offset + 2 * k;
            } else {
                text.push_back(c);
            }
        }
        if (line.oddByte) return line.offset + 2 * line.units.size();
        return std::nullopt;
    }
    std::string bytes(line.units.begin(), line.units.end());
    const auto bad = DecodeUtf8(bytes, text);
    if (bad) return line.offset + *bad;
    return std::nullopt;
}

inline bool KeyCharacter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'; }

// Parses "key: value" lines; `fields` pairs known keys with where their
// values go. Every known key not present gets the empty text.
inline ModelOutcome ParseBlock(const std::vector<Line>& lines, const std::vector<std::pair<std::u16string, std::u16string*>>& fields,
                               bool header, std::vector<bool>* seenOut = nullptr) {
    std::set<std::u16string> seen;
    std::vector<bool> found(fields.size(), false);
    for (auto& f : fields) f.second->clear();
    for (const Line& line : lines) {
        std::u16string text;
        if (const auto bad = Decode(line, text)) {
            return {header ? Code::kHeaderEncoding : Code::kSegmentEncoding, line.number, *bad};
        }
        const std::size_t colon = text.find(u':');
        const ResultCode form = header ? Code::kHeaderLineForm : Code::kSegmentLineForm;
        if (colon == std::u16string::npos || colon == 0) return {form, line.number, 0};
        const std::u16string key = text.substr(0, colon);
        for (const char16_t c : key) {
            if (!KeyCharacter(c)) return {form, line.number, 0};
        }
        if (header && (key == u"source" || key == u"target" || key == u"status" || key == u"note")) {
            return {Code::kHeaderSegmentKey, line.number, 0};
        }
        if (!seen.insert(key).second) {
            return {header ? Code::kHeaderDuplicateKey : Code::kSegmentDuplicateKey, line.number, 0};
        }
        std::size_t start = colon + 1;
        if (start < text.size() && text[start] == u' ') ++start;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (fields[f].first == key) {
                *fields[f].second = text.substr(start);
                found[f] = true;
            }
        }
    }
    if (seenOut != nullptr) *seenOut = found;
    return {};
}

}  // namespace detail

inline QvrModel BuildQvrModel(const std::uint8_t* data, std::size_t size) {
    using detail::Code;
    using detail::Line;
    QvrModel model;
    std::size_t start = 0;
    std::size_t unitSize = 1;
    bool bigEndian = false;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        start = 3;
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        start = 2, unitSize = 2;
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        start = 2, unitSize = 2, bigEndian = true;
    }
    model.utf16 = unitSize == 2;

    // Split into lines at LF.
    std::vector<Line> lines;
    Line current;
    current.offset = start;
    current.unitSize = unitSize;
    std::size_t i = start;
    while (i < size) {
        if (unitSize == 2 && i + 1 >= size) {
            current.oddByte = true;
            ++i;
            break;
        }
        const char16_t unit = unitSize == 1 ? data[i]
                              : bigEndian   ? static_cast<char16_t>((data[i] << 8) | data[i + 1])
                                            : static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        i += unitSize;
        if (unit == u'\n') {
            if (!current.units.empty() && current.units.back() == u'\r') current.units.pop_back();
            lines.push_back(current);
            current = Line{};
            current.offset = i;
            current.unitSize = unitSize;
        } else {
            current.units.push_back(unit);
        }
    }
    if (!current.units.empty() || current.oddByte || lines.empty()) lines.push_back(current);
    for (std::size_t n = 0; n < lines.size(); ++n) lines[n].number = n + 1;

    // The first line names the format and its version.
    std::u16string first;
    const auto bad = detail::Decode(lines[0], first);
    const bool namesVersion = lines[0].units.substr(0, 4) == u"QVR ";
    // Read up to its first invalid character, the first line holds a CR
    // only when the file's lines end in CR alone.
    if (namesVersion && first.find(u'\r') != std::u16string::npos) {
        model.open = {Code::kCrLineEnds, 0, 0};
        return model;
    }
    if (bad) {
        model.open = namesVersion ? ModelOutcome{Code::kHeaderEncoding, 1, *bad} : ModelOutcome{Code::kNotQvr, 0, 0};
        return model;
    }
    if (first != u"QVR 1") {
        model.open = {namesVersion ? Code::kUnsupportedVersion : Code::kNotQvr, 0, 0};
        return model;
    }

    // The header runs to the first blank line; then every run of non-blank
    // lines is a block.
    std::size_t n = 1;
    std::vector<Line> headerLines;
    while (n < lines.size() && !detail::Blank(lines[n])) headerLines.push_back(lines[n++]);
    std::vector<std::vector<Line>> blocks;
    bool inBlock = false;
    for (; n < lines.size(); ++n) {
        if (detail::Blank(lines[n])) {
            inBlock = false;
            continue;
        }
        if (!inBlock) blocks.emplace_back();
        inBlock = true;
        blocks.back().push_back(lines[n]);
    }

    DocumentHeader& h = model.fields;
    model.header = detail::ParseBlock(headerLines,
                                      {{u"source-language", &h.SourceLanguage},
                                       {u"target-language", &h.TargetLanguage},
                                       {u"title", &h.Title},
                                       {u"created", &h.Created},
                                       {u"creator", &h.Creator}},
                                      true);
    h.SegmentCount = static_cast<std::int32_t>(blocks.size());

    for (const auto& block : blocks) {
        ModelSegment segment;
        SegmentRecord& r = segment.record;
        std::vector<bool> found;
        segment.outcome = detail::ParseBlock(
            block, {{u"source", &r.SourceText}, {u"target", &r.TargetText}, {u"status", &r.Status}, {u"note", &r.Note}},
            false, &found);
        if (segment.outcome.code == kSuccess && !found[0]) segment.outcome = {Code::kSegmentNoSource, block[0].number, 0};
        model.segments.push_back(std::move(segment));
    }
    return model;
}

}  // namespace morbanek::fuzz
