#include "xliff/Xliff12InlineIds.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "text/MessageText.h"

namespace morbanek::xliff {

namespace {

using Kind = InlineKind;

// One element of the source: its kind and tag, its number, and whether an
// element of the target has taken that number yet.
struct Numbered {
    Kind kind;
    std::u16string tag;
    std::u16string id;
    bool taken = false;
};

bool IsElement(const InlineNode& node) { return node.kind != Kind::kText; }

void NumberSource(InlineContent& content, std::vector<Numbered>& numbered) {
    for (InlineNode& node : content) {
        if (!IsElement(node)) continue;
        std::u16string id = DecimalText(static_cast<std::int64_t>(numbered.size() + 1));
        numbered.push_back({node.kind, std::move(node.id), id});
        node.id = std::move(id);
        if (node.kind == Kind::kPairedStart) NumberSource(node.children, numbered);
    }
}

void NumberTarget(InlineContent& content, std::vector<Numbered>& numbered, std::size_t& next) {
    for (InlineNode& node : content) {
        if (!IsElement(node)) continue;
        // A segment holds a few dozen elements at most: a search in order
        // is all it takes.
        Numbered* match = nullptr;
        for (Numbered& candidate : numbered) {
            if (!candidate.taken && candidate.kind == node.kind && candidate.tag == node.id) {
                match = &candidate;
                break;
            }
        }
        if (match != nullptr) {
            match->taken = true;
            node.id = match->id;
        } else {
            node.id = DecimalText(static_cast<std::int64_t>(++next));
        }
        if (node.kind == Kind::kPairedStart) NumberTarget(node.children, numbered, next);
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
    std::vector<Numbered> numbered;
    NumberSource(source, numbered);
    std::size_t next = numbered.size();
    NumberTarget(target, numbered, next);
}

const InlineIdRule& Xliff12InlineIdRule() { return kRule; }

}  // namespace morbanek::xliff
