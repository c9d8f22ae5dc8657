#include "formats/Formats.h"

#include "base/OutputRules.h"
#include "qvr/QvrDocumentEditor.h"
#include "qvr/QvrDocumentReader.h"

namespace morbanek {

InputKind KindOfInput(std::u16string_view path) {
    return EndsWithInAnyCase(path, u"xlf") ? InputKind::kTranslated : InputKind::kDocument;
}

ReaderFactory ReaderFor(std::u16string_view) { return QvrReaderFactory(); }

EditorFactory EditorFor(std::u16string_view) { return QvrEditorFactory(); }

MergeResult MergeDocument(const MergeRequest& request, OutputView& view, const MergeOptions& options) {
    return MergeDocument(request, EditorFor(request.document), view, options);
}

}  // namespace morbanek
