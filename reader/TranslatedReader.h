// The translated reader interface: the only way the merge reads a file that
// comes back from a translator. One pass, in document order, each file of
// it and each complete unit handed to a handler in the shared inline model
// (InlineModel.h), in memory that does not grow with the file's content (a
// format whose units' ids must be unique keeps those ids). Which reader
// a file gets is decided by formats/ from its root element.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/InlineModel.h"

namespace morbanek {

// What the translated file says of one of the documents it holds (an XLIFF
// <file>), each empty when it is missing.
struct TranslatedFileInfo {
    std::u16string original;
    std::u16string sourceLanguage;
    std::u16string targetLanguage;
    std::u16string datatype;
    std::uint64_t line = 0;  // of its start tag
};

struct TranslatedUnit;

// How a format numbers the inline elements of the files it writes, where its
// ids are not the document's tags themselves: constant, shared by every unit
// that points to it.
class InlineIdRule {
public:
    // Gives each element of `source` and `target`, contents in the shared
    // model whose ids are the document's tags (the inner text of each QVR
    // tag, as the conversion writes them), the id the format's output gives
    // it for that segment, in place. Nothing else changes. Safe to call from
    // several threads at once; throws only std::bad_alloc.
    virtual void Number(InlineContent& source, InlineContent& target) const = 0;

protected:
    ~InlineIdRule() = default;
};

// How a format's states speak of a document's statuses: a table of the
// format's own, constant, shared by every unit that points to it.
class StateRule {
public:
    // The status that `unit`'s state asks for a segment whose status is
    // `documentStatus`: nullopt when its state says what `documentStatus`
    // says (or nothing), so that the status line keeps its bytes. Safe to
    // call from several threads at once; throws only std::bad_alloc.
    [[nodiscard]] virtual std::optional<std::u16string> StatusFor(const TranslatedUnit& unit,
                                                                  std::u16string_view documentStatus) const = 0;

protected:
    ~StateRule() = default;
};

// How a format writes the content of a segment's source and target, so that
// a merge knows a content the conversion wrote by its bytes alone: constant,
// shared by every unit that points to it.
class WrittenRule {
public:
    // True when `unit`'s sourceXml (or, with `target`, its targetXml) is
    // exactly what the format's writer writes for that side of a segment
    // whose QVR markup is `sourceMarkup` and `targetMarkup`, and what else the
    // unit carries for its codes (codeData) is what the writer wrote with
    // it: so that the side reads as the conversion's content for its markup.
    // False for a side without bytes. Safe to call from several threads at
    // once; throws only std::bad_alloc.
    [[nodiscard]] virtual bool Written(const TranslatedUnit& unit, bool target, std::u16string_view sourceMarkup,
                                       std::u16string_view targetMarkup) const = 0;

protected:
    ~WrittenRule() = default;
};

// One unit of translation (an XLIFF <trans-unit>, at any depth of groups).
struct TranslatedUnit {
    std::u16string id;   // the unit's id as the parser gives it back
    bool hasId = false;  // false: the unit has no id (and id is empty)
    std::uint64_t line = 0;  // of its start tag, for messages
    // The unit's own source and target; those of alternatives (<alt-trans>,
    // <seg-source> and the like) are not taken. nullopt: the unit has none;
    // an empty content: an empty element.
    std::optional<InlineContent> source;
    std::optional<InlineContent> target;
    // xml:space="preserve" in effect at the source and the target: set on
    // them or on any ancestor, the nearest xml:space deciding ("default"
    // resets, other values count as absent). False when the element is
    // missing.
    bool sourcePreserve = false;
    bool targetPreserve = false;
    std::optional<std::u16string> state;  // the target's state
    std::optional<std::u16string> subState;  // a finer state beside it, where the format has one
    bool approved = false;                   // the unit says its translation is approved
    // How `state` (with `subState` and `approved`) becomes the segment's
    // status; null: the state is the status itself, written as it stands
    // when it differs (as Morbanek's XLIFF 1.1 files carry it).
    const StateRule* stateRule = nullptr;
    // How the format numbered the document's tags where it wrote the file;
    // null: the ids are the tags themselves. A unit whose source holds the
    // document's source as the rule numbers it has its target's ids mapped
    // back to the document's tags through it.
    const InlineIdRule* idRule = nullptr;
    // The type the file gives each inline element of the source and of the
    // target (XLIFF 1.2's ctype), in document order, an empty one for an
    // element without; empty lists where the format has no types.
    std::vector<std::u16string> sourceTypes;
    std::vector<std::u16string> targetTypes;
    // How the file lays out the source and the target; kNoBoundaries when
    // the element is missing.
    ContentLayout sourceLayout = ContentLayout::kNoBoundaries;
    ContentLayout targetLayout = ContentLayout::kNoBoundaries;
    // Why the target, which the unit has, is not to be taken (worded by the
    // reader for the report, as in "its target holds the code <ph id="3">,
    // which its source does not"); empty when nothing stands against it.
    std::u16string targetLeftOut;
    // The source or the target holds more inline elements than the reader
    // keeps (kMaxInlineElements): its content stops short.
    bool tooManyElements = false;
    // The source's and the target's content as the file writes it between
    // the element's start and end tags, in UTF-8, where the reader vouches
    // that the same bytes, as writtenRule's format writes them, read as
    // `source` and `target` (the inline elements unprefixed in the
    // document's namespace, no entity of a document type, the content of
    // one element alone); nullopt where it does not, which a reader may
    // always say. A merge recognises a content that is what the conversion
    // wrote by these bytes alone.
    std::optional<std::string> sourceXml;
    std::optional<std::string> targetXml;
    // How the unit's format writes those bytes; null: as the conversion's
    // XLIFF 1.1 output writes them between <source> and </source>.
    const WrittenRule* writtenRule = nullptr;
    // The texts a format gives the unit's codes apart from its content (an
    // XLIFF 2 <data>), in the order of their numbers, for writtenRule; empty
    // where it has none or the reader carries none.
    std::vector<std::u16string> codeData;
};

// What a reader's user (the merge) implements to receive a file as it is read.
class TranslatedHandler {
public:
    virtual ~TranslatedHandler() = default;
    // Called at the start of each document the file holds, before its
    // units; false stops reading with kStopped.
    virtual bool OnFile(const TranslatedFileInfo& file) = 0;
    // Called for each complete unit, in document order; false stops reading
    // with kStopped.
    virtual bool OnUnit(TranslatedUnit&& unit) = 0;
    // The cancel: called before each piece the reader parses, at most a few
    // hundred KiB apart, also inside a token of many MiB (a comment, a long
    // text) where no other call comes; false stops reading with kStopped.
    virtual bool KeepReading() { return true; }
};

class TranslatedReader {
public:
    virtual ~TranslatedReader() = default;

    // Reads the regular file at `systemPath` (the bytes handed to open(2))
    // and calls `handler` as it goes; returns the first problem (see
    // TranslatedResult::Code), after which the handler is not called again.
    // Units before a problem have been handed out. The handler is called on
    // the calling thread alone, whatever threads the reader parses on.
    // Exceptions of the handler and std::bad_alloc propagate. One call at a
    // time.
    virtual TranslatedResult Read(const std::string& systemPath, TranslatedHandler& handler) = 0;

    // Opens the file at `systemPath` as Read does, without reading it, and
    // closes it again: Ok, or kCannotRead for a file that is missing, cannot
    // be opened or is not a regular file. Never waits for a FIFO's writer.
    virtual TranslatedResult Look(const std::string& systemPath) = 0;
};

// Makes the reader for one merge; never returns nullptr.
using TranslatedReaderFactory = std::function<std::unique_ptr<TranslatedReader>()>;

}  // namespace morbanek
