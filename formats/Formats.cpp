#include "formats/Formats.h"

#include <atomic>
#include <iterator>
#include <memory>
#include <string>

#include "base/OutputRules.h"
#include "platform/Files.h"
#include "conversion/ConvertReport.h"
#include "merge/MergeReport.h"
#include "qvr/QvrDocumentEditor.h"
#include "qvr/QvrDocumentReader.h"
#include "text/Unicode.h"
#include "xliff/Xliff11Writer.h"
#include "xliff/Xliff12Writer.h"
#include "xliff/Xliff1Reader.h"
#include "xliff2/Xliff2Reader.h"
#include "xliff2/Xliff2Writer.h"

namespace morbanek {

namespace {

// The translated files the merge takes, by their root element: its local
// name, its namespace (empty: none, else the start of the namespace name)
// and the start of its version attribute (empty: any), with the reader that
// reads them; the first line that fits decides. A file of another version
// of the same format still goes to the merge, whose reader says which
// versions it reads. A new format is a new line (above a line that would
// also take it).
struct TranslatedFormat {
    std::string_view root;
    std::string_view space;
    std::string_view version;
    std::unique_ptr<TranslatedReader> (*makeReader)();
};
constexpr TranslatedFormat kTranslatedFormats[] = {
    {"xliff", "", "", &MakeXliff1Reader},                                    // XLIFF 1.0, and files that leave the namespace out
    {"xliff", "urn:oasis:names:tc:xliff:document:2.0", "", &MakeXliff2Reader},  // XLIFF 2.0 and 2.1
    {"xliff", "urn:oasis:names:tc:xliff:document:2.2", "", &MakeXliff2Reader},  // XLIFF 2.2
    {"xliff", "urn:oasis:names:tc:xliff:document:", "", &MakeXliff1Reader},  // XLIFF 1.1, 1.2 and later
};

// What a file that no line takes is read with: the XLIFF 1.x reader says
// what is wrong with it in the words the merge has always used.
constexpr auto kUnclaimedReader = &MakeXliff1Reader;

const TranslatedFormat* TranslatedFormatOf(const XmlRoot& root) {
    if (!root.element) return nullptr;
    for (const TranslatedFormat& format : kTranslatedFormats) {
        if (root.local != format.root) continue;
        if (format.space.empty() ? !root.space.empty() : root.space.rfind(format.space, 0) != 0) continue;
        if (root.version.rfind(format.version, 0) != 0) continue;
        return &format;
    }
    return nullptr;
}

template <class Writer>
std::unique_ptr<DocumentWriter> Make(const WriterOptions&) {
    return std::make_unique<Writer>();
}

std::unique_ptr<DocumentWriter> MakeXliff12(const WriterOptions& options) {
    return std::make_unique<Xliff12Writer>(options.copySource);
}

template <xliff2::Xliff2Version version>
std::unique_ptr<DocumentWriter> MakeXliff2(const WriterOptions&) {
    return std::make_unique<xliff2::Xliff2Writer>(version);
}

// The outputs, the default first; a new output is a new line.
constexpr OutputChoice kOutputs[] = {
    {u"1.1", u"XLIFF 1.1", &Make<Xliff11Writer>},
    {u"1.2", u"XLIFF 1.2", &MakeXliff12, true},
    {u"2.0", u"XLIFF 2.0", &MakeXliff2<xliff2::Xliff2Version::k20>},
    {u"2.1", u"XLIFF 2.1", &MakeXliff2<xliff2::Xliff2Version::k21>},
    {u"2.2", u"XLIFF 2.2", &MakeXliff2<xliff2::Xliff2Version::k22>},
};

}  // namespace

std::span<const OutputChoice> OutputChoices() { return kOutputs; }

namespace {

std::u16string NamesOf(bool onlyCopying) {
    std::u16string names;
    for (const OutputChoice& output : kOutputs) {
        if (onlyCopying && !output.copiesSource) continue;
        if (!names.empty()) names += u", ";
        names += output.name;
    }
    return names;
}

}  // namespace

std::u16string OutputNames() { return NamesOf(false); }

std::u16string CopySourceOutputNames() { return NamesOf(true); }

const OutputChoice* OutputNamed(std::u16string_view name) {
    for (const OutputChoice& output : kOutputs) {
        if (output.name == name) return &output;
    }
    return nullptr;
}

std::unique_ptr<DocumentWriter> WriterFor(std::u16string_view name, const WriterOptions& options) {
    const OutputChoice* output = OutputNamed(name);
    return (output != nullptr ? *output : kOutputs[0]).makeWriter(options);
}

InputKind KindOfInput(std::u16string_view path) {
    return EndsWithInAnyCase(path, u"xlf") ? InputKind::kTranslated : InputKind::kDocument;
}

InputLook LookAtInput(std::u16string_view path, std::u16string_view name, const ReaderFactory& makeReader,
                      InputLookDepth depth) {
    InputLook look;
    look.kind = KindOfInput(path);
    const std::string system = SystemPath(path);
    FileStatus st;
    const bool readable = MayRead(system) && StatusOf(system, st) == 0 && st.kind == FileKind::kRegular;
    if (readable) {
        if (depth == InputLookDepth::kKind) {
            const TranslatedFormat* format = TranslatedFormatOf(LookAtRootElement(system));
            if (format != nullptr) look.kind = InputKind::kTranslated;
            if (look.kind == InputKind::kTranslated) {
                const auto make = format != nullptr ? format->makeReader : kUnclaimedReader;
                look.translatedReader = [make] { return make(); };
            }
        }
        return look;
    }
    if (depth == InputLookDepth::kKind) return look;
    if (look.kind == InputKind::kTranslated) {
        // Cancelled before it starts, the merge still refuses what it cannot
        // read, in its own words, but never writes: a file that has become
        // readable since the look above stops it before anything is written.
        NullOutputView nothing;
        const std::atomic<bool> cancelled{true};
        MergeOptions lookOnly;
        lookOnly.cancel = &cancelled;
        MergeResult refused;
        try {
            MergeRequest request;
            request.xliff = std::u16string(path);
            refused = MergeDocument(request, nothing, lookOnly);
        } catch (...) {
            return look;  // the merge reports what went wrong, with its whole handling
        }
        if (!refused.Merged() && refused.outcome != MergeResult::Outcome::kCancelled) {
            look.unreadable = true;
            look.reason = MergeRefusedSentence(name, refused);
        }
        return look;
    }
    ConvertResult refused;
    try {
        const std::unique_ptr<DocumentReader> reader = makeReader ? makeReader() : ReaderFor(path)();
        if (!reader) return look;  // a broken factory: the conversion reports it
        refused.readerCode = reader->Open(std::u16string(path));
        refused.message = reader->Message();
    } catch (...) {
        return look;  // the conversion reports what went wrong, with its whole handling
    }
    if (refused.readerCode == kSuccess) return look;  // readable after all: the conversion's to judge
    refused.outcome = ConvertResult::Outcome::kOpenFailed;
    look.unreadable = true;
    look.reason = RefusedSentence(name, refused);
    return look;
}

ReaderFactory ReaderFor(std::u16string_view) { return QvrReaderFactory(); }

EditorFactory EditorFor(std::u16string_view) { return QvrEditorFactory(); }

TranslatedReaderFactory TranslatedReaderFor(std::u16string_view path) {
    const TranslatedFormat* format = TranslatedFormatOf(LookAtRootElement(SystemPath(path)));
    const auto make = format != nullptr ? format->makeReader : kUnclaimedReader;
    return [make] { return make(); };
}

MergeResult MergeDocument(const MergeRequest& request, OutputView& view, const MergeOptions& options) {
    return MergeDocument(request, EditorFor(request.document), TranslatedReaderFor(request.xliff), view, options);
}

MergeResult MergeDocument(const MergeRequest& request, const InputLook& look, OutputView& view,
                          const MergeOptions& options) {
    const TranslatedReaderFactory read = look.translatedReader ? look.translatedReader : TranslatedReaderFor(request.xliff);
    return MergeDocument(request, EditorFor(request.document), read, view, options);
}

}  // namespace morbanek
