/*
 * Rebuilds inline content so that an unpaired start and a later unpaired end in one list become a
 * single paired node, using a stack of open positions. A second, cheaper check walks the same tree
 * without copying and tells when that rebuilding would change nothing. Both recurse into paired
 * nodes' children.
 */
#include "merge/PairedTags.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace morbanek {

namespace {

// True when an ex of id `end` closes the tag a bx of id `start` opens.
bool Closes(std::u16string_view end, std::u16string_view start) {
    std::size_t name = 0;
    while (name < start.size() && start[name] != u' ' && start[name] != u'\t' && start[name] != u'\n' &&
           start[name] != u'\r') {
        ++name;
    }
    // The size test comes first, so `front()` never sees an empty `end`. For start `a href="x"`,
    // `name` is 1 and only `/a` matches.
    return end.size() == name + 1 && end.front() == u'/' && end.substr(1) == start.substr(0, name);
}

}  // namespace

InlineContent PairedAsConverted(const InlineContent& content, std::optional<TagPair>* otherTags) {
    using Kind = InlineNode::Kind;
    InlineContent out;
    std::vector<std::size_t> open;  // positions in `out` of bx waiting for their ex
    for (const InlineNode& node : content) {
        if (node.kind == Kind::kUnpairedEnd && !open.empty()) {
            const std::size_t at = open.back();
            open.pop_back();
            // Must read `out[at]` before the erase below; the first mismatch found is kept, even
            // across recursion.
            if (otherTags != nullptr && !otherTags->has_value() && !Closes(node.id, out[at].id)) {
                *otherTags = TagPair{out[at].id, node.id};
            }
            InlineNode g;
            g.kind = Kind::kPairedStart;
            g.id = out[at].id;
            g.children.assign(out.begin() + static_cast<std::ptrdiff_t>(at) + 1, out.end());
            // Positions still in `open` are all below `at`, so erasing the tail leaves them valid.
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(at), out.end());
            out.push_back(std::move(g));
            continue;
        }
        InlineNode copy = node;
        // The nested call has its own stack, so a start never pairs with an end at another depth.
        if (copy.kind == Kind::kPairedStart) copy.children = PairedAsConverted(copy.children, otherTags);
        if (copy.kind == Kind::kUnpairedStart) open.push_back(out.size());
        out.push_back(std::move(copy));
    }
    return out;
}

bool ComparesAsItStands(const InlineContent& content) {
    for (std::size_t i = 0; i < content.size(); ++i) {
        const InlineNode& node = content[i];
        switch (node.kind) {
            case InlineKind::kText:
                // `WithNativeCodeConverted` drops empty texts and joins neighbours, so such
                // content would not come back equal.
                if (node.text.empty() || (i > 0 && content[i - 1].kind == InlineKind::kText)) return false;
                break;
            case InlineKind::kNativeCode:
            case InlineKind::kUnpairedStart: return false;
            case InlineKind::kPairedStart:
                if (!ComparesAsItStands(node.children)) return false;
                break;
            // An unpaired end is harmless here: without a start before it, it is copied unchanged.
            default: break;
        }
    }
    return true;
}

}  // namespace morbanek
