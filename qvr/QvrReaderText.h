// What the parts of QvrDocumentReader share: positions and message prefixes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/MessageText.h"

namespace morbanek::qvr {

inline constexpr std::size_t npos = std::u16string::npos;

// "line N: ", the start of a message about line N.
inline std::u16string LinePrefix(std::size_t line) {
    return u"line " + DecimalText(static_cast<std::int64_t>(line)) + u": ";
}

}  // namespace morbanek::qvr
