#include "xliff/Xliff12InlineIds.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/MessageText.h"
#include "xliff/InlineIds.h"

namespace morbanek::xliff {

namespace {

bool IsElement(const InlineNode& node) { return node.kind != InlineKind::kText; }

// The source's tags, one after the other, for InlineIds to key its elements
// by (it keeps places in one text).
void CollectTags(const InlineContent& content, std::u16string& tags) {
    for (const InlineNode& node : content) {
        if (!IsElement(node)) continue;
        tags += node.id;
        if (node.kind == InlineKind::kPairedStart) CollectTags(node.children, tags);
    }
}

void NumberSource(InlineContent& content, InlineIds<char16_t>& ids, std::u16string_view tags, std::size_t& at) {
    for (InlineNode& node : content) {
        if (!IsElement(node)) continue;
        const std::size_t length = node.id.size();
        node.id = DecimalText(ids.Take(node.kind, at, tags.substr(at, length)));
        at += length;
        if (node.kind == InlineKind::kPairedStart) NumberSource(node.children, ids, tags, at);
    }
}

void NumberTarget(InlineContent& content, InlineIds<char16_t>& ids) {
    for (InlineNode& node : content) {
        if (!IsElement(node)) continue;
        node.id = DecimalText(ids.Take(node.kind, 0, node.id));
        if (node.kind == InlineKind::kPairedStart) NumberTarget(node.children, ids);
    }
}

class Rule final : public InlineIdRule {
public:
    void Number(InlineContent& source, InlineContent& target) const override {
        NumberXliff12InlineElements(source, target);
    }
};

// Constant and without state: every merge shares it.
const Rule kRule;

}  // namespace

void NumberXliff12InlineElements(InlineContent& source, InlineContent& target) {
    // The writer's numbering itself, so that the merge maps back exactly
    // the ids the 1.2 output gave.
    std::u16string tags;
    CollectTags(source, tags);
    InlineIds<char16_t> ids;
    ids.BeginSource(tags);
    std::size_t at = 0;
    NumberSource(source, ids, tags, at);
    ids.BeginTarget();
    NumberTarget(target, ids);
}

const InlineIdRule& Xliff12InlineIdRule() { return kRule; }

}  // namespace morbanek::xliff
