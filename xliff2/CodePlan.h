// The numbering of one unit's codes (Xliff2Codes.h states it), worked out
// once per unit in the text's own code units, for the writer and for
// Xliff2CodesOf alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xliff/InlineTags.h"

namespace morbanek::xliff2 {

// A code's type and subType (Xliff2Codes.h's names), as ASCII; empty: none.
struct CodeType {
    std::string_view type;
    std::string_view subType;
};

// The type of the tag from text[open] ('<') to text[close] ('>').
template <class CharT>
[[nodiscard]] CodeType TypeOfTag(std::basic_string_view<CharT> text, std::size_t open, std::size_t close);

// What a unit's codes are. Kept between units (one a thread), so that a run
// of them allocates little; holds views of the texts it was made from, and
// about fifty bytes for each tag of them.
template <class CharT>
class CodePlan {
public:
    using View = std::basic_string_view<CharT>;
    static constexpr int kSource = 0;
    static constexpr int kTarget = 1;

    // Numbers the codes of `source` and `target`, forgetting the last unit.
    void Make(View source, View target);

    // The tags of the source (kSource) or the target (kTarget), in order.
    [[nodiscard]] const std::vector<InlineTag>& Tags(int text) const { return tags_[text]; }
    // The id of tag `k` of a text (a paired end tag: its start's), from 1.
    [[nodiscard]] std::uint32_t Id(int text, std::size_t k) const { return ids_[text][k]; }
    // The number of the data of tag `k` of a text, from 1.
    [[nodiscard]] std::uint32_t Data(int text, std::size_t k) const { return data_[text][k]; }
    // The texts of the unit's data, data number n at n - 1.
    [[nodiscard]] const std::vector<View>& DataTexts() const { return dataTexts_; }

private:
    std::uint32_t DataOf(View tag);
    std::uint32_t IdOf(int text, std::uint64_t key);

    std::vector<InlineTag> tags_[2];
    std::vector<std::size_t> open_;
    std::vector<std::uint32_t> ids_[2];
    std::vector<std::uint32_t> data_[2];
    std::vector<View> dataTexts_;
    // The source's codes by their key (kind and data), in order, and how
    // many of each the target has taken; a small unit searches instead.
    std::vector<std::uint64_t> sourceKeys_;
    std::vector<std::uint64_t> targetKeys_;
    std::unordered_map<View, std::uint32_t> dataIndex_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> sourceByKey_;
    std::unordered_map<std::uint64_t, std::size_t> takenByKey_;
    bool large_ = false;
    std::uint32_t nextId_ = 1;
};

}  // namespace morbanek::xliff2
