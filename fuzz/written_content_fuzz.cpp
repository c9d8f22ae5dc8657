// The byte comparison against the inline model it stands in for: the bytes
// as a segment's source and target markup (UTF-16 code units of any kind,
// split at the first two U+0000), the unit's source and target written as
// the conversion writes them or changed (a character added, laid out with
// line breaks before every tag, the target markup raw), with or without
// xml:space="preserve" and a state: DecideSegment decides the unit the same
// with its contents' bytes as without them, and from a UTF-8 document's
// bytes as from the texts they decode to.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "merge/SegmentDecision.h"
#include "merge/WrittenContent.h"
#include "support/FuzzSupport.h"
#include "text/Unicode.h"
#include "xliff/InlineTags.h"
#include "xliff/XliffReader.h"

using namespace morbanek;
using namespace morbanek::fuzz;

namespace {

// Stands in for a real document editor. DecideSegment gets it as a const object, so only the const
// members can be called, and the two line makers put a different prefix on each line so that a
// target cannot pass for a status in Show.
class LineEditor final : public DocumentEditor {
public:
    // Not const, so a decision cannot reach it through the const editor; the throw would end the
    // run if anything else did.
    DocumentReader& Reader() override { throw std::logic_error("not read"); }
    std::u16string EditedPathFor(std::u16string_view) const override { return {}; }
    std::u16string DocumentNamedBy(std::u16string_view) const override { return {}; }
    std::string TargetLine(std::u16string_view markup) const override { return "target: " + fuzz::ToUtf8(markup); }
    std::string StatusLine(std::u16string_view status) const override { return "status: " + fuzz::ToUtf8(status); }
    void EditSegment(std::int32_t, std::optional<std::string>, std::optional<std::string>) override {}
    void SetTargetLanguage(std::u16string_view) override {}
    bool WriteTo(StagedFile&, OutputView&, const WriteProgress&) override { return false; }
};

// Keeps what the reader hands out, so that the caller can count the units before it takes the
// first.
class OneUnit final : public TranslatedHandler {
public:
    bool OnFile(const TranslatedFileInfo&) override { return true; }
    bool OnUnit(TranslatedUnit&& unit) override {
        units.push_back(std::move(unit));
        return true;
    }
    std::vector<TranslatedUnit> units;
};

// Makes the expected content with the UTF-16 AppendInlineTags and encodes it only afterwards.
std::string Written(std::u16string_view markup) {
    std::u16string out;
    TagScratch scratch;
    AppendInlineTags(markup, out, scratch);
    return fuzz::ToUtf8(out);
}

// Cases 0 and 3 leave the bytes alone. With 2, "a<b>" becomes "a", a line break, three spaces,
// "<b>", then a line break and one space. Going byte by byte is fine, since '<' never occurs
// inside a longer UTF-8 sequence.
std::string Changed(std::string xml, std::uint8_t how) {
    switch (how % 4) {
        case 1: return xml + "x";
        case 2: {
            std::string out;
            for (const char c : xml) {
                if (c == '<') out += "\n   ";
                out += c;
            }
            return out + "\n ";
        }
        default: return xml;
    }
}

// One string for the whole decision, to compare and to print. A missing line shows as "-", which
// no line of LineEditor can equal, as each has its prefix.
std::string Show(const SegmentDecision& d) {
    return fuzz::ToUtf8(d.leftOut) + "|" + (d.targetLine ? *d.targetLine : "-") + "|" + (d.statusLine ? *d.statusLine : "-");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Bits 0-1 change the source, bits 2-3 the target, 0x10 adds xml:space, 0x20 the state, and
    // 0x40 takes the target raw. So 0x16 lays out the source (2), adds "x" to the target (0x16 >>
    // 2 is 5, 5 % 4 is 1) and preserves space.
    const std::uint8_t how = data[0];
    const std::u16string text = UnitsFromBytes(data + 1, size - 1);
    const std::size_t cut = text.find(u'\0');
    // Without a U+0000 cut is npos, so the source is the whole text and target and status stay
    // empty.
    const std::u16string source = text.substr(0, cut);
    std::u16string target, status;
    if (cut != std::u16string::npos) {
        const std::size_t second = text.find(u'\0', cut + 1);
        // For a, 0, b, c, 0, d the cut is 1 and second is 4: the length 4 - 1 - 1 = 2 gives "bc",
        // and "d" is the status. Further U+0000 stay in the status.
        target = text.substr(cut + 1, second == std::u16string::npos ? std::u16string::npos : second - cut - 1);
        if (second != std::u16string::npos) status = text.substr(second + 1);
    }
    const std::string unitSource = Changed(Written(source), how);
    const std::string unitTarget = (how & 0x40) != 0 ? fuzz::ToUtf8(target) : Changed(Written(target), how >> 2);
    const std::string xliff = "<xliff version=\"1.1\" xmlns=\"urn:oasis:names:tc:xliff:document:1.1\"><file><body>"
                              "<trans-unit id=\"1\"" + std::string((how & 0x10) != 0 ? " xml:space=\"preserve\"" : "") +
                              "><source>" + unitSource + "</source><target" +
                              std::string((how & 0x20) != 0 ? " state=\"final\"" : "") + ">" + unitTarget +
                              "</target></trans-unit></body></file></xliff>";
    OneUnit handler;
    // A raw target may break the XML or bring other units with it; such input is dropped here,
    // before units[0] is touched.
    if (!ReadXliffBytes(xliff, handler).Ok() || handler.units.size() != 1) return 0;
    TranslatedUnit unit = std::move(handler.units[0]);
    // Must hold before the decisions are compared: without these bytes the first decision would
    // not differ in its input from the last.
    FUZZ_CHECK(unit.sourceXml == unitSource && unit.targetXml == unitTarget, "the unit's bytes are not the file's");
    SegmentRecord record;
    record.SourceText = source;
    record.TargetText = target;
    record.Status = status;
    const LineEditor editor;
    const std::string byBytes = Show(DecideSegment(1, unit, record, editor));
    // A UTF-8 document's bytes, compared as they stand, against the record
    // they decode to.
    const std::string source8 = fuzz::ToUtf8(source);
    const std::string target8 = fuzz::ToUtf8(target);
    const std::string status8 = fuzz::ToUtf8(status);
    // Decoded anew rather than taken from record, whose units may include lone surrogates that
    // UTF-8 cannot carry.
    SegmentRecord decoded;
    (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(source8.data()), source8.size(), decoded.SourceText);
    (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(target8.data()), target8.size(), decoded.TargetText);
    (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(status8.data()), status8.size(), decoded.Status);
    // Checked apart from the decisions, which could agree even where the two comparisons do not.
    FUZZ_CHECK(WrittenByConversionUtf8(unitSource, source8) == WrittenByConversion(unitSource, decoded.SourceText) &&
                   WrittenByConversionUtf8(unitTarget, target8) == WrittenByConversion(unitTarget, decoded.TargetText),
               "the bytes of a UTF-8 document are recognised otherwise than its texts");
    SegmentRecord scratch;
    const std::string byUtf8 = Show(DecideSegmentUtf8(1, unit, SegmentView{source8, target8, status8, ""}, scratch, editor));
    const std::string byDecoded = Show(DecideSegment(1, unit, decoded, editor));
    FUZZ_CHECK(byUtf8 == byDecoded, "decided from UTF-8: " + byUtf8 + "\nfrom the decoded texts: " + byDecoded);
    // Only after the decisions above, which need the bytes; from here DecideSegment has just the
    // parsed contents, with the same record as for byBytes.
    unit.sourceXml.reset();
    unit.targetXml.reset();
    const std::string byModel = Show(DecideSegment(1, unit, record, editor));
    FUZZ_CHECK(byBytes == byModel, "decided by the bytes: " + byBytes + "\nby the model: " + byModel + "\nsource " +
                                       Hex(source) + "\ntarget " + Hex(target));
    return 0;
}
