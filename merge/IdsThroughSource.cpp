/*
 * Restores the document's tags in a returned target by pairing each number the rule gave with the
 * element at the same position in the unnumbered content. NumberSegment prepares both forms;
 * MapThroughSource then rewrites the ids in a copy of the target through a Mapper. The lookup
 * tables hold views and pointers into the segment and the unit, so both must stay alive and
 * unchanged while a Mapper is in use.
 */
#include "merge/IdsThroughSource.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace morbanek {

namespace {

using Kind = InlineKind;

bool IsElement(const InlineNode& node) { return node.kind != Kind::kText; }

// A number the rule gave, and the element it numbers.
struct Entry {
    std::u16string_view number;
    const InlineNode* element;
};

// `numbered` is `original` with other ids, node for node.
void Collect(const InlineContent& numbered, const InlineContent& original, std::vector<Entry>& out) {
    for (std::size_t i = 0; i < numbered.size() && i < original.size(); ++i) {
        if (!IsElement(numbered[i])) continue;
        out.push_back({numbered[i].id, &original[i]});
        // Children follow their parent directly, so entries are in document order and Find's first
        // match is the earliest element.
        if (numbered[i].kind == Kind::kPairedStart) Collect(numbered[i].children, original[i].children, out);
    }
}

const InlineNode* Find(const std::vector<Entry>& entries, std::u16string_view number) {
    for (const Entry& entry : entries) {
        if (entry.number == number) return entry.element;
    }
    return nullptr;
}

// The type the unit's source gives each id, the first element of it deciding.
void CollectTypes(const InlineContent& content, const std::vector<std::u16string>& types, std::size_t& at,
                  std::vector<std::pair<std::u16string_view, std::u16string_view>>& out) {
    for (const InlineNode& node : content) {
        if (!IsElement(node)) continue;
        // `at` counts native code too, and goes on past the end of `types`, so positions stay
        // aligned: for an <x/> followed by a pair holding another, the indexes are 0, 1 and 2.
        if (at < types.size()) out.emplace_back(node.id, types[at]);
        ++at;
        if (node.kind == Kind::kPairedStart) CollectTypes(node.children, types, at, out);
    }
}

class Mapper {
public:
    Mapper(const TranslatedUnit& unit, const NumberedSegment& segment) : types_(unit.targetTypes) {
        Collect(segment.numberedSource, segment.source, fromSource_);
        Collect(segment.numberedTarget, segment.target, fromTarget_);
        std::size_t at = 0;
        if (unit.source) CollectTypes(*unit.source, unit.sourceTypes, at, sourceTypes_);
    }

    bool Map(InlineContent& content, MappedTarget& result) {
        for (InlineNode& node : content) {
            if (!IsElement(node)) continue;
            // Taken before native code is skipped, since each element uses up a place in the
            // target's types.
            const std::size_t at = elements_++;
            // Native code is written as its code, whatever its id.
            if (node.kind == Kind::kNativeCode) continue;
            // The source wins when both sides use a number; the current target supplies only
            // numbers the source lacks.
            const InlineNode* element = Find(fromSource_, node.id);
            if (element == nullptr) element = Find(fromTarget_, node.id);
            if (element == nullptr) {
                result.problem = UnknownInlineIdReason(node.id);
                return false;
            }
            if (element->kind != node.kind) {
                result.problem = OtherInlineKindReason(node.id);
                return false;
            }
            // Must come before the id is replaced: the source's types are keyed by the unit's
            // numbers, not by the document's tags.
            NoteType(node.id, at, result);
            node.id = element->id;
            if (node.kind == Kind::kPairedStart && !Map(node.children, result)) return false;
        }
        return true;
    }

private:
    void NoteType(std::u16string_view id, std::size_t at, MappedTarget& result) const {
        if (at >= types_.size() || types_[at].empty()) return;
        for (const auto& [sourceId, sourceType] : sourceTypes_) {
            if (sourceId != id) continue;
            if (!sourceType.empty() && sourceType != types_[at]) {
                result.typesDiffer.push_back({std::u16string(id), types_[at], std::u16string(sourceType)});
            }
            // Ends at the first source element with this id, even when its type is empty or equal,
            // so later duplicates add no difference.
            return;
        }
    }

    const std::vector<std::u16string>& types_;
    std::vector<Entry> fromSource_, fromTarget_;
    std::vector<std::pair<std::u16string_view, std::u16string_view>> sourceTypes_;
    std::size_t elements_ = 0;  // the target's elements so far, in document order
};

}  // namespace

NumberedSegment NumberSegment(const InlineIdRule& rule, InlineContent source, InlineContent target) {
    NumberedSegment segment;
    // Copied before the moves below; Collect needs the numbered and unnumbered lists to match node
    // for node.
    segment.numberedSource = source;
    segment.numberedTarget = target;
    rule.Number(segment.numberedSource, segment.numberedTarget);
    segment.source = std::move(source);
    segment.target = std::move(target);
    return segment;
}

MappedTarget MapThroughSource(const InlineContent& target, const TranslatedUnit& unit, const NumberedSegment& segment) {
    MappedTarget result;
    InlineContent mapped = target;
    Mapper mapper(unit, segment);
    // A failure part way leaves `mapped` half rewritten, so it is dropped whole; type differences
    // noted before the failure stay in the result.
    if (mapper.Map(mapped, result)) result.content = std::move(mapped);
    return result;
}

}  // namespace morbanek
