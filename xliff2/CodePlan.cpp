/*
 * Numbers the inline tags of a unit's source and target so that a target tag gets the id of its
 * counterpart in the source. Make finds the tags, numbers their distinct texts through DataOf,
 * then gives ids through IdOf, the source first because the target's ids are looked up among them.
 * Units with few tags use linear searches and larger ones hash maps, with the same numbers either
 * way. TypeOfTag stands apart and classifies a single tag by its name.
 */
#include "xliff2/CodePlan.h"

#include "xliff/Escaping.h"

namespace morbanek::xliff2 {

namespace {

// Up to this many tags in a unit, a search beats building maps.
constexpr std::size_t kSmallUnit = 32;

// Packs a code's identity into one integer: the kind from bit 58, then two data numbers of 29 bits
// each. A data number of 2^29 or more would run into the field above it. Data numbers start at 1,
// so an end of 0 marks a code without an end tag.
std::uint64_t KeyOf(InlineKind kind, std::uint32_t data, std::uint32_t dataEnd) {
    return (static_cast<std::uint64_t>(kind) << 58) | (static_cast<std::uint64_t>(data) << 29) | dataEnd;
}

}  // namespace

// The name runs from behind the bracket, and a slash if there is one, to a space, tab, slash or
// the closing bracket: "</b>" gives "b" and "<br/>" gives "br". Other names get an empty type.
template <class CharT>
CodeType TypeOfTag(std::basic_string_view<CharT> text, std::size_t open, std::size_t close) {
    std::size_t begin = open + 1;
    if (begin < close && UnitValue(text[begin]) == '/') ++begin;
    std::size_t end = begin;
    while (end < close) {
        const char32_t c = UnitValue(text[end]);
        if (c == ' ' || c == '\t' || c == '/') break;
        ++end;
    }
    const std::basic_string_view<CharT> name = text.substr(begin, end - begin);
    if (SameInAsciiCase(name, "b")) return {"fmt", "xlf:b"};
    if (SameInAsciiCase(name, "i")) return {"fmt", "xlf:i"};
    if (SameInAsciiCase(name, "u")) return {"fmt", "xlf:u"};
    if (SameInAsciiCase(name, "br")) return {"fmt", "xlf:lb"};
    if (SameInAsciiCase(name, "a")) return {"link", ""};
    if (SameInAsciiCase(name, "img")) return {"image", ""};
    return {};
}

template <class CharT>
void CodePlan<CharT>::Make(View source, View target) {
    FindInlineTags(source, tags_[kSource], open_);
    FindInlineTags(target, tags_[kTarget], open_);
    large_ = tags_[kSource].size() + tags_[kTarget].size() > kSmallUnit;
    dataTexts_.clear();
    sourceKeys_.clear();
    targetKeys_.clear();
    // A small unit leaves the maps as they are, since it does not look at them; the next large one
    // clears them here before use.
    if (large_) {
        dataIndex_.clear();
        sourceByKey_.clear();
        takenByKey_.clear();
    }
    nextId_ = 1;
    const View texts[2] = {source, target};
    for (int text = kSource; text <= kTarget; ++text) {
        const std::vector<InlineTag>& tags = tags_[text];
        std::vector<std::uint32_t>& data = data_[text];
        std::vector<std::uint32_t>& ids = ids_[text];
        data.resize(tags.size());
        ids.assign(tags.size(), 0);
        // All data numbers come first, because the key of a paired start includes the data of its
        // end tag, which stands later in the text.
        for (std::size_t k = 0; k < tags.size(); ++k) {
            data[k] = DataOf(texts[text].substr(tags[k].open, tags[k].close - tags[k].open + 1));
        }
        for (std::size_t k = 0; k < tags.size(); ++k) {
            const InlineTag& tag = tags[k];
            if (tag.kind == InlineKind::kPairedEnd) continue;
            const std::uint32_t end = tag.kind == InlineKind::kPairedStart ? data[tag.partner] : 0;
            ids[k] = IdOf(text, KeyOf(tag.kind, data[k], end));
        }
        // End tags were skipped above and now take the id of their start.
        for (std::size_t k = 0; k < tags.size(); ++k) {
            if (tags[k].kind == InlineKind::kPairedEnd) ids[k] = ids[tags[k].partner];
        }
    }
}

template <class CharT>
std::uint32_t CodePlan<CharT>::DataOf(View tag) {
    if (large_) {
        // The number is used only if the tag's text is new; otherwise emplace leaves the map alone
        // and the earlier number is returned. Source and target share the numbering.
        const auto [at, added] = dataIndex_.emplace(tag, static_cast<std::uint32_t>(dataTexts_.size() + 1));
        if (added) dataTexts_.push_back(tag);
        return at->second;
    }
    for (std::size_t n = 0; n < dataTexts_.size(); ++n) {
        if (dataTexts_[n] == tag) return static_cast<std::uint32_t>(n + 1);
    }
    dataTexts_.push_back(tag);
    return static_cast<std::uint32_t>(dataTexts_.size());
}

// The nth target code with a given key takes the id of the nth source code with that key, and any
// surplus gets a new id. If the source holds the same code twice, with ids 1 and 2, three of them
// in the target get 1, 2 and 3.
template <class CharT>
std::uint32_t CodePlan<CharT>::IdOf(int text, std::uint64_t key) {
    if (text == kSource) {
        const std::uint32_t id = nextId_++;
        if (large_) {
            sourceByKey_[key].push_back(id);
        } else {
            sourceKeys_.push_back(key);
        }
        return id;
    }
    if (large_) {
        const std::size_t taken = takenByKey_[key]++;
        const auto source = sourceByKey_.find(key);
        if (source != sourceByKey_.end() && taken < source->second.size()) return source->second[taken];
        return nextId_++;
    }
    std::size_t taken = 0;
    for (const std::uint64_t earlier : targetKeys_) taken += earlier == key ? 1 : 0;
    targetKeys_.push_back(key);
    // Position i stands for id i + 1, which holds because the source's codes are numbered first,
    // from 1 and without gaps.
    for (std::size_t i = 0; i < sourceKeys_.size(); ++i) {
        if (sourceKeys_[i] != key) continue;
        if (taken == 0) return static_cast<std::uint32_t>(i + 1);
        --taken;
    }
    return nextId_++;
}

// The templates are defined in this source file, so other files can link only against the
// character types instantiated here.
template CodeType TypeOfTag(std::u16string_view, std::size_t, std::size_t);
template CodeType TypeOfTag(std::string_view, std::size_t, std::size_t);
template class CodePlan<char16_t>;
template class CodePlan<char>;

}  // namespace morbanek::xliff2
