// How converting QVR markup reads a bx and a later ex back: as one g.
#pragma once

#include <optional>
#include <string>

#include "reader/InlineModel.h"

namespace morbanek {

// The ids of a bx and of the later ex that PairedAsConverted made one g of.
struct TagPair {
    std::u16string start;
    std::u16string end;
};

// `content` with each bx and a later ex of the same list that pair by
// nesting made one g around what stands between them (at every depth), as
// converting QVR markup reads such a pair back; everything else as it was.
// `otherTags`, when given, gets the first such pair whose ex does not close
// the bx's tag (its id is not '/' and the bx's id up to the first white
// space), nullopt when there is none: QVR cannot hold such a pair apart
// from a g of the bx's id.
[[nodiscard]] InlineContent PairedAsConverted(const InlineContent& content,
                                              std::optional<TagPair>* otherTags = nullptr);

// True when `content` holds no native code, no bx (kUnpairedStart), no
// empty text and no two texts in a row, at any depth: then
// PairedAsConverted(WithNativeCodeConverted(content)) (TargetMarkup.h) is
// `content` itself and names no pair, which lets a target be compared as it
// stands. Most targets are. Any thread.
[[nodiscard]] bool ComparesAsItStands(const InlineContent& content);

}  // namespace morbanek
