#include "merge/MergeDocument.h"

#include <sys/stat.h>

#include <limits>
#include <optional>
#include <stdexcept>

#include "conversion/DisplayedPath.h"
#include "conversion/OutputRules.h"
#include "conversion/StagedFile.h"
#include "merge/DecisionBatches.h"
#include "merge/QvrEdits.h"
#include "merge/XliffReader.h"
#include "reader/Cores.h"
#include "reader/QvrDocumentReader.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

using Outcome = MergeResult::Outcome;

bool IsRegularFile(const std::u16string& path) {
    struct stat st {};
    return ::stat(SystemPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::u16string FolderOf(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

// The segment an id names: decimal digits without sign or leading zero.
std::optional<std::int64_t> SegmentNumber(std::u16string_view id) {
    if (id.empty() || id.size() > 10 || (id.size() > 1 && id.front() == u'0')) return std::nullopt;
    std::int64_t value = 0;
    for (const char16_t c : id) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool SameLanguage(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && EndsWithInAnyCase(a, b);
}

// Reads only as far as the first <file>, for its `original`.
class FirstFile final : public XliffHandler {
public:
    bool OnFile(const XliffFileInfo& file) override {
        info = file;
        found = true;
        return false;
    }
    bool OnUnit(XliffUnit&&) override { return false; }
    XliffFileInfo info;
    bool found = false;
};

class MergeHandler final : public XliffHandler {
public:
    MergeHandler(QvrDocumentReader& reader, const DocumentHeader& header, MergeResult& result)
        : reader_(reader), header_(header), result_(result),
          decisionOf_(static_cast<std::size_t>(header.SegmentCount) + 1, kNone),
          decisions_(UsableCores() - 1, reader.FileEncoding()) {}

    bool OnFile(const XliffFileInfo& file) override {
        if (!files_++) {
            first_ = file;
        } else if (file.original != first_.original) {
            return Refuse(Outcome::kOtherDocument, u"line " + DecimalText(static_cast<std::int64_t>(file.line)) +
                                                       u": the XLIFF holds another document as well, " +
                                                       QuotedPath(file.original));
        }
        if (!file.targetLanguage.empty() && !header_.TargetLanguage.empty() &&
            !SameLanguage(file.targetLanguage, header_.TargetLanguage)) {
            return Refuse(Outcome::kLanguageMismatch, u"the XLIFF is for " + Escaped(file.targetLanguage) +
                                                          u", the document for " + Escaped(header_.TargetLanguage));
        }
        return true;
    }

    bool OnUnit(XliffUnit&& unit) override {
        const std::optional<std::int64_t> number = unit.hasId ? SegmentNumber(unit.id) : std::nullopt;
        if (!number) {
            unitsLeftOut_.push_back({0, unit.id, unit.hasId ? u"not a segment number" : u"has no id"});
            return true;
        }
        if (*number < 1 || *number > header_.SegmentCount) {
            unitsLeftOut_.push_back({0, unit.id, u"no such segment (the document has " +
                                                     DecimalText(header_.SegmentCount) + u")"});
            return true;
        }
        const auto index = static_cast<std::int32_t>(*number);
        std::uint32_t& slot = decisionOf_[static_cast<std::size_t>(index)];
        if (slot != kNone) {
            // Marked now, and looked at only once every unit is read.
            slot = kRepeated;
            return true;
        }
        SegmentRecord record;
        if (reader_.GetSegment(index, record) != kSuccess) {
            SegmentDecision unreadable;
            unreadable.segment = index;
            unreadable.leftOut = u"cannot be read in the document (" + Escaped(reader_.Message()) + u")";
            slot = static_cast<std::uint32_t>(decisions_.AddDecided(std::move(unreadable)));
        } else {
            slot = static_cast<std::uint32_t>(decisions_.Add(index, std::move(unit), std::move(record)));
        }
        return true;
    }

    // After the whole file: the merged document's edits, and the report.
    void Finish(QvrEdits& edits) {
        decisions_.Finish();
        for (std::int32_t index = 1; index <= header_.SegmentCount; ++index) {
            const std::uint32_t slot = decisionOf_[static_cast<std::size_t>(index)];
            if (slot == kNone) {
                result_.leftOut.push_back({index, {}, u"not in the XLIFF"});
                continue;
            }
            if (slot == kRepeated) {
                result_.leftOut.push_back({index, {}, u"in the XLIFF more than once"});
                continue;
            }
            SegmentDecision& decision = decisions_[slot];
            if (!decision.leftOut.empty()) {
                result_.leftOut.push_back({index, {}, std::move(decision.leftOut)});
                continue;
            }
            ++result_.translated;
            if (decision.targetLine || decision.statusLine) {
                ++result_.changed;
                Apply(decision, edits);
            }
        }
        for (MergeLeftOut& unit : unitsLeftOut_) result_.leftOut.push_back(std::move(unit));
        SetTargetLanguage(edits);
    }

    bool refused = false;

private:
    bool Refuse(Outcome outcome, std::u16string message) {
        refused = true;
        result_.outcome = outcome;
        result_.message = std::move(message);
        return false;
    }

    void Apply(SegmentDecision& decision, QvrEdits& edits) const {
        const std::vector<QvrLine> lines = reader_.SegmentLines(decision.segment);
        const QvrLine* source = nullptr;
        const QvrLine* target = nullptr;
        const QvrLine* status = nullptr;
        for (const QvrLine& line : lines) {
            if (line.key == u"source") source = &line;
            if (line.key == u"target") target = &line;
            if (line.key == u"status") status = &line;
        }
        if (source == nullptr) return;  // a readable segment has its source
        if (decision.targetLine) {
            if (target != nullptr) {
                edits.ReplaceLineEncoded(*target, std::move(*decision.targetLine));
            } else {
                edits.InsertLineAfterEncoded(*source, std::move(*decision.targetLine));
            }
        }
        if (decision.statusLine) {
            if (status != nullptr) {
                edits.ReplaceLineEncoded(*status, std::move(*decision.statusLine));
            } else {
                // After the target line, or after the one just added there.
                edits.InsertLineAfterEncoded(target != nullptr ? *target : *source, std::move(*decision.statusLine));
            }
        }
    }

    void SetTargetLanguage(QvrEdits& edits) const {
        if (!header_.TargetLanguage.empty() || first_.targetLanguage.empty()) return;
        const std::u16string line = u"target-language: " + first_.targetLanguage;
        const std::vector<QvrLine> lines = reader_.HeaderLines();
        for (const QvrLine& existing : lines) {
            if (existing.key == u"target-language") {
                edits.ReplaceLine(existing, line);
                return;
            }
        }
        edits.InsertLineAfter(lines.empty() ? reader_.FirstLine() : lines.back(), line);
    }

    QvrDocumentReader& reader_;
    const DocumentHeader& header_;
    MergeResult& result_;
    // Per segment: its decision's slot, kNone or kRepeated.
    static constexpr std::uint32_t kNone = ~0u, kRepeated = ~0u - 1;
    std::vector<std::uint32_t> decisionOf_;
    DecisionBatches decisions_;
    std::vector<MergeLeftOut> unitsLeftOut_;
    XliffFileInfo first_;
    int files_ = 0;
};

MergeResult Refused(MergeResult result, Outcome outcome, std::u16string message) {
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

}  // namespace

std::u16string MergedPathFor(std::u16string_view document) {
    std::u16string_view stem = document;
    if (EndsWithInAnyCase(stem, u".qvr") && NameLength(stem) > 4) stem.remove_suffix(4);
    return std::u16string(stem) + u".translated.qvr";
}

MergeResult MergeDocument(const MergeRequest& request, OutputView& view) {
    MergeResult result;
    const std::string xliffName = SystemPath(request.xliff);

    // The document: named, beside the XLIFF, or where the XLIFF says.
    std::u16string document = request.document;
    if (document.empty() && NameLength(request.xliff) >= 3) {
        std::u16string beside = request.xliff.substr(0, request.xliff.size() - 3) + u"qvr";
        if (IsRegularFile(beside)) document = std::move(beside);
    }
    if (document.empty()) {
        FirstFile first;
        const XliffResult peek = ReadXliffFile(xliffName, first);
        if (!first.found && !peek.Ok() && peek.code != XliffResult::Code::kStopped) {
            return Refused(std::move(result), Outcome::kXliffRefused, peek.message);
        }
        std::u16string original = first.info.original;
        if (!original.empty() && original.front() != u'/') original = FolderOf(request.xliff) + original;
        if (!original.empty()) original = ResolveDisplayedPath(original).path;
        if (original.empty() || !IsRegularFile(original)) {
            return Refused(std::move(result), Outcome::kNoDocument,
                           u"no QVR document found for it: none beside it" +
                               (original.empty() ? std::u16string(u", and it names none")
                                                 : u", and " + QuotedPath(original) + u", which it names, is not a file"));
        }
        document = std::move(original);
    }
    result.documentPath = document;
    result.outputPath = request.output.empty() ? MergedPathFor(document) : request.output;
    const std::string documentName = SystemPath(document);
    const std::string outputName = SystemPath(result.outputPath);
    const auto replacesAnInput = [&] {
        return result.outputPath == document || result.outputPath == request.xliff ||
               SameFile(outputName, documentName) || SameFile(outputName, xliffName);
    };
    const std::u16string replaces = u"the merged document " + QuotedPath(result.outputPath) +
                                    u" would replace the document or the XLIFF itself";
    if (replacesAnInput()) return Refused(std::move(result), Outcome::kOutputIsInput, replaces);

    QvrDocumentReader reader;
    DocumentHeader header;
    if (reader.Open(document) != kSuccess || reader.GetHeader(header) != kSuccess) {
        return Refused(std::move(result), Outcome::kDocumentRefused,
                       u"the document " + QuotedPath(document) + u" cannot be read: " + reader.Message());
    }
    result.segments = header.SegmentCount;

    MergeHandler handler(reader, header, result);
    const XliffResult read = ReadXliffFile(xliffName, handler);
    if (handler.refused) return result;
    if (!read.Ok()) return Refused(std::move(result), Outcome::kXliffRefused, read.message);
    QvrEdits edits(reader);
    handler.Finish(edits);

    StagedFile output;
    output.Create(outputName, PermissionsAllowedBy(documentName));
    view.Clear();
    edits.WriteTo(output, view);
    output.Commit([&] {
        if (replacesAnInput()) throw std::runtime_error(ToUtf8(replaces) + "; nothing was replaced");
    });
    return result;
}

}  // namespace morbanek
