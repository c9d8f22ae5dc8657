#include "conversion/LineWriter.h"

#include "conversion/modMorbanek.h"

#include <limits>
#include <stdexcept>

#include "text/Unicode.h"

namespace morbanek {

std::int32_t EncodeUtf8(std::u16string_view text, std::vector<std::uint8_t>& bytes) {
    std::size_t total = 0;
    ForEachUtf8Byte(text, [&total](std::uint8_t) { ++total; });
    if (total == 0) {
        bytes.clear();
        return 0;
    }
    if (total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("a line is too long to encode");
    }
    // Every byte is written below; resizing without clearing first spares
    // zeroing the part of the array that the last text already used.
    bytes.resize(total);
    std::uint8_t* out = bytes.data();
    ForEachUtf8Byte(text, [&out](std::uint8_t b) { *out++ = b; });
    return static_cast<std::int32_t>(total);
}

void LineWriter::WriteLine(std::int32_t level, std::u16string_view text) {
    line_.assign(static_cast<std::size_t>(level > 0 ? level : 0), u' ');
    line_ += text;
    view_.AppendLine(line_);
    line_ += u"\r\n";
    const std::int32_t count = EncodeUtf8(line_, bytes_);
    if (count > 0) OutputFile.Write(bytes_.data(), static_cast<std::size_t>(count));
}

}  // namespace morbanek
