// The formats Morbanek knows, and the pipelines run with them: the window
// and the commands name no format, they ask here.
#pragma once

#include <string_view>

#include "merge/MergeDocument.h"
#include "reader/DocumentEditor.h"
#include "reader/DocumentReader.h"

namespace morbanek {

// What a path given to the window or a command is: a document to convert,
// or a translated XLIFF file to merge back into its document.
enum class InputKind { kDocument, kTranslated };

// By the path's name alone, reading nothing: a name that ends in "xlf" (in
// any case) is a translated XLIFF file, every other a document.
[[nodiscard]] InputKind KindOfInput(std::u16string_view path);

// The reader for converting the document at `path`. Every document is taken
// as QVR, whatever its name: the reader refuses what is not.
[[nodiscard]] ReaderFactory ReaderFor(std::u16string_view path);

// The editor for merging into the document at `path` (QVR, as ReaderFor).
[[nodiscard]] EditorFactory EditorFor(std::u16string_view path);

// MergeDocument with the editor EditorFor gives for the request's document.
MergeResult MergeDocument(const MergeRequest& request, OutputView& view, const MergeOptions& options = {});

}  // namespace morbanek
