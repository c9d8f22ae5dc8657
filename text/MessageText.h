// Pieces of the messages the user reads: quoted paths and texts, numbers
// and sizes. Text from a document or a path may hold anything, so every
// piece that quotes it shows control characters as escapes: a message must
// never retitle, clear, reorder or otherwise drive the terminal it is
// printed on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morbanek {

// `text` with every character that is not printable shown as an escape:
// C0 controls and DEL as \x1b; C1 controls, the line and paragraph
// separators (a window breaks its line at them) and the bidirectional
// embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069) as
// \u0085, \u2028 and \u202e; a byte of a file name that is not UTF-8 (held
// as U+DC80..U+DCFF) as the byte, \xe9; and any other lone surrogate as
// \ud800. A backslash stays a backslash.
[[nodiscard]] std::u16string Escaped(std::u16string_view text);

// `path` whole between double quotes, escaped: its end, the file's own
// name, matters most, so nothing is cut.
[[nodiscard]] std::u16string QuotedPath(std::u16string_view path);

// `text` between double quotes, escaped, cut after its first 40 code units
// (39 when a surrogate pair would be split) with an ellipsis: for values
// quoted from a document, which may be huge.
[[nodiscard]] std::u16string QuotedText(std::u16string_view text);

// Decimal digits of `value`, with a minus sign when it is negative.
[[nodiscard]] std::u16string DecimalText(std::int64_t value);

// DecimalText with a comma between groups of three digits, "1,000,000",
// whatever the locale, as the rest of the messages are in English.
[[nodiscard]] std::u16string GroupedDecimalText(std::int64_t value);

// A size for people: "812 bytes", "3.4 kB", "19.5 MB", "2.3 GB" (powers of
// 1000, one decimal above a kilobyte).
[[nodiscard]] std::u16string SizeText(std::uint64_t bytes);

}  // namespace morbanek
