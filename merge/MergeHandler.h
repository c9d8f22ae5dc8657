// The merge's reading half: takes the XLIFF's units one at a time, decides
// for each segment whether its translation comes in, and turns the decisions
// into the merged document's edits and the report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "merge/DecisionBatches.h"
#include "merge/MergeDocument.h"
#include "reader/TranslatedReader.h"
#include "reader/DocumentEditor.h"

namespace morbanek {

class MergeHandler final : public TranslatedHandler {
public:
    // `editor` has the document open and `header` is its header; both
    // outlive the handler. Refusals and the report go into `result`.
    MergeHandler(DocumentEditor& editor, const DocumentHeader& header, MergeResult& result);

    // Refuses (returns false, `refused` set) a second <file> that names
    // another document, a target language that is not one line of text
    // (IsLineText), and one that does not agree with the document's
    // (LanguagesAgree).
    bool OnFile(const TranslatedFileInfo& file) override;
    // Takes the unit for the segment its id names; a unit that names none, or
    // one of a segment already taken, is left out with its reason.
    bool OnUnit(TranslatedUnit&& unit) override;
    // After the whole file: the editor's edits of every merged segment (and
    // of the header's target language when the document has none and the
    // file's is set, see LanguageNotSet), and the report's counts, left-out
    // list and remarks in the document's order.
    void Finish();

    bool refused = false;

private:
    bool Refuse(MergeResult::Outcome outcome, std::u16string message);
    void UnitLeftOut(const TranslatedUnit& unit, std::u16string_view reason);
    void SegmentLeftOut(std::int32_t segment, std::u16string_view reason);

    DocumentEditor& editor_;
    const DocumentHeader& header_;
    MergeResult& result_;
    // Per segment, two bits: a unit named it, and more than one did; and
    // the decision's slot of each segment named, in the order of the units,
    // so that a document of millions of segments the XLIFF leaves out costs
    // next to nothing.
    std::vector<bool> named_;
    std::vector<bool> repeated_;
    std::vector<std::pair<std::int32_t, std::uint32_t>> slots_;
    // The document is read as UTF-8 views (DocumentReader::HasUtf8Segments),
    // which the workers decode.
    const bool utf8_;
    DecisionBatches decisions_;
    // The first kLeftOutShown units that name no segment, and their count.
    std::vector<MergeLeftOut> unitsLeftOut_;
    std::int64_t unitsLeftOutCount_ = 0;
    TranslatedFileInfo first_;
    int files_ = 0;
};

}  // namespace morbanek
