// The core's UTF-16 texts as the window's widgets take them.
#pragma once

#include <QString>
#include <QStringView>
#include <string_view>

namespace morbanek {

// A copy of `text` as a QString, unit for unit (lone surrogates included).
inline QString FromU16(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

}  // namespace morbanek
