// The split read against the one-thread read, of the XLIFF 1.x reader and
// of the XLIFF 2 reader (the first byte's high bit): the bytes as a file,
// and as a program that lays a file out of pieces chosen to put cuts at
// every kind of place (between units, in groups and second files, next to
// comments, CDATA sections and processing instructions that hold
// "<trans-unit" or "<unit", inside units, elements passed over, modules and
// attribute values, with line breaks of every kind, errors, ids repeated
// across pieces and a document type), read in pieces of 1 to 64 bytes on 1
// to 3 threads: the same files and units, every field, the contents' bytes
// too, in the same order, and the same result, refusals word for word with
// their line and column.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/FuzzSupport.h"
#include "text/Unicode.h"
#include "xliff/SplitRead.h"
#include "xliff/XliffReader.h"
#include "xliff2/Xliff2Reader.h"
#include "xliff2/Xliff2Split.h"

using namespace morbanek;
using namespace morbanek::fuzz;

namespace {

// Writes each node as [kind,role,id,text{children}] and calls itself for the children, so the
// braces keep the nesting. Two trees with the same texts but a different parent for one node come
// out as different strings.
void ShowContent(const InlineContent& content, std::string& out) {
    for (const InlineNode& node : content) {
        out += "[" + std::to_string(static_cast<int>(node.kind)) + "," + std::to_string(static_cast<int>(node.role)) +
               "," + fuzz::ToUtf8(node.id) + "," + fuzz::ToUtf8(node.text) + "{";
        ShowContent(node.children, out);
        out += "}]";
    }
}

// Writes every callback into one string as it arrives, so a single string comparison covers the
// number of files and units, their order and their fields. Each read needs a Record of its own,
// because the text and the counters are never reset.
class Record final : public TranslatedHandler {
public:
    bool OnFile(const TranslatedFileInfo& file) override {
        text += "file " + fuzz::ToUtf8(file.original) + "|" + fuzz::ToUtf8(file.sourceLanguage) + "|" +
                fuzz::ToUtf8(file.targetLanguage) + "|" + fuzz::ToUtf8(file.datatype) + "|" + std::to_string(file.line) + "\n";
        // The file is recorded before the count is compared, so with stopAtFile 2 the second file
        // is still in the text when false is returned.
        return ++files != stopAtFile;
    }
    bool OnUnit(TranslatedUnit&& unit) override {
        // The hasId digit comes right before the id, so a unit without an id shows as 0 and one
        // with an empty id as 1. A missing state or subState shows as a dash, an empty one as
        // nothing.
        text += "unit " + std::to_string(unit.hasId) + fuzz::ToUtf8(unit.id) + "|" + std::to_string(unit.line) + "|" +
                std::to_string(unit.sourcePreserve) + std::to_string(unit.targetPreserve) +
                std::to_string(static_cast<int>(unit.sourceLayout)) + std::to_string(static_cast<int>(unit.targetLayout)) +
                std::to_string(unit.tooManyElements) + "|" + (unit.state ? fuzz::ToUtf8(*unit.state) : "-") + "|" +
                (unit.subState ? fuzz::ToUtf8(*unit.subState) : "-") + "|" + fuzz::ToUtf8(unit.targetLeftOut) + "\n";
        // Absent content gives a line with none, while content that is present but has no nodes
        // gives an empty line, so the two readers must agree on which it was.
        for (const auto* content : {&unit.source, &unit.target}) {
            if (*content) {
                ShowContent(**content, text);
            } else {
                text += "none";
            }
            text += "\n";
        }
        // The raw XML of both sides is kept next to the parsed nodes, because two different
        // spellings in the file can parse to equal nodes.
        text += (unit.sourceXml ? *unit.sourceXml : "-") + "|" + (unit.targetXml ? *unit.targetXml : "-") + "\n";
        return ++units != stopAtUnit;
    }
    std::string text;
    int files = 0, units = 0;
    // The counts start at 0 and only go up, so -1 is never reached and means no early stop.
    int stopAtFile = -1, stopAtUnit = -1;
};

std::string Show(const XliffResult& result) {
    return std::to_string(static_cast<int>(result.code)) + " " + std::to_string(result.line) + ":" +
           std::to_string(result.column) + " " + fuzz::ToUtf8(result.message);
}

// A program byte picks an entry by its remainder, so adding, removing or moving an entry changes
// what saved inputs mean. Openers such as "<!--" and closers such as "-->" are separate entries,
// so other pieces can land between them.
const char* const kPieces[] = {
    "<trans-unit id=\"1\"><source>a <g id=\"b\">b</g></source><target state=\"x\">c</target></trans-unit>\n",
    "<trans-unit id=\"2\" xml:space=\"preserve\"><source> a\n  <x id=\"br\"/>\n </source>\r\n<target/></trans-unit>",
    "<trans-unit/>",
    "<group>",
    "<group xml:space=\"preserve\">",
    "<group xmlns=\"urn:other\">",
    "</group>",
    "</body></file><file original=\"b\" target-language=\"de\"><body>",
    "<!-- <trans-unit id=\"c\"> -->",
    "<?pi <trans-unit id=\"p\"> ?>",
    "<trans-unit id=\"d\"><source><![CDATA[<trans-unit id=\"e\">]]></source></trans-unit>",
    "<trans-unit id=\"f\"><source>a</source><trans-unit id=\"g\"/></trans-unit>",
    "<bin-unit><trans-unit id=\"h\"/></bin-unit>",
    "<note a=\"<trans-unit id='i'>\"/>",
    "&nbsp;",
    "</b>",
    "\r",
    "\n",
    "\r\n",
    " ",
    "<trans-unit id=\"j\"\r\n   resname=\"r\"><source>\xC3\xA4&#10;</source></trans-unit>",
    "</body>",
    "</xliff>",
    "<!--",
    "<![CDATA[",
    "<?",
    "]]>",
    "-->",
    "?>",
    "<trans-unit",
    "<trans-unitx/>",
    "<mrk>",
};

// Adjacent literals with no comma between them form one piece: the first entry spans three source
// lines. The piece that opens file f1 repeats the id that Program2 gives its first file.
const char* const kPieces2[] = {
    "<unit id=\"1\"><originalData><data id=\"d1\">&lt;b&gt;</data><data id=\"d2\">&lt;/b&gt;</data></originalData>"
    "<segment state=\"translated\"><source>a <pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">b</pc></source>"
    "<target>c <pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">d</pc></target></segment></unit>\n",
    "<unit id=\"2\" xml:space=\"preserve\"><segment><source> a\n </source>\r\n<target/></segment>"
    "<ignorable><source> </source></ignorable><segment state=\"final\" subState=\"x:y\"><source>b</source>"
    "<target>c</target></segment></unit>",
    "<unit id=\"3\"/>",
    "<unit id=\"4\"><segment><source>a &amp; b</source><target>c</target></segment></unit>",
    "<unit id=\"5\"><segment><source><sm id=\"m\"/>a<em startRef=\"m\"/><mrk id=\"k\">t</mrk></source></segment></unit>",
    "<unit><segment><source>a</source></segment></unit>",
    "<group id=\"g\">",
    "<group id=\"h\" xml:space=\"preserve\">",
    "<group>",
    "</group>",
    "</file><file id=\"f2\" original=\"b\">",
    "</file><file id=\"f1\">",
    "<!-- <unit id=\"c\"> -->",
    "<?pi <unit id=\"p\"> ?>",
    "<unit id=\"6\"><segment><source><![CDATA[<unit id=\"e\">]]></source></segment></unit>",
    "<unit id=\"7\"><segment><source>a</source></segment><unit id=\"8\"/></unit>",
    "<mda:metadata><unit id=\"9\"/></mda:metadata>",
    "<notes><note>&lt;unit</note></notes>",
    "<unit id=\"10\"><segment state=\"bad\"><source>a</source></segment></unit>",
    "<unit id=\"11\"><segment><source><ph id=\"1\" dataRef=\"d9\"/></source></segment></unit>",
    "<unit id=\"12\"><segment><source><sc id=\"1\"/></source></segment></unit>",
    "<unit id=\"13\"><segment><source><ec startRef=\"4\"/></source></segment></unit>",
    "&nbsp;",
    "</b>",
    "\r",
    "\n",
    "\r\n",
    " ",
    "<unit id=\"14\"\r\n   name=\"r\"><segment><source>\xC3\xA4&#10;</source></segment></unit>",
    "</file>",
    "</xliff>",
    "<!--",
    "<![CDATA[",
    "<?",
    "]]>",
    "-->",
    "?>",
    "<unit",
    "<unitx/>",
    "<pc>",
};

// The first byte holds the flags and each later byte adds one piece. With 40 pieces, byte 46 gives
// index 6, the group with id g. With no bytes the flags are 0 and the result is an empty but
// closed file.
std::string Program2(const std::uint8_t* data, std::size_t size) {
    std::string out;
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    // The order of these three lines matters: a byte order mark counts only at the very start, and
    // the XML declaration has to come before the document type.
    if (flags & 1) out += "\xEF\xBB\xBF";
    if (flags & 2) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (flags & 4) out += "<!DOCTYPE xliff>";
    // The root binds the mda prefix that the metadata piece uses. The line break inside the start
    // tag puts later pieces on higher line numbers.
    out += "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\"\n trgLang=\"de\" "
           "xmlns:mda=\"urn:oasis:names:tc:xliff:metadata:2.0\">\n<file id=\"f1\" original=\"a\">\n";
    for (std::size_t i = 1; i < size; ++i) out += kPieces2[data[i] % (sizeof kPieces2 / sizeof kPieces2[0])];
    // Flag 8 leaves the end tags off, so the text stops wherever the last piece ends.
    if (!(flags & 8)) out += "</file></xliff>\n";
    return out;
}

// Works as Program2 does, with the same flag bits, but over kPieces, which has 32 entries: byte 35
// gives index 3, the plain group.
std::string Program(const std::uint8_t* data, std::size_t size) {
    std::string out;
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    if (flags & 1) out += "\xEF\xBB\xBF";
    if (flags & 2) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (flags & 4) out += "<!DOCTYPE xliff>";
    out += "<xliff version=\"1.1\" xmlns=\"urn:oasis:names:tc:xliff:document:1.1\">\n<file original=\"a\"\n "
           "source-language=\"en\"><body>\n";
    for (std::size_t i = 1; i < size; ++i) out += kPieces[data[i] % (sizeof kPieces / sizeof kPieces[0])];
    if (!(flags & 8)) out += "</body></file></xliff>\n";
    return out;
}

}  // namespace

// The first two bytes are settings and the rest is the document or its program. One thread reads
// first and its record is the expected text; the split read of the same bytes must then reproduce
// it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t how = data[0];
    const bool xliff2 = (how & 0x80) != 0;
    const std::string bytes = (how & 1) != 0 ? std::string(reinterpret_cast<const char*>(data) + 2, size - 2)
                              : xliff2       ? Program2(data + 2, size - 2)
                                             : Program(data + 2, size - 2);
    // Bits 2 and 4 of the first byte choose the stop: both set stops at unit 1 to 8, only bit 2
    // stops at the second file, otherwise the read runs through. A second byte of 10 gives unit 3.
    const int stopAtUnit = (how & 6) == 6 ? data[1] % 8 + 1 : -1;
    const int stopAtFile = (how & 6) == 2 ? 2 : -1;
    Record serial;
    serial.stopAtUnit = stopAtUnit;
    serial.stopAtFile = stopAtFile;
    const XliffResult serialResult = xliff2 ? ReadXliff2Bytes(bytes, serial) : ReadXliffBytes(bytes, serial);
    // The result is joined with the record, so after a refusal or a stop the files and units
    // handed over before it must match too.
    const std::string expected = Show(serialResult) + "\n" + serial.text;
    xliff_detail::SplitOptions options;
    // Gives 1 to 64: a second byte of 200 leaves 8 and so pieces of 9 bytes. The same byte also
    // sets the stopping unit, so the two vary together.
    options.pieceBytes = 1 + data[1] % 64;
    // The mask drops the top bit, which already chose the format. For 0x28 the shift gives 5, the
    // remainder is 2 and the read uses 3 threads.
    options.threads = 1 + ((how >> 3) & 0x0F) % 3;
    options.mostPieceBytes = 1 << 20;
    Record split;
    // Both records need the same stops, set before reading, or the texts would differ for a reason
    // that is not the reader's.
    split.stopAtUnit = stopAtUnit;
    split.stopAtFile = stopAtFile;
    const XliffResult splitResult = xliff2 ? xliff2_detail::ReadXliff2BytesSplit(bytes, split, options)
                                           : xliff_detail::ReadXliffBytesSplit(bytes, split, options);
    const std::string got = Show(splitResult) + "\n" + split.text;
    FUZZ_CHECK(got == expected, "the split read of " + std::to_string(bytes.size()) + " bytes in pieces of " +
                                    std::to_string(options.pieceBytes) + " differs:\n--- one thread:\n" + expected +
                                    "\n--- split:\n" + got);
    return 0;
}
