// Recognising a translated file's content by its bytes: what the conversion
// wrote for a segment's text, unchanged, needs no inline model to compare.
#pragma once

#include <string_view>

#include "reader/InlineModel.h"

namespace morbanek {

// True when the UTF-8 bytes `xml` are exactly what the conversion writes
// between <source> and </source> (or <target> and </target>) for the QVR
// markup `markup`. Safe to call from several threads at once; throws only
// std::bad_alloc.
[[nodiscard]] bool WrittenByConversion(std::string_view xml, std::u16string_view markup);
// The same for `markup` in valid UTF-8 (as DocumentReader::GetSegmentUtf8
// hands it out), written as the conversion writes a UTF-8 document: the
// same answer as for its UTF-16 form, without decoding it. Any thread;
// throws only std::bad_alloc.
[[nodiscard]] bool WrittenByConversionUtf8(std::string_view xml, std::string_view markup);

// True when TakenAs(content, preserve) is empty, without making it.
[[nodiscard]] bool TakenAsEmpty(const InlineContent& content, bool preserve);

}  // namespace morbanek
