/*
 * Builds the texts that tell a user how a conversion went, from a ConvertResult or a path; nothing
 * here prints or changes the result. LeftOutLines words the unreadable segments once, and both
 * LeftOutSentence and ConvertErrorLines build on it, while ConvertedLine lists bare indexes under
 * the same limit, kLeftOutShown. Paths and reasons are escaped as a text is put together, so
 * callers pass them raw.
 */
#include "conversion/ConvertReport.h"

#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

// Only a count of exactly 1 takes the singular, so 0 gives `0 segments`.
std::u16string Plural(std::size_t count, std::u16string_view one, std::u16string_view many) {
    return DecimalText(static_cast<std::int64_t>(count)) + u" " + std::u16string(count == 1 ? one : many);
}

}  // namespace

std::vector<std::u16string> LeftOutLines(const std::vector<LeftOutSegment>& leftOut) {
    std::vector<std::u16string> lines;
    for (std::size_t i = 0; i < leftOut.size() && i < kLeftOutShown; ++i) {
        lines.push_back(u"segment " + DecimalText(leftOut[i].index) + u": " + Escaped(leftOut[i].reason));
    }
    // If the limit were 10, twelve left-out segments would give ten lines and then `and 2 more`.
    if (leftOut.size() > kLeftOutShown) {
        lines.push_back(u"and " + DecimalText(static_cast<std::int64_t>(leftOut.size() - kLeftOutShown)) + u" more");
    }
    return lines;
}

std::u16string ConvertedLine(std::u16string_view document, const ConvertResult& result) {
    // The count is of units written; left-out segments are not in it and are told apart in the
    // brackets.
    std::u16string line = Escaped(document) + u" -> " + Escaped(result.outputPath) + u": " +
                          Plural(static_cast<std::size_t>(result.unitsWritten), u"segment", u"segments");
    const std::vector<LeftOutSegment>& leftOut = result.leftOut;
    if (leftOut.empty()) return line;
    line += u" (" + DecimalText(static_cast<std::int64_t>(leftOut.size())) + u" unreadable, left out: ";
    for (std::size_t i = 0; i < leftOut.size() && i < kLeftOutShown; ++i) {
        if (i > 0) line += u", ";
        line += DecimalText(leftOut[i].index);
    }
    if (leftOut.size() > kLeftOutShown) {
        line += u" and " + DecimalText(static_cast<std::int64_t>(leftOut.size() - kLeftOutShown)) + u" more";
    }
    return line + u")";
}

std::u16string RefusedSentence(std::u16string_view name, const ConvertResult& result) {
    // Only these two outcomes come from the reader. The others, such as a cancel or an output that
    // is the input, get the general wording, as would a newly added outcome.
    const bool unreadable = result.outcome == ConvertResult::Outcome::kOpenFailed ||
                            result.outcome == ConvertResult::Outcome::kHeaderFailed;
    return Escaped(name) + (unreadable ? u" could not be read: " : u" was not converted: ") +
           Escaped(result.message) + u".";
}

std::u16string LeftOutSentence(std::u16string_view name, const ConvertResult& result) {
    const std::vector<LeftOutSegment>& leftOut = result.leftOut;
    std::u16string text = Escaped(name) + u" was converted to " + Escaped(FileName(result.outputPath)) + u", but ";
    // A single segment fits in the sentence. An empty list would fall through to the plural
    // wording and report 0 segments, so callers check first.
    if (leftOut.size() == 1) {
        return text + u"segment " + DecimalText(leftOut.front().index) + u" could not be read and was left out: " +
               Escaped(leftOut.front().reason) + u".";
    }
    text += Plural(leftOut.size(), u"segment", u"segments") + u" could not be read and were left out:";
    for (const std::u16string& line : LeftOutLines(leftOut)) text += u"\n" + line;
    return text;
}

std::vector<std::u16string> ConvertErrorLines(std::u16string_view program, std::u16string_view document,
                                              const ConvertResult& result) {
    if (!result.Converted()) return {CommandErrorLine(program, document, Escaped(result.message))};
    std::vector<std::u16string> lines = LeftOutLines(result.leftOut);
    // The reasons were already escaped by LeftOutLines, so the line goes in as it is; the refusal
    // message above is raw and is escaped there.
    for (std::u16string& line : lines) line = CommandErrorLine(program, document, line);
    return lines;
}

std::u16string NotConvertedOutcome(std::u16string_view document) {
    // There is no result to ask, so the output path is worked out again from the document's name.
    const std::u16string output = OutputPathFor(document);
    return u"was not converted; any earlier " +
           (output.empty() ? std::u16string(u"output") : Escaped(FileName(output))) + u" is as it was.";
}

std::u16string AmbiguousNameSentence(std::u16string_view path) {
    return Escaped(FileName(path)) + u" was not converted: " + std::u16string(AmbiguousNameReason()) + u".";
}

std::u16string FolderNotOpenedSentence(std::u16string_view folder) {
    return u"The folder " + QuotedPath(folder) + u" could not be opened: the desktop has no program for folders.";
}

}  // namespace morbanek
