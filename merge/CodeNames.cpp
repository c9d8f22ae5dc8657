#include "merge/CodeNames.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morbanek {

namespace {

using Kind = InlineNode::Kind;
using Names = std::unordered_map<std::u16string, std::u16string>;

bool Unnamed(const InlineNode& node) { return !node.id.empty() && node.id.front() == kUnnamedCode; }

bool HoldsUnnamed(const InlineContent& content) {
    for (const InlineNode& node : content) {
        if (node.kind != Kind::kText && Unnamed(node)) return true;
        if (node.kind == Kind::kPairedStart && HoldsUnnamed(node.children)) return true;
    }
    return false;
}

// The elements of `content` in document order, a pair's children after it;
// `ends` counts, for each element, the pairs that close right after it, so
// that two lists agree in nesting as well.
void Elements(const InlineContent& content, std::vector<const InlineNode*>& out, std::vector<std::size_t>& closes) {
    for (const InlineNode& node : content) {
        if (node.kind == Kind::kText) continue;
        out.push_back(&node);
        closes.push_back(0);
        if (node.kind == Kind::kPairedStart) {
            const std::size_t before = out.size();
            Elements(node.children, out, closes);
            // A pair without elements inside closes right after itself.
            ++closes[out.size() > before ? out.size() - 1 : before - 1];
        }
    }
}

bool Rename(InlineContent& content, const Names& names) {
    for (InlineNode& node : content) {
        if (node.kind == Kind::kText) continue;
        if (Unnamed(node)) {
            const auto found = names.find(node.id.substr(1));
            if (found == names.end()) return false;
            node.id = found->second;
        }
        if (node.kind == Kind::kPairedStart && !Rename(node.children, names)) return false;
    }
    return true;
}

}  // namespace

bool HoldsUnnamedCodes(const TranslatedUnit& unit) {
    return (unit.source && HoldsUnnamed(*unit.source)) || (unit.target && HoldsUnnamed(*unit.target));
}

bool NameCodesByPlace(TranslatedUnit& unit, const InlineContent& documentSource) {
    if (!unit.source) return false;
    std::vector<const InlineNode*> ours, theirs;
    std::vector<std::size_t> ourCloses, theirCloses;
    Elements(*unit.source, ours, ourCloses);
    Elements(documentSource, theirs, theirCloses);
    if (ours.size() != theirs.size() || ourCloses != theirCloses) return false;
    Names names;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const InlineNode& mine = *ours[i];
        const InlineNode& document = *theirs[i];
        if (mine.kind != document.kind) return false;
        if (!Unnamed(mine)) {
            if (mine.id != document.id) return false;
            continue;
        }
        const auto [at, added] = names.emplace(mine.id.substr(1), document.id);
        if (!added && at->second != document.id) return false;
    }
    std::optional<InlineContent> source = unit.source, target = unit.target;
    if (!Rename(*source, names) || (target && !Rename(*target, names))) return false;
    unit.source = std::move(source);
    unit.target = std::move(target);
    return true;
}

}  // namespace morbanek
