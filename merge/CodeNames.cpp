#include "merge/CodeNames.h"

#include <algorithm>
#include <cstdint>
#include <optional>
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

// The unnamed codes of `target` that no code of the source named, in the
// order of their ids where all are numbers, else in the order they first
// appear, take the ids of the elements the document's
// target adds to its source's (an element beyond as many of its kind and id
// as the source holds), in their order, where the kinds and the counts
// agree: a file numbers the codes a target adds as it meets them.
void NameAddedCodes(const InlineContent& target, const InlineContent& documentSource,
                    const InlineContent& documentTarget, Names& names) {
    std::vector<const InlineNode*> ours, sources, theirs;
    std::vector<std::size_t> unusedCloses;
    Elements(target, ours, unusedCloses);
    Elements(documentSource, sources, unusedCloses);
    Elements(documentTarget, theirs, unusedCloses);
    std::vector<const InlineNode*> leftover, added;
    Names seen;
    for (const InlineNode* node : ours) {
        if (!Unnamed(*node)) continue;
        const std::u16string fileId = node->id.substr(1);
        if (names.count(fileId) != 0 || !seen.emplace(fileId, u"").second) continue;
        leftover.push_back(node);
    }
    if (leftover.empty()) return;
    // Numbered ids are taken in their order, which is the order a file
    // numbered the added codes in, however the translator moved them.
    const auto number = [](const InlineNode* node) {
        std::uint64_t value = 0;
        for (std::size_t i = 1; i < node->id.size(); ++i) {
            const char16_t c = node->id[i];
            if (c < u'0' || c > u'9' || i > 12) return std::optional<std::uint64_t>();
            value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        }
        return node->id.size() > 1 ? std::optional(value) : std::nullopt;
    };
    if (std::all_of(leftover.begin(), leftover.end(), [&](const InlineNode* n) { return number(n).has_value(); })) {
        std::stable_sort(leftover.begin(), leftover.end(),
                         [&](const InlineNode* a, const InlineNode* b) { return *number(a) < *number(b); });
    }
    std::vector<bool> used(sources.size(), false);
    for (const InlineNode* node : theirs) {
        bool matched = false;
        for (std::size_t i = 0; i < sources.size() && !matched; ++i) {
            if (!used[i] && sources[i]->kind == node->kind && sources[i]->id == node->id) matched = used[i] = true;
        }
        if (!matched) added.push_back(node);
    }
    if (added.size() != leftover.size()) return;
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (added[i]->kind != leftover[i]->kind) return;
    }
    for (std::size_t i = 0; i < added.size(); ++i) names.emplace(leftover[i]->id.substr(1), added[i]->id);
}

}  // namespace

bool HoldsUnnamedCodes(const TranslatedUnit& unit) {
    return (unit.source && HoldsUnnamed(*unit.source)) || (unit.target && HoldsUnnamed(*unit.target));
}

bool NameCodesByPlace(TranslatedUnit& unit, const InlineContent& documentSource, const InlineContent& documentTarget) {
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
    if (unit.target) NameAddedCodes(*unit.target, documentSource, documentTarget, names);
    std::optional<InlineContent> source = unit.source, target = unit.target;
    if (!Rename(*source, names) || (target && !Rename(*target, names))) return false;
    unit.source = std::move(source);
    unit.target = std::move(target);
    return true;
}

}  // namespace morbanek
