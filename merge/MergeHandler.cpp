#include "merge/MergeHandler.h"

#include <algorithm>
#include <optional>

#include "base/Cores.h"
#include "base/OutputRules.h"
#include "base/ReportLines.h"
#include "merge/LanguageTags.h"
#include "merge/MergeReport.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

using Outcome = MergeResult::Outcome;

// The segment an id names: decimal digits without sign or leading zero.
std::optional<std::int64_t> SegmentNumber(std::u16string_view id) {
    if (id.empty() || id.size() > 10 || (id.size() > 1 && id.front() == u'0')) return std::nullopt;
    std::int64_t value = 0;
    for (const char16_t c : id) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

MergeHandler::MergeHandler(DocumentEditor& editor, const DocumentHeader& header, MergeResult& result)
    : editor_(editor), header_(header), result_(result),
      named_(static_cast<std::size_t>(header.SegmentCount) + 1, false),
      repeated_(static_cast<std::size_t>(header.SegmentCount) + 1, false),
      utf8_(editor.Reader().HasUtf8Segments()), decisions_(UsableCores() - 1, editor) {}

bool MergeHandler::OnFile(const TranslatedFileInfo& file) {
    if (!files_++) {
        first_ = file;
    } else if (file.original != first_.original) {
        return Refuse(Outcome::kOtherDocument, u"line " + DecimalText(static_cast<std::int64_t>(file.line)) +
                                                   u": the XLIFF holds another document as well, " +
                                                   QuotedPath(file.original));
    }
    // Refused whether or not the document needs it: a value that is not a
    // line of text is no language tag either.
    if (!IsLineText(file.targetLanguage)) {
        return Refuse(Outcome::kXliffRefused, UnwritableTargetLanguageMessage(file.targetLanguage));
    }
    if (!LanguagesAgree(file.targetLanguage, header_.TargetLanguage)) {
        return Refuse(Outcome::kLanguageMismatch, u"the XLIFF is for " + Escaped(file.targetLanguage) +
                                                      u", the document for " + Escaped(header_.TargetLanguage));
    }
    return true;
}

bool MergeHandler::OnUnit(TranslatedUnit&& unit) {
    const std::optional<std::int64_t> number = unit.hasId ? SegmentNumber(unit.id) : std::nullopt;
    if (!number) {
        UnitLeftOut(unit, unit.hasId ? u"not a segment number" : u"has no id");
        return true;
    }
    if (*number < 1 || *number > header_.SegmentCount) {
        // Worded only for the units the report names.
        UnitLeftOut(unit, unitsLeftOut_.size() < kLeftOutShown
                              ? u"no such segment (the document has " + DecimalText(header_.SegmentCount) + u")"
                              : std::u16string());
        return true;
    }
    const auto index = static_cast<std::int32_t>(*number);
    const auto at = static_cast<std::size_t>(index);
    if (named_[at]) {
        // Marked now, and looked at only once every unit is read.
        repeated_[at] = true;
        return true;
    }
    named_[at] = true;
    DocumentReader& reader = editor_.Reader();
    SegmentRecord record;
    SegmentView view;
    std::size_t slot = 0;
    if (unit.tooManyElements) {
        SegmentDecision tooMany;
        tooMany.segment = index;
        tooMany.leftOut = u"holds more than " +
                          GroupedDecimalText(static_cast<std::int64_t>(kMaxInlineElements)) +
                          u" inline elements";
        slot = decisions_.AddDecided(std::move(tooMany));
    } else if (utf8_ ? reader.GetSegmentUtf8(index, view) != kSuccess : reader.GetSegment(index, record) != kSuccess) {
        SegmentDecision unreadable;
        unreadable.segment = index;
        unreadable.leftOut = u"cannot be read in the document (" + Escaped(reader.Message()) + u")";
        slot = decisions_.AddDecided(std::move(unreadable));
    } else if (utf8_) {
        // Only the segment's lines are found here; the worker decodes them.
        slot = decisions_.AddUtf8(index, std::move(unit), view);
    } else {
        slot = decisions_.Add(index, std::move(unit), std::move(record));
    }
    slots_.emplace_back(index, static_cast<std::uint32_t>(slot));
    return true;
}

void MergeHandler::UnitLeftOut(const TranslatedUnit& unit, std::u16string_view reason) {
    ++unitsLeftOutCount_;
    if (unitsLeftOut_.size() < kLeftOutShown) unitsLeftOut_.push_back({0, unit.id, std::u16string(reason)});
}

void MergeHandler::SegmentLeftOut(std::int32_t segment, std::u16string_view reason) {
    ++result_.leftOutCount;
    if (result_.leftOut.size() < kLeftOutShown) result_.leftOut.push_back({segment, {}, std::u16string(reason)});
}

void MergeHandler::Finish() {
    decisions_.Finish();
    // Units mostly come in the document's order, which makes this quick.
    std::sort(slots_.begin(), slots_.end());
    auto next = slots_.begin();
    // The edits go to the editor some thousands at a time, which it may
    // find the lines of at once; a few thousand take little memory.
    constexpr std::size_t kEditsAtOnce = 1 << 14;
    std::vector<DocumentEditor::SegmentEdit> edits;
    const auto flush = [&] {
        editor_.EditSegments(edits);
        edits.clear();
    };
    for (std::int32_t index = 1; index <= header_.SegmentCount; ++index) {
        const auto at = static_cast<std::size_t>(index);
        if (!named_[at]) {
            SegmentLeftOut(index, u"not in the XLIFF");
            continue;
        }
        const std::uint32_t slot = (next++)->second;  // every segment named has its one slot
        if (repeated_[at]) {
            SegmentLeftOut(index, u"in the XLIFF more than once");
            continue;
        }
        SegmentDecision decision = decisions_.Take(slot);
        if (!decision.leftOut.empty()) {
            SegmentLeftOut(index, decision.leftOut);
            continue;
        }
        ++result_.translated;
        if (!decision.remark.empty()) {
            ++result_.remarkCount;
            if (result_.remarks.size() < kLeftOutShown) result_.remarks.push_back({index, {}, std::move(decision.remark)});
        }
        if (decision.targetLine || decision.statusLine) {
            ++result_.changed;
            edits.push_back({index, std::move(decision.targetLine), std::move(decision.statusLine)});
            if (edits.size() == kEditsAtOnce) flush();
        }
    }
    flush();
    for (MergeLeftOut& unit : unitsLeftOut_) {
        if (result_.leftOut.size() == kLeftOutShown) break;
        result_.leftOut.push_back(std::move(unit));
    }
    result_.leftOutCount += unitsLeftOutCount_;
    // The document's header says no target language: the XLIFF's becomes
    // it, unless that says none either (a tool's C or und).
    if (header_.TargetLanguage.empty() && !LanguageNotSet(first_.targetLanguage)) {
        editor_.SetTargetLanguage(first_.targetLanguage);
    }
}

bool MergeHandler::Refuse(Outcome outcome, std::u16string message) {
    refused = true;
    result_.outcome = outcome;
    result_.message = std::move(message);
    return false;
}

}  // namespace morbanek
