// Reading XLIFF 2 files as tools write them back: what each unit becomes in
// the shared inline model, and every rule of the format whose breach the
// reader refuses, with its place.
#include <gtest/gtest.h>

#include <string>

#include "merge/MergeTestSupport.h"
#include "support/TestSupport.h"
#include "xliff2/Xliff2Reader.h"

namespace morbanek {
namespace {

using namespace std::string_literals;

// The namespace shared by versions 2.0 and 2.1: the 2.1 case changes just the version attribute,
// while the 2.2 case has to pass a namespace of its own.
constexpr const char* kNs20 = "urn:oasis:names:tc:xliff:document:2.0";

// An XLIFF 2 file around `units`, one <file> in the namespace `ns`.
std::string Xliff2(const std::string& units, const std::string& version = "2.0", const std::string& ns = kNs20,
                   const std::string& root = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff xmlns=\"" + ns + "\" version=\"" + version +
           "\" srcLang=\"en\" trgLang=\"de\"" + root + ">\n<file id=\"f1\" original=\"doc.qvr\">\n" + units +
           "</file>\n</xliff>\n";
}

// The record of what the reader hands out, then its result.
std::string Read(const std::string& bytes) {
    // The handler gathers what the reader reports while it runs, so its text and units are read
    // only after the call has returned.
    test::RecordingHandler handler;
    const TranslatedResult result = ReadXliff2Bytes(bytes, handler);
    std::string out = handler.Text();
    // These extra lines follow the text of all units together and don't name the unit they belong
    // to. In the UntranslatedSegments case the "left out" line comes after three units and belongs
    // to the third.
    for (const TranslatedUnit& unit : handler.units) {
        if (unit.subState) out += "subState " + test::U8(*unit.subState) + "\n";
        if (!unit.targetLeftOut.empty()) out += "left out: " + test::U8(unit.targetLeftOut) + "\n";
        // No case expects this line, so it makes a case fail as soon as a unit arrives without a
        // state rule.
        if (unit.stateRule == nullptr) out += "no state rule\n";
    }
    // The result comes last, as "ok" when the file was read to its end, so a case also fails if
    // its units are right but the reading was refused afterwards.
    return out + test::Show(result) + "\n";
}

// A file that is read through, with everything Read makes of it as one text.
struct ReadCase20 {
    const char* name;
    std::string xliff;
    // Cases with unnamed codes hold a NUL character here and need the s suffix on their literal.
    // Without it the string would be built from a plain pointer and end at the first NUL, cutting
    // off the rest of the expectation.
    std::string expected;
};

// Gives googletest the case's name to print instead of the bytes of the struct.
void PrintTo(const ReadCase20& c, std::ostream* os) { *os << c.name; }

class Xliff2Reads : public testing::TestWithParam<ReadCase20> {};

TEST_P(Xliff2Reads, UnitsInTheSharedModel) {
    EXPECT_EQ(test::Diff(GetParam().expected, Read(GetParam().xliff)), "");
}

// A unit of more segments or data than kMaxInlineElements would take far
// more memory than its file: it is left out as too big, and the next one read.
TEST(Xliff2Limits, UnitOfTooManySegmentsOrDataIsLeftOut) {
    // Segments and ignorables are tried in turn, as each kind alone has to be able to reach the
    // limit.
    for (const std::string piece : {"<segment><source>a</source></segment>", "<ignorable><source> </source></ignorable>"}) {
        std::string many = "<unit id=\"1\">";
        // The comparison with <= adds one piece more than the limit, so the unit is past it even
        // before its closing segment.
        for (std::size_t i = 0; i <= kMaxInlineElements; ++i) many += piece;
        // The closing segment gives the unit made of ignorables the segment that XLIFF 2 requires.
        // The small second unit is there to show that reading goes on after the big one.
        many += "<segment><source>a</source></segment></unit>\n<unit id=\"2\"><segment><source>b</source></segment></unit>\n";
        test::RecordingHandler handler;
        // Too many elements is no refusal: the reading as a whole succeeds, and just the unit
        // carries the mark.
        ASSERT_TRUE(ReadXliff2Bytes(Xliff2(many), handler).Ok());
        // Checked before the units are indexed. The oversized unit is still handed out, so its
        // place among the units isn't lost.
        ASSERT_EQ(handler.units.size(), 2u);
        EXPECT_TRUE(handler.units[0].tooManyElements);
        // The count has to start again with each unit. If it carried over, this unit of one
        // segment would be marked too.
        EXPECT_FALSE(handler.units[1].tooManyElements);
    }
    std::string data = "<unit id=\"1\"><originalData>";
    // Each id is different, because a repeated data id would be refused as a broken rule before
    // the limit could show. No code refers to the data, so their number alone marks the unit.
    for (std::size_t i = 0; i <= kMaxInlineElements; ++i) data += "<data id=\"d" + std::to_string(i) + "\">x</data>";
    data += "</originalData><segment><source>a</source></segment></unit>\n";
    test::RecordingHandler handler;
    ASSERT_TRUE(ReadXliff2Bytes(Xliff2(data), handler).Ok());
    ASSERT_EQ(handler.units.size(), 1u);
    EXPECT_TRUE(handler.units[0].tooManyElements);
}

const std::string kReadData =
    "<originalData><data id=\"d1\">&lt;b&gt;</data><data id=\"d2\">&lt;/b&gt;</data>"
    "<data id=\"d3\">&lt;br/&gt;</data></originalData>\n";

// Where segments differ in state, the unit gets the least advanced one: final and reviewed give
// reviewed, translated and no state give initial. In TargetsInTheirOrder the targets take places 3
// and 1, the ignorable keeps place 2 with its source's space, and the result is "b. a.". A code
// without data is recorded as a NUL and its id; the literal is split after \0 because a following
// 1 or 2 would be read as part of the octal escape. A target left out for an unknown code is still
// recorded, with the reason beside it.
INSTANTIATE_TEST_SUITE_P(
    Files, Xliff2Reads,
    testing::Values(
        ReadCase20{"OneSegmentWithCodes",
                 Xliff2("<unit id=\"1\">" + kReadData +
                        "<segment state=\"translated\" subState=\"morbanek:draft\"><source>Press <pc id=\"1\" "
                        "dataRefStart=\"d1\" dataRefEnd=\"d2\">OK</pc><ph id=\"2\" dataRef=\"d3\"/></source>"
                        "<target>Dr\xC3\xBC" "cke <pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">OK</pc><ph id=\"2\" "
                        "dataRef=\"d3\"/></target></segment></unit>\n"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"1\" line 4\n"
                 "  source: \"Press \" g(b){\"OK\"} x(br)\n"
                 "  target state=\"translated\": \"Dr\xC3\xBC" "cke \" g(b){\"OK\"} x(br)\n"
                 "subState morbanek:draft\nok\n"},
        // Tools move white space into ignorables and split units into
        // segments; the target's codes may leave their dataRef to the source.
        ReadCase20{"SegmentsAndIgnorablesJoined",
                 Xliff2("<unit id=\"7\">" + kReadData +
                        "<segment id=\"s1\" state=\"final\"><source>One.</source><target>Eins.</target></segment>"
                        "<ignorable><source> </source></ignorable>"
                        "<segment id=\"s2\" state=\"reviewed\"><source><pc id=\"1\" dataRefStart=\"d1\" "
                        "dataRefEnd=\"d2\">Two</pc>.</source><target><pc id=\"1\">Zwei</pc>.</target></segment>"
                        "<ignorable><source>\n</source><target>\n</target></ignorable></unit>\n"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"7\" line 4\n"
                 "  source: \"One. \" g(b){\"Two\"} \".\\n\"\n"
                 "  target state=\"reviewed\": \"Eins. \" g(b){\"Zwei\"} \".\\n\"\n"
                 "ok\n"},
        // Annotations keep their content; <cp> is its character, or U+FFFD
        // where XML allows none, as the conversion mends it.
        ReadCase20{"MarkersDroppedContentKept",
                 Xliff2("<unit id=\"1\"><segment state=\"translated\"><source>a <mrk id=\"m1\" type=\"term\">term</mrk> "
                        "<sm id=\"m2\"/>b<em startRef=\"m2\"/><cp hex=\"0001\"/><cp hex=\"1F600\"/></source><target>A "
                        "<mrk id=\"m1\" type=\"term\">Begriff</mrk> B</target></segment></unit>\n"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"1\" line 4\n"
                 "  source: \"a term b\xEF\xBF\xBD\xF0\x9F\x98\x80\"\n"
                 "  target state=\"translated\": \"A Begriff B\"\n"
                 "ok\n"},
        // The order attribute composes the target.
        ReadCase20{"TargetsInTheirOrder",
                 Xliff2("<unit id=\"1\"><segment><source>A.</source><target order=\"3\">a.</target></segment>"
                        "<ignorable><source> </source></ignorable>"
                        "<segment><source>B.</source><target order=\"1\">b.</target></segment></unit>\n"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"1\" line 4\n"
                 "  source: \"A. B.\"\n"
                 "  target: \"b. a.\"\n"
                 "ok\n"},
        // sc/ec that nest are a pair as a document's tags are; isolated ones
        // stand alone.
        ReadCase20{"SpanningCodesAcrossSegments",
                 Xliff2("<unit id=\"1\">" + kReadData +
                        "<segment><source><sc id=\"1\" dataRef=\"d1\"/>One. </source><target><sc id=\"1\" "
                        "dataRef=\"d1\"/>Eins. </target></segment>"
                        "<segment><source>Two<ec startRef=\"1\" dataRef=\"d2\"/> <ec id=\"3\" isolated=\"yes\" "
                        "dataRef=\"d2\"/><sc id=\"4\" isolated=\"yes\" dataRef=\"d1\"/></source><target>Zwei<ec "
                        "startRef=\"1\"/></target></segment></unit>\n"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"1\" line 4\n"
                 "  source: g(b){\"One. Two\"} \" \" ex(/b) bx(b)\n"
                 "  target: g(b){\"Eins. Zwei\"}\n"
                 "ok\n"},
        ReadCase20{"ModulesNotesAndGroupsPassedOver",
                 Xliff2("<notes><note>title</note></notes><group id=\"g1\"><mda:metadata xmlns:mda=\""
                        "urn:oasis:names:tc:xliff:metadata:2.0\"><mda:metaGroup><mda:meta type=\"k\">v</mda:meta>"
                        "</mda:metaGroup></mda:metadata><unit id=\"1\"><notes><note>n</note></notes>"
                        "<mtc:matches xmlns:mtc=\"urn:oasis:names:tc:xliff:matches:2.0\"><mtc:match ref=\"#s1\">"
                        "<source>x</source><target>y</target></mtc:match></mtc:matches>"
                        "<segment id=\"s1\" state=\"final\"><source>a</source><target>b</target></segment></unit>"
                        "</group>\n",
                        "2.1"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"1\" line 4\n"
                 "  source: \"a\"\n"
                 "  target state=\"final\": \"b\"\n"
                 "ok\n"},
        ReadCase20{"Version22InItsNamespace",
                 Xliff2("<unit id=\"1\"><segment state=\"translated\"><source>a</source><target>b</target></segment>"
                        "</unit>\n",
                        "2.2", "urn:oasis:names:tc:xliff:document:2.2"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"1\" line 4\n"
                 "  source: \"a\"\n"
                 "  target state=\"translated\": \"b\"\n"
                 "ok\n"},
        // Not translated: no target, or an initial empty one; only some
        // segments translated: the target is left out, saying why.
        ReadCase20{"UntranslatedSegments",
                 Xliff2("<unit id=\"1\"><segment><source>a</source></segment></unit>\n"
                        "<unit id=\"2\"><segment state=\"initial\"><source>a</source><target/></segment></unit>\n"
                        "<unit id=\"3\"><segment state=\"translated\"><source>a</source><target>A</target></segment>"
                        "<segment><source>b</source></segment></unit>\n"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"1\" line 4\n  source: \"a\"\n  target: none\n"
                 "unit \"2\" line 5\n  source: \"a\"\n  target state=\"initial\": none\n"
                 "unit \"3\" line 6\n  source: \"ab\"\n  target state=\"initial\": empty\n"
                 "left out: only 1 of its 2 segments are translated\nok\n"},
        ReadCase20{"TargetCodeNotInTheSource",
                 Xliff2("<unit id=\"1\">" + kReadData +
                        "<segment><source>a</source><target>A<ph id=\"9\"/><ph id=\"8\" dataRef=\"d3\"/></target>"
                        "</segment></unit>\n"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"1\" line 4\n  source: \"a\"\n  target: \"A\" x(\0" "9) x(br)\n"
                 "left out: its target holds an inline code (id \"9\") that is not one of its source's and has no data "
                 "of its own\nok\n"s},
        // A tool that drops <originalData> leaves codes the merge names by
        // their place; without it no dataRef is broken.
        ReadCase20{"UnitWithoutOriginalDataHasUnnamedCodes",
                 Xliff2("<unit id=\"1\"><segment><source>a<pc id=\"1\" dataRefStart=\"d1\">b</pc><ph id=\"2\" "
                        "dataRef=\"d3\"/></source><target><ph id=\"2\"/><pc id=\"1\">B</pc></target></segment>"
                        "</unit>\n"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"1\" line 4\n  source: \"a\" g(\0" "1){\"b\"} x(\0" "2)\n  target: x(\0" "2) g(\0" "1){\"B\"}\n"
                 "ok\n"s},
        ReadCase20{"PreserveInherited",
                 Xliff2("<unit id=\"1\" xml:space=\"preserve\"><segment><source> a </source><target> b </target>"
                        "</segment></unit>\n"),
                 "file original=\"doc.qvr\" source-language=\"en\" target-language=\"de\" datatype=\"\" line 3\n"
                 "unit \"1\" line 4\n  source preserve: \" a \"\n  target preserve: \" b \"\nok\n"}),
    test::CaseName());

// A file the reader must refuse as a whole. Unlike the units above that are left out with a
// reason, these end the reading with a failed result.
struct ReaderRefusal {
    const char* name;
    std::string xliff;
    // Begins with the kind of refusal, such as "broken rule" or "unsupported version". Faults
    // within the text then give a line and column, while a wrong version, namespace or root
    // element is reported without a place.
    std::string expected;  // Show of the result
};

// Names the case in googletest's output, as for the reading cases.
void PrintTo(const ReaderRefusal& c, std::ostream* os) { *os << c.name; }

class Xliff2Refuses : public testing::TestWithParam<ReaderRefusal> {};

// Only the result is compared. Units handed out before the fault was met are not looked at, so a
// case says nothing about how many there were.
TEST_P(Xliff2Refuses, WithTheReasonAndThePlace) {
    test::RecordingHandler handler;
    const TranslatedResult result = ReadXliff2Bytes(GetParam().xliff, handler);
    EXPECT_EQ(test::Show(result), GetParam().expected);
}

std::string OneUnit(const std::string& inside) { return Xliff2("<unit id=\"1\">" + inside + "</unit>\n"); }

// Segments and codes share one set of ids within a unit, so a segment and a code that are both "1"
// clash; a target code may repeat the id of its source's code, as the reading cases do. In
// OrderTakenTwice the first target asks for place 2, which the second holds simply by being
// second, and the error points at the second, at column 106. The hex 110000 is one past the last
// Unicode code point, 10FFFF, and is refused, whereas 0001 is a number in range and is replaced
// when read. An unclosed start code is reported at its own place, not at the unit's end.
INSTANTIATE_TEST_SUITE_P(
    Files, Xliff2Refuses,
    testing::Values(
        ReaderRefusal{"DuplicateUnitIds", Xliff2("<unit id=\"1\"><segment><source>a</source></segment></unit>\n"
                                               "<unit id=\"1\"><segment><source>b</source></segment></unit>\n"),
                    "broken rule: line 5, column 1: the id \"1\" is used by two <unit> elements where ids are unique"},
        ReaderRefusal{"DuplicateFileIds",
                    "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\">"
                    "<file id=\"f\"/><file id=\"f\"/></xliff>",
                    "broken rule: line 1, column 95: the id \"f\" is used by two <file> elements where ids are unique"},
        ReaderRefusal{"DuplicateDataIds",
                    OneUnit("<originalData><data id=\"d\">x</data>\n<data id=\"d\">y</data></originalData>"
                            "<segment><source>a</source></segment>"),
                    "broken rule: line 5, column 1: the id \"d\" is used by two <data> elements of one <unit>"},
        ReaderRefusal{"DuplicateInlineIds",
                    OneUnit(kReadData + "<segment><source><ph id=\"1\" dataRef=\"d3\"/><ph id=\"1\" dataRef=\"d3\"/>"
                                    "</source></segment>"),
                    "broken rule: line 5, column 43: the id \"1\" is used twice in one <unit>, where ids are unique"},
        ReaderRefusal{"SegmentIdUsedByACode",
                    OneUnit(kReadData + "<segment id=\"1\"><source><ph id=\"1\" dataRef=\"d3\"/></source></segment>"),
                    "broken rule: line 5, column 25: the id \"1\" is used twice in one <unit>, where ids are unique"},
        ReaderRefusal{"DataRefNamingNothing",
                    OneUnit(kReadData + "<segment><source><ph id=\"1\" dataRef=\"d9\"/></source></segment>"),
                    "broken rule: line 5, column 18: dataRef \"d9\" names no <data> in the unit's <originalData>"},
        ReaderRefusal{"DataRefEndNamingNothing",
                    OneUnit(kReadData + "<segment><source><pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"x\">a</pc>"
                                    "</source></segment>"),
                    "broken rule: line 5, column 18: dataRefEnd \"x\" names no <data> in the unit's <originalData>"},
        ReaderRefusal{"ScWithoutEc", OneUnit("<segment><source><sc id=\"1\"/>a</source></segment>"),
                    "broken rule: line 4, column 31: the <sc> \"1\" has no <ec> in its unit and does not say it is "
                    "isolated"},
        ReaderRefusal{"EcBeforeItsSc", OneUnit("<segment><source><ec startRef=\"1\"/>a<sc id=\"1\"/></source></segment>"),
                    "broken rule: line 4, column 31: the <ec> with startRef \"1\" does not follow an open <sc> of that "
                    "id"},
        ReaderRefusal{"StartRefToNothing", OneUnit("<segment><source>a<ec startRef=\"5\"/></source></segment>"),
                    "broken rule: line 4, column 32: the <ec>'s startRef \"5\" names no <sc> of the unit"},
        ReaderRefusal{"EmStartRefToNothing", OneUnit("<segment><source>a<em startRef=\"m\"/></source></segment>"),
                    "broken rule: line 4, column 32: the <em>'s startRef \"m\" names no <sm> of the unit"},
        ReaderRefusal{"StateNotInTheList", OneUnit("<segment state=\"done\"><source>a</source></segment>"),
                    "broken rule: line 4, column 14: the state \"done\" is not one of initial, translated, reviewed "
                    "and final"},
        ReaderRefusal{"OrderPastTheUnit",
                    OneUnit("<segment><source>a</source><target order=\"2\">A</target></segment>"),
                    "broken rule: line 4, column 41: the order 2 is past the unit's 1 segments and ignorables"},
        ReaderRefusal{"OrderTakenTwice",
                    OneUnit("<segment><source>a</source><target order=\"2\">A</target></segment>"
                            "<segment><source>b</source><target>B</target></segment>"),
                    "broken rule: line 4, column 106: two targets of one <unit> take the place 2 in its order"},
        ReaderRefusal{"CpThatIsNoCharacter", OneUnit("<segment><source><cp hex=\"110000\"/></source></segment>"),
                    "broken rule: line 4, column 31: a <cp> whose hex is not the number of a character"},
        ReaderRefusal{"CoreElementInContent", OneUnit("<segment><source><segment/></source></segment>"),
                    "unexpected element: line 4, column 31: <segment> is not allowed in <source>"},
        ReaderRefusal{"SecondTarget", OneUnit("<segment><source>a</source><target/><target/></segment>"),
                    "unexpected element: line 4, column 50: a second <target> in one segment"},
        ReaderRefusal{"DeclaredEntity",
                    "<!DOCTYPE xliff [<!ENTITY e \"x\">]><xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\"/>",
                    "declares entities: line 1, column 29: the document declares an entity (e); documents that "
                    "declare entities are not read"},
        ReaderRefusal{"UndefinedEntity", OneUnit("<segment><source>&nbsp;</source></segment>"),
                    "undefined entity: line 4, column 31: undefined entity &nbsp; (XML defines only &amp; &lt; &gt; "
                    "&quot; &apos;; other characters are written as themselves or as &#number;)"},
        ReaderRefusal{"UnknownVersion", Xliff2("", "2.3"),
                    "unsupported version: unsupported XLIFF version \"2.3\" in the namespace "
                    "urn:oasis:names:tc:xliff:document:2.0"},
        ReaderRefusal{"UnknownNamespace", Xliff2("", "2.0", "urn:oasis:names:tc:xliff:document:2.9"),
                    "unsupported version: unsupported XLIFF version 2.9 (its namespace is "
                    "urn:oasis:names:tc:xliff:document:2.9); this reader reads XLIFF 2.0, 2.1 and 2.2"},
        ReaderRefusal{"NotXliff", "<html/>", "not XLIFF: not an XLIFF file (its root element is <html>)"}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
