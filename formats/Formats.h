// The formats Morbanek knows, and the pipelines run with them: the window
// and the commands name no format, they ask here.
#pragma once

#include <string>
#include <string_view>

#include <memory>
#include <span>

#include "merge/MergeDocument.h"
#include "reader/DocumentEditor.h"
#include "reader/DocumentReader.h"
#include "reader/DocumentWriter.h"
#include "reader/TranslatedReader.h"

namespace morbanek {

// What a path given to the window or a command is: a document to convert,
// or a translated XLIFF file to merge back into its document.
enum class InputKind { kDocument, kTranslated };

// By the path's name alone, reading nothing: a name that ends in "xlf" (in
// any case) is a translated XLIFF file, every other a document. LookAtInput
// looks at the content too.
[[nodiscard]] InputKind KindOfInput(std::u16string_view path);

// What LookAtInput found.
struct [[nodiscard]] InputLook {
    InputKind kind = InputKind::kDocument;
    // The input cannot be converted or merged as it stands: it is missing,
    // not a regular file, cannot be opened, or its reader refuses to open
    // it; `reason` is then the window's sentence for it.
    bool unreadable = false;
    std::u16string reason;
    // A translated file that a kKind look could open: the reader of its
    // format by the table (TranslatedReaderFor's), so that the merge that
    // follows reads its start no second time; empty otherwise.
    TranslatedReaderFactory translatedReader;
};

// How far LookAtInput goes with a readable file.
enum class InputLookDepth {
    kKind,        // for a run that follows: reads the start of a file that can be opened, to tell a
                  // translated file by its root element, and leaves one that cannot to the run
    kReadability, // before the user asks for a run: reads nothing of a file that can be opened (its
                  // kind is then by its name), and says why one that cannot is unreadable
};

// The one look at an input the window and the commands take. An XLIFF file
// is told by its content whatever its name (see the table of translated
// formats in Formats.cpp: root element, namespace, version), and by a name
// ending in "xlf" whatever its content, so that the merge says what is
// wrong with it; everything else is a document, made by `makeReader` (the
// reader ReaderFor gives when empty). An input that cannot be read is
// looked at the way converting or merging it would, so that `reason` is in
// their words; `name` is the name those words give it. Throws
// std::bad_alloc only: what else goes wrong on the way is left to the run.
InputLook LookAtInput(std::u16string_view path, std::u16string_view name, const ReaderFactory& makeReader = {},
                      InputLookDepth depth = InputLookDepth::kKind);

// The reader for converting the document at `path`. Every document is taken
// as QVR, whatever its name: the reader refuses what is not.
[[nodiscard]] ReaderFactory ReaderFor(std::u16string_view path);

// The editor for merging into the document at `path` (QVR, as ReaderFor).
[[nodiscard]] EditorFactory EditorFor(std::u16string_view path);

// The reader for the translated file at `path`, by its root element (the
// table of translated formats in Formats.cpp); a file that no format takes,
// or that cannot be read, gets the XLIFF 1.x reader, which says why it is
// refused. Reads the file's start now, never waiting for a FIFO's writer;
// throws std::bad_alloc only.
[[nodiscard]] TranslatedReaderFactory TranslatedReaderFor(std::u16string_view path);

// How the user asked an output to be written; an output that has no use
// for an option ignores it.
struct WriterOptions {
    // An empty target holds a copy of its source, marked as not translated,
    // for tools that show only units with a target (OmegaT 3.x).
    bool copySource = false;
};

// One output the conversion can write, as the window and the commands offer
// it.
struct OutputChoice {
    std::u16string_view name;   // what `--xliff NAME` takes, e.g. "1.1"
    std::u16string_view label;  // what the window shows, e.g. "XLIFF 1.1"
    std::unique_ptr<DocumentWriter> (*makeWriter)(const WriterOptions& options);
    bool copiesSource = false;  // honours WriterOptions::copySource
};

// Every output, the default first (the XLIFF 1.1 file), in the order the
// window lists them. A new output is a new line of the table in Formats.cpp.
[[nodiscard]] std::span<const OutputChoice> OutputChoices();

// The names of OutputChoices, "1.1, 1.2" and so on, for a usage message.
[[nodiscard]] std::u16string OutputNames();

// The output named `name` (OutputChoice::name, exactly), or nullptr.
[[nodiscard]] const OutputChoice* OutputNamed(std::u16string_view name);

// The names of the outputs that honour WriterOptions::copySource, as
// OutputNames gives them.
[[nodiscard]] std::u16string CopySourceOutputNames();

// The writer of the output named `name`, made with `options`; the default
// output's for a name no output has.
[[nodiscard]] std::unique_ptr<DocumentWriter> WriterFor(std::u16string_view name, const WriterOptions& options = {});

// MergeDocument with the editor EditorFor gives for the request's document
// and the reader TranslatedReaderFor gives for its translated file.
MergeResult MergeDocument(const MergeRequest& request, OutputView& view, const MergeOptions& options = {});

// The same with the reader LookAtInput found for the request's translated
// file in `look`, or TranslatedReaderFor's when it found none (a look at
// another depth, a file it took for a document or could not open).
MergeResult MergeDocument(const MergeRequest& request, const InputLook& look, OutputView& view,
                          const MergeOptions& options = {});

}  // namespace morbanek
