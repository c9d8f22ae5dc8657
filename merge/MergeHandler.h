// The merge's reading half: takes the XLIFF's units one at a time, decides
// for each segment whether its translation comes in, and turns the decisions
// into the merged document's edits and the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "merge/DecisionBatches.h"
#include "merge/MergeDocument.h"
#include "merge/QvrEdits.h"
#include "merge/XliffReader.h"
#include "reader/QvrDocumentReader.h"

namespace morbanek {

class MergeHandler final : public XliffHandler {
public:
    // `reader` is the open document and `header` its header; both outlive
    // the handler. Refusals and the report go into `result`.
    MergeHandler(QvrDocumentReader& reader, const DocumentHeader& header, MergeResult& result);

    // Refuses (returns false, `refused` set) a second <file> that names
    // another document, a target language that is not one line of text
    // (IsLineText), and one that is not the document's.
    bool OnFile(const XliffFileInfo& file) override;
    // Takes the unit for the segment its id names; a unit that names none, or
    // one of a segment already taken, is left out with its reason.
    bool OnUnit(XliffUnit&& unit) override;
    // After the whole file: the edits of every merged segment (and of the
    // header's target language when the document has none), and the report's
    // counts and left-out list in the document's order.
    void Finish(QvrEdits& edits);

    bool refused = false;

private:
    bool Refuse(MergeResult::Outcome outcome, std::u16string message);
    void Apply(SegmentDecision& decision, QvrEdits& edits) const;
    void SetTargetLanguage(QvrEdits& edits) const;

    QvrDocumentReader& reader_;
    const DocumentHeader& header_;
    MergeResult& result_;
    // Per segment: its decision's slot, kNone or kRepeated.
    static constexpr std::uint32_t kNone = ~0u, kRepeated = ~0u - 1;
    std::vector<std::uint32_t> decisionOf_;
    DecisionBatches decisions_;
    std::vector<MergeLeftOut> unitsLeftOut_;
    XliffFileInfo first_;
    int files_ = 0;
};

}  // namespace morbanek
