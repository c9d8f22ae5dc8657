// The inline content of a translated file's source or target as the merge
// compares and writes it, whichever format the file is in, and the result
// every read of such a file returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morbanek {

// The one vocabulary of inline content: what a QVR tag is, what an inline
// element of a translated file is, and what the merge compares. Each format
// maps its own markup to and from it in one place: QVR markup in
// xliff/InlineTags.cpp (finding tags) and merge/ConvertedContent.cpp,
// merge/TargetMarkup.cpp (back to markup); XLIFF 1.x elements in
// xliff/ContentBuilder.cpp (reading) and xliff/InlineTags.cpp (writing);
// XLIFF 2 codes in xliff2/Xliff2Assembly.cpp (reading).
enum class InlineKind : std::uint8_t {
    kText,           // characters
    kPairedStart,    // starts a pair: <b> in QVR, <g> in XLIFF 1.x; in content, the node holds the pair's inside
    kPairedEnd,      // ends a pair: </b>, </g>; a tag of markup only, never a node of content
    kEmpty,          // stands alone: <br/>, <x/>
    kUnpairedStart,  // starts a pair whose end is not there: <b> without </b>, <bx/>
    kUnpairedEnd,    // ends a pair whose start is not there: </b> without <b>, <ex/>
    kNativeCode,     // the original's code carried as characters (XLIFF 1.x ph, it, bpt, ept)
};

// What a kNativeCode node stands for, as XLIFF 1.x tells its native-code
// elements apart; kNone for every other kind.
enum class NativeRole : std::uint8_t {
    kNone,
    kPlaceholder,  // a standalone code: <ph>
    kIsolated,     // a start or end whose partner is elsewhere: <it>
    kBegin,        // the start of a pair of codes: <bpt>
    kEnd,          // the end of a pair of codes: <ept>
};

// One piece of the inline content of a source or target.
struct InlineNode {
    using Kind = InlineKind;
    Kind kind = Kind::kText;
    // Every element kind: its id as the file gives it back, empty when it
    // has none.
    std::u16string id;
    // kText: the characters, references resolved and CDATA sections included,
    // white space as it stands. kNativeCode: the native code, all the
    // character data inside the element, <sub> included. kEmpty,
    // kUnpairedStart, kUnpairedEnd: the character data inside them, which
    // XLIFF does not allow, so normally empty.
    std::u16string text;
    std::vector<InlineNode> children;  // kPairedStart only
    NativeRole role = NativeRole::kNone;

    friend bool operator==(const InlineNode&, const InlineNode&) = default;
};

// An element id that starts with this character (which no document's tag,
// and no XML attribute, can hold) names a code whose tag the file does not
// give, such as an XLIFF 2 code whose <originalData> a tool dropped; the
// rest is the file's own id for it. The merge names such a code by its
// place among the document's tags (merge/CodeNames.h).
inline constexpr char16_t kUnnamedCode = u'\0';

// Never two kText nodes in a row and never an empty kText node: adjacent
// character data is one node, whatever comments, CDATA sections, <mrk> or
// foreign elements stood between its pieces.
using InlineContent = std::vector<InlineNode>;

// The bounds of what a reader takes of one source or target.
// Deeper <g> nesting is refused: the model's nodes nest as the elements
// do, and a file must not be able to exhaust the stack of whatever walks
// or destroys them. Real files nest a handful of levels.
inline constexpr std::size_t kMaxInlineGDepth = 1000;
// More inline elements in one content are refused: each takes about a
// hundred bytes in the model and more in the merge's copies, against a
// dozen in the file, so that without a bound a file of a few MiB could
// take gigabytes. Real segments hold a few dozen.
inline constexpr std::size_t kMaxInlineElements = 10000;

// What reading a translated file, or a fragment of its markup, came to.
struct [[nodiscard]] TranslatedResult {
    enum class Code : std::uint8_t {
        kOk,
        kCannotRead,           // the file cannot be opened or read, or is not a regular file
        kNotWellFormed,        // the XML parser's complaint, with line and column
        kUnsupportedEncoding,  // an encoding other than UTF-8, UTF-16, ISO-8859-1, US-ASCII, or one its bytes contradict
        kNotXliff,             // the root element is not the reader's (for XLIFF 1.x: an XLIFF <xliff>)
        kUnsupportedVersion,   // a version the reader does not read (for XLIFF 1.x: other than 1.0, 1.1 and 1.2)
        kDeclaresEntities,     // a DOCTYPE that declares an entity; none is ever expanded
        kDeclaresDefaults,     // a DOCTYPE that gives an attribute a default value; none is ever used
        kUndefinedEntity,      // a reference to an entity other than XML's five
        kUnexpectedElement,    // an element the unit cannot hold: <note> in a <target>, a second <target>, <g> nested past 1000 levels
        kBrokenRule,           // a rule of the format broken: an id used twice where it must be unique, a
                               // reference that names nothing, codes that do not pair, a value outside its list
        kStopped,              // the handler asked to stop
    };
    Code code = Code::kOk;
    std::uint64_t line = 0;    // where the problem was found, from 1; 0 when it has no place in the text
    std::uint64_t column = 0;  // from 1, counting characters; 0 when line is 0
    std::u16string message;    // for the user, starting "line L, column C: " when it has a place; empty on success

    [[nodiscard]] bool Ok() const { return code == Code::kOk; }
};

// How the file lays out one source or target, read from its characters
// as they stand there. A boundary is the place before an inline element, or
// before the end of a list that holds one (the content's top level or a g's
// children); XLIFF tools that indent inline content (the npm package xliff)
// put a line break and blanks at every boundary, under xml:space="preserve"
// too.
enum class ContentLayout : std::uint8_t {
    kNoBoundaries,  // no list of the content holds an inline element
    kIndented,      // at every boundary the text ends in a line break written as
                    // itself (not as a reference) and one or more blanks or tabs
    kAsWritten,     // some boundary has no such line break
};

}  // namespace morbanek
