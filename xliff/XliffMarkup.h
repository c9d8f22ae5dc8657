// What XLIFF 1.x makes of a document's texts and names: attribute values,
// inline content, the xml:space rule and the output's name. The conversion's
// header (conversion/modMorbanek.h) gives these under its own names; here
// they are in a namespace of their own, so that the two never clash.
#pragma once

#include <string>
#include <string_view>

namespace morbanek::xliff {

// `text` as an XML attribute value that reads back as `text`: & < > " and
// TAB, LF, CR become references, and characters that XML 1.0 does not allow
// become U+FFFD. Apostrophes are left, since every attribute is in double quotes.
[[nodiscard]] std::u16string EscapeMarkup(std::u16string_view text);

// A segment text, taken as markup, as XLIFF inline content. Tags pair by
// nesting alone: a paired start and end become <g id="..."> and </g>, an
// empty tag <x id="..."/>, a start tag without end <bx id="..."/>, an end tag
// without start <ex id="..."/>; the id is the tag's inner text, escaped as
// EscapeMarkup does. Everything else passes unchanged except what would make
// the result malformed or read back differently: a stray & becomes &amp;, a
// < without a later > &lt;, a > after ]] &gt;, a CR &#13; (a reader would
// turn a raw one into LF), and characters XML 1.0 does not allow U+FFFD. The
// result is always well-formed XML content; it never fails.
[[nodiscard]] std::u16string ConvertInlineTags(std::u16string_view text);

// True when `content` (what ConvertInlineTags returns) holds white space that
// an XLIFF reader may change under XML's default rule: a TAB, LF or CR (raw
// or as a reference), two white-space characters in a row, a text between or
// inside inline elements that is only white space, or white space at the
// start or the end of its text (tags left out) or of an inline element's
// text, where white space is every character Python's str.isspace() takes
// (IsUnicodeSpace: U+00A0, U+2028, U+3000, ...), since Translate Toolkit
// strips those there. Such a unit is written with xml:space="preserve", so
// that its text reads back exactly.
[[nodiscard]] bool WhitespaceMatters(std::u16string_view content);

// The path of the XLIFF file for the document at `path`: `path` without its
// last three characters, whatever they are, followed by "xlf". The empty
// text when no such name stays the document's own: when the document's name
// (after the last '/') is shorter than three characters, so that the cut
// would reach into its folder's name, or when the cut would split a
// surrogate pair.
[[nodiscard]] std::u16string OutputPathFor(std::u16string_view path);

}  // namespace morbanek::xliff
