// The merge reads a translated file only through the TranslatedReader it is
// given: a reader scripted in memory merges like a file on disk, and a
// factory that makes no reader is the caller's fault, not the file's.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "merge/MergeDocument.h"
#include "qvr/QvrDocumentEditor.h"
#include "reader/TranslatedReader.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

InlineContent ContentOf(std::u16string text) {
    InlineNode node;
    node.text = std::move(text);
    return {node};
}

// Hands out one file and the units it was given, whatever the path says,
// and stops when the handler asks it to.
class ScriptedReader final : public TranslatedReader {
public:
    explicit ScriptedReader(std::vector<TranslatedUnit> units) : units_(std::move(units)) {}

    TranslatedResult Read(const std::string&, TranslatedHandler& handler) override {
        TranslatedResult stopped;
        stopped.code = TranslatedResult::Code::kStopped;
        if (!handler.KeepReading()) return stopped;
        TranslatedFileInfo file;
        file.original = u"doc.qvr";
        file.targetLanguage = u"de";
        if (!handler.OnFile(file)) return stopped;
        for (TranslatedUnit unit : units_) {
            if (!handler.OnUnit(std::move(unit))) return stopped;
        }
        return {};
    }
    TranslatedResult Look(const std::string&) override { return {}; }

private:
    std::vector<TranslatedUnit> units_;
};

TranslatedUnit TranslatedUnitFor(std::u16string id, std::u16string source, std::u16string target) {
    TranslatedUnit unit;
    unit.id = std::move(id);
    unit.hasId = true;
    unit.source = ContentOf(std::move(source));
    unit.target = ContentOf(std::move(target));
    unit.state = u"translated";
    return unit;
}

TEST(TranslatedReaderSeam, MergesTheUnitsTheReaderHandsOut) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\nsource-language: en\n\nsource: Hello\n\nsource: World\n");
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.other"));  // never opened: the reader decides what it holds
    request.document = test::U16(dir.File("doc.qvr"));
    const TranslatedReaderFactory scripted = [] {
        return std::make_unique<ScriptedReader>(std::vector<TranslatedUnit>{TranslatedUnitFor(u"2", u"World", u"Welt")});
    };
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, QvrEditorFactory(), scripted, view);
    ASSERT_TRUE(result.Merged()) << test::U8(result.message);
    EXPECT_EQ(result.translated, 1);
    EXPECT_EQ(test::Diff("QVR 1\nsource-language: en\ntarget-language: de\n\nsource: Hello\n\nsource: World\n"
                         "target: Welt\nstatus: translated\n",
                         test::ReadFile(dir.File("doc.translated.qvr"))),
              "");
}

TEST(TranslatedReaderSeam, AFactoryThatMakesNoReaderThrowsBeforeAnythingIsRead) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\n\nsource: a\n");
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    request.document = test::U16(dir.File("doc.qvr"));
    test::RecordingView view;
    EXPECT_THROW((void)MergeDocument(request, QvrEditorFactory(), [] { return std::unique_ptr<TranslatedReader>(); },
                                     view),
                 std::logic_error);
    EXPECT_FALSE(test::FileExists(dir.File("doc.translated.qvr")));
}

}  // namespace
}  // namespace morbanek
