#include "merge/WrittenContent.h"

#include <string>

#include "xliff/InlineTags.h"
#include "text/Unicode.h"
#include "text/XmlCharacters.h"

namespace morbanek {

namespace {

// Kept by each thread between segments, so that deciding a run of them
// allocates nothing here.
struct Scratch {
    std::u16string written;
    TagScratch tags;
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

}  // namespace

bool WrittenByConversion(std::string_view xml, std::u16string_view markup) {
    Scratch& s = ThreadScratch();
    s.written.clear();
    AppendInlineTags(markup, s.written, s.tags);
    // The bytes the conversion writes are the UTF-8 form of its UTF-16 text.
    std::size_t at = 0;
    bool same = true;
    ForEachUtf8Byte(s.written, [&](std::uint8_t b) {
        same = same && at < xml.size() && static_cast<std::uint8_t>(xml[at]) == b;
        ++at;
    });
    return same && at == xml.size();
}

bool TakenAsEmpty(const InlineContent& content, bool preserve) {
    if (preserve) return content.empty();
    for (const InlineNode& node : content) {
        if (node.kind != InlineKind::kText) return false;
        for (const char16_t c : node.text) {
            if (!IsXmlSpace(c)) return false;
        }
    }
    return true;
}

}  // namespace morbanek
