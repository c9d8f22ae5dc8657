// Reading an XLIFF 1.x file as XLIFF tools write it back: one pass, in
// document order, each <file> and each complete <trans-unit> handed to a
// handler, in memory that does not grow with the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xliff/InlineContent.h"

namespace morbanek {

// The attributes of one <file>, each empty when it is missing.
struct XliffFileInfo {
    std::u16string original;
    std::u16string sourceLanguage;
    std::u16string targetLanguage;
    std::u16string datatype;
    std::uint64_t line = 0;  // of its start tag
};

// One <trans-unit> of a <file>'s <body>, at any depth of <group>s.
struct XliffUnit {
    std::u16string id;   // the id attribute as the parser gives it back
    bool hasId = false;  // false: the unit has no id attribute (and id is empty)
    std::uint64_t line = 0;  // of its start tag, for messages
    // The unit's own <source> and <target>; those of <alt-trans>, <seg-source>
    // and the like are not taken. nullopt: the unit has none; an empty
    // content: <target/> or <target></target>.
    std::optional<InlineContent> source;
    std::optional<InlineContent> target;
    // xml:space="preserve" in effect at <source> and <target>: set on them or
    // on any ancestor, the nearest xml:space deciding ("default" resets, other
    // values count as absent). False when the element is missing.
    bool sourcePreserve = false;
    bool targetPreserve = false;
    std::optional<std::u16string> state;  // the <target>'s state attribute
    // How the file lays out <source> and <target>; kNoBoundaries when the
    // element is missing.
    ContentLayout sourceLayout = ContentLayout::kNoBoundaries;
    ContentLayout targetLayout = ContentLayout::kNoBoundaries;
    // The <source> or the <target> holds more inline elements than the
    // reader keeps (kMaxInlineElements): its content stops short.
    bool tooManyElements = false;
};

// What a reader's user (the merge) implements to receive a file as it is read.
class XliffHandler {
public:
    virtual ~XliffHandler() = default;
    // Called at each <file> start tag, before its units; false stops reading
    // with kStopped.
    virtual bool OnFile(const XliffFileInfo& file) = 0;
    // Called for each complete trans-unit, in document order; false stops
    // reading with kStopped.
    virtual bool OnUnit(XliffUnit&& unit) = 0;
    // Called before each piece of at most kXliffPiece bytes is parsed, also
    // inside a token of many MiB (a comment, a long text) where no other call
    // comes; false stops reading with kStopped.
    virtual bool KeepReading() { return true; }
};

// The most the reader hands the XML parser at once: enough that the calls
// cost nothing, few enough that KeepReading is asked every millisecond or so.
inline constexpr int kXliffPiece = 128 * 1024;

// Reads the regular file at `systemPath` (the bytes handed to open(2)) in
// pieces of kXliffPiece bytes and calls `handler` as it goes; returns the first
// problem (see XliffResult::Code), after which the handler is not called
// again. Units before a problem have been handed out. Exceptions of the
// handler and std::bad_alloc propagate.
XliffResult ReadXliffFile(const std::string& systemPath, XliffHandler& handler);

// Opens the file at `systemPath` as ReadXliffFile does, without reading it,
// and closes it again: Ok, or ReadXliffFile's kCannotRead for a file that
// is missing, cannot be opened or is not a regular file. Never waits for a
// FIFO's writer.
XliffResult LookAtXliffFile(const std::string& systemPath);

// The root element of an XML file, as far as its start tag, for telling
// formats apart by their content.
struct XmlRoot {
    bool readable = false;  // the file is a regular one that could be opened
    bool element = false;   // its start is XML up to the root's start tag
    std::string space;      // the root's namespace, empty for none
    std::string local;      // its local name
    std::string version;    // its version attribute, empty when it has none
};

// Opens the file at `systemPath` as ReadXliffFile does and reads no more
// of it than it takes to reach the root element's start tag (a megabyte at
// most); never fails: `element` is false for a file that is not XML there.
[[nodiscard]] XmlRoot LookAtRootElement(const std::string& systemPath);

// ReadXliffFile for a document already in memory.
XliffResult ReadXliffBytes(std::string_view bytes, XliffHandler& handler);

}  // namespace morbanek
