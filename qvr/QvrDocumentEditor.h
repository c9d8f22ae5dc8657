// The DocumentEditor of QVR documents: reads through a QvrDocumentReader,
// and edits through QvrEdits, line by line.
#pragma once

#include <memory>

#include "reader/DocumentEditor.h"

namespace morbanek {

// The path "NAME.translated.qvr" beside `document`: its name without a final
// ".qvr" (in any case), then ".translated.qvr".
[[nodiscard]] std::u16string MergedPathFor(std::u16string_view document);

// The factory for merges into QVR documents: a new editor each time.
[[nodiscard]] EditorFactory QvrEditorFactory();

}  // namespace morbanek
