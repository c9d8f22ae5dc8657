// The fixtures that real XLIFF tools wrote back (made by
// tests/data/merge/make-fixtures.sh from tools.qvr): every unit's id,
// source, target, state and xml:space as the reader hands them out, and our
// own output read back as what the conversion makes of each segment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/modMorbanek.h"
#include "merge/MergeTestSupport.h"
#include "xliff/XliffReader.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {
namespace {

struct ToolCase {
    const char* name;
    const char* fixture;   // under tests/data/merge
    std::string expected;  // test::ReadAndShow
    friend void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }
};

class ReadToolFixture : public testing::TestWithParam<ToolCase> {};

TEST_P(ReadToolFixture, HandsOutEveryUnitAsTheToolLeftIt) {
    const ToolCase& c = GetParam();
    const std::string actual = test::ReadAndShow(test::ReadFixture(std::string("merge/") + c.fixture));
    EXPECT_EQ(test::Diff(c.expected, actual), "");
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ReadToolFixture,
    testing::Values(
        // qvr2xliff's own file: BOM, CR LF, no namespace, <target></target>
        // for a segment without target, &#10; and &#13; as references.
        ToolCase{"Morbanek", "tools.xlf", R"(file original="tools.qvr" source-language="en-US" target-language="" datatype="QVR" line 3
unit "1" line 5
  source: "Press " g(b){"OK"} " now."
  target: "Drücken Sie jetzt " g(b){"OK"} "."
unit "2" line 9
  source: "Line" x(br) "break & more"
  target: "Zeilen" x(br) "umbruch & mehr"
unit "3" line 13
  source: "5 < 6 and " g(b){"bold " g(i){"nested"}}
  target: "5 < 6 und " g(b){"fett " g(i){"verschachtelt"}}
unit "4" line 17
  source: "Open " bx(b) "here and never close"
  target: "Hier " bx(b) "öffnen und nie schließen"
unit "5" line 21
  source: "Stray close" ex(/b) " tag"
  target: "Verirrtes Ende" ex(/b)
unit "6" line 25
  source: "Smile 😀 and wave"
  target: "Lächeln 😀 und winken"
unit "7" line 29
  source preserve: "  Leading and trailing  "
  target preserve: "  Vorne und hinten  "
unit "8" line 33
  source preserve: "Double  blank\tand tab"
  target preserve: "Doppelt  leer\tund Tab"
unit "9" line 37
  source preserve: "First line\nsecond line"
  target preserve: "Erste Zeile\nzweite Zeile"
unit "10" line 41
  source: "Empty target here"
  target: empty
unit "11" line 45
  source: "No target at all"
  target: empty
unit "12" line 49
  source preserve: "日本語 " x(ph n="1") " テキスト"
  target preserve: "日本語 " x(ph n="1") " テキスト"
unit "13" line 53
  source: "It's \"quoted\" > here"
  target: "Es ist \"zitiert\" > hier"
unit "14" line 57
  source preserve: "Carriage\rreturn"
  target preserve: "Wagen\rrücklauf"
ok
)"},
        // Translate Toolkit: no BOM, LF, re-indented between elements only;
        // &#10; written as a line end (the same after parsing), &#13; kept;
        // <target/>. A target it sets gets state="translated" and puts
        // xml:space="preserve" on the unit; setting a plain text where the
        // target had <g> elements leaves those elements after the new text
        // (unit 3). markreviewneeded gives state="needs-review-translation"
        // and a <note>; signed-off and needs-translation set by state.
        ToolCase{"TranslateToolkit", "tools.translate-toolkit.xlf", R"(file original="tools.qvr" source-language="en-US" target-language="" datatype="QVR" line 3
unit "1" line 5
  source: "Press " g(b){"OK"} " now."
  target: "Drücken Sie jetzt " g(b){"OK"} "."
unit "2" line 9
  source: "Line" x(br) "break & more"
  target: "Zeilen" x(br) "umbruch & mehr"
unit "3" line 13
  source preserve: "5 < 6 and " g(b){"bold " g(i){"nested"}}
  target preserve state="translated": "5 < 6 und fett verschachtelt!" g(b){"fett " g(i){"verschachtelt"}}
unit "4" line 17
  source: "Open " bx(b) "here and never close"
  target state="needs-review-translation": "Hier " bx(b) "öffnen und nie schließen"
unit "5" line 22
  source: "Stray close" ex(/b) " tag"
  target: "Verirrtes Ende" ex(/b)
unit "6" line 26
  source preserve: "Smile 😀 and wave"
  target preserve state="translated": "Lächeln 😀 und winken!"
unit "7" line 30
  source preserve: "  Leading and trailing  "
  target preserve state="translated": "  Vorne  und hinten  "
unit "8" line 34
  source preserve: "Double  blank\tand tab"
  target preserve: "Doppelt  leer\tund Tab"
unit "9" line 38
  source preserve: "First line\nsecond line"
  target preserve: "Erste Zeile\nzweite Zeile"
unit "10" line 44
  source preserve: "Empty target here"
  target preserve state="translated": "Leeres Ziel & <hier>"
unit "11" line 48
  source: "No target at all"
  target: empty
unit "12" line 52
  source preserve: "日本語 " x(ph n="1") " テキスト"
  target preserve state="signed-off": "日本語 " x(ph n="1") " テキスト"
unit "13" line 56
  source: "It's \"quoted\" > here"
  target state="needs-translation": "Es ist \"zitiert\" > hier"
unit "14" line 60
  source preserve: "Carriage\rreturn"
  target preserve: "Wagen\rrücklauf"
ok
)"},
        // The npm package xliff: XLIFF 1.2 in its namespace, no declaration,
        // datatype="plaintext", states and xml:space dropped. Pretty-printing
        // puts a line end and indentation before every inline element and
        // after the last one, inside the text; a literal CR for &#13;, which
        // the parser reads as a LF; a deleted target leaves no <target>.
        ToolCase{"NpmXliff", "tools.npm-xliff.xlf", R"(file original="tools.qvr" source-language="en-US" target-language="" datatype="plaintext" line 2
unit "1" line 4
  source: "Press \n          " g(b){"OK"} " now.\n        "
  target: "Jetzt \n          " g(b){"OK"} " drücken.\n        "
unit "2" line 12
  source: "Line\n          " x(br) "break & more\n        "
  target: "Zeilen\n          " x(br) "umbruch & mehr\n        "
unit "3" line 21
  source: "5 < 6 and \n          " g(b){"bold \n            " g(i){"nested"} "\n          "} "\n        "
  target: "5 < 6 und \n          " g(b){"fett \n            " g(i){"verschachtelt"} "\n          "} "\n        "
unit "4" line 33
  source: "Open \n          " bx(b) "here and never close\n        "
  target: "Hier \n          " bx(b) "öffnen und nie schließen\n        "
unit "5" line 41
  source: "Stray close\n          " ex(/b) " tag\n        "
  target: "Verirrtes Ende\n          " ex(/b) "\n        "
unit "6" line 49
  source: "Smile 😀 and wave"
  target: "Lächeln 😀 und winken!"
unit "7" line 53
  source preserve: "  Leading and trailing  "
  target preserve: "  Vorne und hinten  "
unit "8" line 57
  source preserve: "Double  blank\tand tab"
  target preserve: "Doppelt  leer\tund Tab"
unit "9" line 61
  source preserve: "First line\nsecond line"
  target preserve: "Erste Zeile\nzweite Zeile"
unit "10" line 67
  source: "Empty target here"
  target: "Leeres Ziel & <hier>"
unit "11" line 71
  source: "No target at all"
  target: none
unit "12" line 74
  source preserve: "日本語 \n          " x(ph n="1") " テキスト\n        "
  target preserve: "日本語 \n          " x(ph n="1") " テキスト\n        "
unit "13" line 82
  source: "It's \"quoted\" > here"
  target: "Es ist \"zitiert\" > hier"
unit "14" line 86
  source preserve: "Carriage\nreturn"
  target preserve: "Wagen\nrücklauf"
ok
)"}),
    test::CaseName());

// What the merge will compare: for every segment of tools.qvr, our own file
// read back holds exactly what ParseInlineContent makes of the conversion's
// markup for the segment's texts.
TEST(ReadToolFixture, OwnOutputIsWhatTheConversionMakes) {
    const std::string qvr = test::ReadFixture("merge/tools.qvr");
    QvrDocumentReader reader;
    ASSERT_EQ(reader.OpenBytes(std::vector<std::uint8_t>(qvr.begin(), qvr.end())), kSuccess);
    DocumentHeader header;
    ASSERT_EQ(reader.GetHeader(header), kSuccess);
    test::RecordingHandler handler;
    ASSERT_TRUE(ReadXliffBytes(test::ReadFixture("merge/tools.xlf"), handler).Ok());
    ASSERT_EQ(handler.units.size(), static_cast<std::size_t>(header.SegmentCount));
    for (std::int32_t i = 1; i <= header.SegmentCount; ++i) {
        SegmentRecord record;
        ASSERT_EQ(reader.GetSegment(i, record), kSuccess);
        const XliffUnit& unit = handler.units[static_cast<std::size_t>(i) - 1];
        EXPECT_EQ(unit.id, DecimalText(i));
        const ParsedInlineContent source = ParseInlineContent(ConvertInlineTags(record.SourceText));
        const ParsedInlineContent target = ParseInlineContent(ConvertInlineTags(record.TargetText));
        ASSERT_TRUE(source.result.Ok() && target.result.Ok()) << "segment " << i;
        EXPECT_EQ(test::Show(*unit.source), test::Show(source.content)) << "segment " << i;
        EXPECT_EQ(test::Show(*unit.target), test::Show(target.content)) << "segment " << i;
    }
}

}  // namespace
}  // namespace morbanek
