// The XLIFF 2.0 writer against the XLIFF 2 reader: what we write, we read
// back to the same model. The input is split at its first two NUL bytes
// into a segment's source, target and status (UTF-16 code units, lone
// surrogates made U+FFFD, as a document reader hands texts out); the unit
// is written inside the writer's opening and closing lines and read back:
// the file must be read without complaint, its one unit's source and target
// must be node for node what the merge makes of the segment's texts
// (ConvertedContent: tags with the ids of their inner texts), a target only
// where the segment has one, none left out, and the state rule must keep
// the segment's status as it is. The unit carries its contents' bytes and
// the rule that knows them recognises both, unless a tag's data reads back
// mended; and the merge decides the unit by those bytes as by its model
// alone, as written and as a tool changes it (a target edited, a tag's data
// changed, an ignorable added).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "merge/ConvertedContent.h"
#include "merge/SegmentDecision.h"
#include "support/FuzzSupport.h"
#include "xliff2/Xliff2Codes.h"
#include "xliff2/Xliff2Reader.h"
#include "xliff2/Xliff2Writer.h"

using namespace morbanek;
using namespace morbanek::fuzz;

namespace {

class Lines final : public LineSink {
public:
    void WriteLine(std::int32_t level, std::u16string_view text) override {
        bytes += std::string(static_cast<std::size_t>(level < 0 ? 0 : level), ' ') + ToUtf8(text) + "\r\n";
    }
    std::string bytes;
};

class Units final : public TranslatedHandler {
public:
    bool OnFile(const TranslatedFileInfo&) override { return true; }
    bool OnUnit(TranslatedUnit&& unit) override {
        units.push_back(std::move(unit));
        return true;
    }
    std::vector<TranslatedUnit> units;
};

class LineEditor final : public DocumentEditor {
public:
    DocumentReader& Reader() override { throw std::logic_error("not read"); }
    std::u16string EditedPathFor(std::u16string_view) const override { return {}; }
    std::u16string DocumentNamedBy(std::u16string_view) const override { return {}; }
    std::string TargetLine(std::u16string_view markup) const override { return "target: " + ToUtf8(markup); }
    std::string StatusLine(std::u16string_view status) const override { return "status: " + ToUtf8(status); }
    void EditSegment(std::int32_t, std::optional<std::string>, std::optional<std::string>) override {}
    void SetTargetLanguage(std::u16string_view) override {}
    bool WriteTo(StagedFile&, OutputView&, const WriteProgress&) override { return false; }
};

std::string Show(const SegmentDecision& d) {
    return ToUtf8(d.leftOut) + "|" + (d.targetLine ? *d.targetLine : "-") + "|" + (d.statusLine ? *d.statusLine : "-") +
           "|" + ToUtf8(d.remark);
}

// `file` with the text of its <data id="d1"> made `text`; unchanged
// without one.
std::string DataChanged(std::string file, const std::string& text) {
    const std::size_t at = file.find("<data id=\"d1\">");
    if (at == std::string::npos) return file;
    const std::size_t begin = at + 14;
    file.replace(begin, file.find("</data>", begin) - begin, text);
    return file;
}

// `file` with its first `from` made `to`; unchanged without one.
std::string Edited(std::string file, const std::string& from, const std::string& to) {
    const std::size_t at = file.find(from);
    if (at != std::string::npos) file.replace(at, from.size(), to);
    return file;
}

// The merge's decision of the one unit of `file` by its bytes and by its
// model alone must be the same.
void CheckDecidedByBytes(const std::string& file, const SegmentRecord& record) {
    Units read;
    if (!ReadXliff2Bytes(file, read).Ok() || read.units.size() != 1) return;
    TranslatedUnit& unit = read.units[0];
    const LineEditor editor;
    const std::string byBytes = Show(DecideSegment(7, unit, record, editor));
    unit.sourceXml.reset();
    unit.targetXml.reset();
    unit.writtenRule = nullptr;
    unit.codeData.clear();
    const std::string byModel = Show(DecideSegment(7, unit, record, editor));
    FUZZ_CHECK(byBytes == byModel, "decided by the bytes: " + byBytes + "\nby the model: " + byModel + "\n" + file);
}

std::u16string WithoutLoneSurrogates(std::u16string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            ++i;
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            text[i] = u'\uFFFD';
        }
    }
    return text;
}

std::string Describe(const InlineContent& content) {
    std::string out;
    for (const InlineNode& node : content) {
        out += "[" + std::to_string(static_cast<int>(node.kind)) + " id=" + ToUtf8(node.id) + " \"" + ToUtf8(node.text) + "\"";
        if (!node.children.empty()) out += " {" + Describe(node.children) + "}";
        out += "]";
    }
    return out;
}

void Check(const std::u16string& source, const std::u16string& target, const std::u16string& status) {
    // What the merge makes of the texts; markup nested past what it reads
    // is no segment the round trip promises anything for.
    const std::optional<InlineContent> expectedSource = ConvertedContent(source);
    const std::optional<InlineContent> expectedTarget = ConvertedContent(target);
    if (!expectedSource || !expectedTarget) return;
    const xliff2::Xliff2Writer writer(xliff2::Xliff2Version::k20);
    std::string unitBytes;
    std::vector<std::size_t> ends;
    UnitLines lines{unitBytes, nullptr, ends};
    writer.AppendUnit(7, UnitTexts<char16_t>{source, target, status, u""}, lines);
    Lines file;
    DocumentHeader header;
    header.SourceLanguage = u"en";
    writer.WriteOpening(file, u"doc.qvr", header);
    file.bytes += unitBytes;
    writer.WriteClosingAfter(file, 1);

    Units read;
    const TranslatedResult result = ReadXliff2Bytes(file.bytes, read);
    FUZZ_CHECK(result.Ok(), "what the writer wrote is refused: " + ToUtf8(result.message) + "\n" + file.bytes);
    FUZZ_CHECK(read.units.size() == 1 && read.units[0].id == u"7", "not the one unit 7\n" + file.bytes);
    const TranslatedUnit& unit = read.units[0];
    FUZZ_CHECK(unit.source && *unit.source == *expectedSource,
               "the source reads back otherwise\n  read:     " + (unit.source ? Describe(*unit.source) : "none") +
                   "\n  expected: " + Describe(*expectedSource) + "\n" + file.bytes);
    FUZZ_CHECK(unit.targetLeftOut.empty(), "the target is left out: " + ToUtf8(unit.targetLeftOut) + "\n" + file.bytes);
    if (target.empty()) {
        FUZZ_CHECK(!unit.target, "a target the segment has not\n" + file.bytes);
    } else {
        FUZZ_CHECK(unit.target && *unit.target == *expectedTarget,
                   "the target reads back otherwise\n  read:     " + (unit.target ? Describe(*unit.target) : "none") +
                       "\n  expected: " + Describe(*expectedTarget) + "\n" + file.bytes);
    }
    FUZZ_CHECK(unit.sourceXml && unit.targetXml.has_value() == !target.empty() && unit.writtenRule != nullptr,
               "the unit does not carry its bytes\n" + file.bytes);
    std::vector<std::u16string> data;
    for (const xliff2::Xliff2Data& d : xliff2::Xliff2CodesOf(source, target).data) data.push_back(d.text);
    const bool mended = unit.codeData != data;
    const bool sourceKnown = unit.writtenRule->Written(unit, false, source, target);
    const bool targetKnown = target.empty() || unit.writtenRule->Written(unit, true, source, target);
    FUZZ_CHECK(mended || (sourceKnown && targetKnown), "what the writer wrote is not known by its bytes\n" + file.bytes);
    SegmentRecord record;
    record.SourceText = source;
    record.TargetText = target;
    record.Status = status;
    CheckDecidedByBytes(file.bytes, record);
    CheckDecidedByBytes(Edited(file.bytes, "</target>", "x</target>"), record);
    CheckDecidedByBytes(DataChanged(file.bytes, "&lt;i&gt;"), record);
    CheckDecidedByBytes(Edited(file.bytes, "</segment>", "</segment><ignorable><source> </source></ignorable>"),
                        record);
    FUZZ_CHECK(unit.stateRule != nullptr, "no state rule");
    const std::optional<std::u16string> asked = unit.stateRule->StatusFor(unit, status);
    FUZZ_CHECK(!asked, "the state rule changes the status " + ToUtf8(status) + " to " + ToUtf8(*asked) + "\n" +
                           file.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string units = WithoutLoneSurrogates(UnitsFromBytes(data, size));
    std::u16string parts[3];
    std::size_t part = 0;
    for (const char16_t c : units) {
        if (c == 0 && part < 2) {
            ++part;
        } else {
            parts[part] += c;
        }
    }
    Check(parts[0], parts[1], parts[2]);
    return 0;
}
