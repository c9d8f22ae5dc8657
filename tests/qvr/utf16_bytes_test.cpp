// UTF-16 documents read as bytes (GetSegmentUtf16, checked once as the
// document is opened, decoded by whoever converts) against the plain path
// (GetSegment, which decodes and checks each line as it reads it): the same
// codes, messages and texts, and the same converted file and view.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversion/modMorbanek.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"
#include "text/Unicode.h"

namespace morbanek {
namespace {

using test::U8;

struct Utf16Case {
    const char* name;
    bool bigEndian;
    std::size_t units;  // about this many; a large document is indexed in pieces
    bool damaged;       // lone surrogates, keys twice, lines without a key, blocks without a source
    bool oddByte;       // a lone byte at the end of the file
    friend void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }
};

// A document of random segments: texts with characters of every kind that
// the bytes may confuse (U+0A0A and U+4E0A hold the byte of LF, U+0D0A that
// of CR LF backwards, pairs for characters above U+FFFF), CR LF and LF,
// blank lines of blanks and tabs, and with `damaged` every kind of damage.
std::u16string MakeDocument(const Utf16Case& c) {
    std::mt19937 random(static_cast<unsigned>(c.units) + (c.bigEndian ? 1 : 0));
    const std::u16string pieces[] = {u"a", u" ", u"<b>", u"</b>", u"&amp;", u"\u0A0A", u"\u4E0A", u"\u0D0A",
                                     u"\u00E9", u"\U0001F600", u"\t", u"\u000A\u0A00"};
    const auto text = [&] {
        std::u16string t;
        for (std::size_t i = random() % 12; i > 0; --i) {
            const std::u16string& piece = pieces[random() % std::size(pieces)];
            t += piece == u"\u000A\u0A00" ? u"\u0A00" : piece;  // a line end only where lines end
        }
        return t;
    };
    std::u16string document = u"QVR 1\nsource-language: en\ntarget-language: de\n";
    while (document.size() < c.units) {
        const unsigned blanks = static_cast<unsigned>(random() % 3);
        for (unsigned b = 0; b <= blanks; ++b) document += b % 2 ? u" \t\r\n" : u"\n";
        const char16_t* end = random() % 2 ? u"\r\n" : u"\n";
        const unsigned damage = c.damaged ? static_cast<unsigned>(random() % 12) : 99;
        if (damage != 0) document += u"source: " + text() + end;
        if (random() % 2) document += u"target: " + text() + (damage == 1 ? u"\xD800" : u"") + end;
        if (damage == 2) document += u"note: \xDC00 low alone" + std::u16string(end);
        if (damage == 3) document += u"status: high at the end \xDBFF" + std::u16string(end);
        if (damage == 4) document += u"x-key: " + text() + end;
        if (damage == 5) document += u"source: twice" + std::u16string(end);
        if (damage == 6) document += u"not a key line " + text() + end;
        if (damage == 7) document += u"x-custom-key-longer-than-a-head: " + text() + end;
        if (random() % 4 == 0) document += u"status: translated" + std::u16string(end);
        if (random() % 5 == 0) document += u"note: " + text() + end;
    }
    return document;
}

std::vector<std::uint8_t> CaseBytes(const Utf16Case& c) {
    const std::u16string document = MakeDocument(c);
    std::vector<std::uint8_t> bytes = c.bigEndian ? std::vector<std::uint8_t>{0xFE, 0xFF}
                                                  : std::vector<std::uint8_t>{0xFF, 0xFE};
    for (const char16_t unit : document) {
        const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(c.bigEndian ? high : low);
        bytes.push_back(c.bigEndian ? low : high);
    }
    if (c.oddByte) bytes.push_back('a');
    return bytes;
}

std::u16string Decoded(const Utf16Bytes& bytes) {
    std::u16string text;
    AssignUtf16Units(bytes.data, bytes.units, bytes.bigEndian, text);
    return text;
}

class Utf16Segments : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Segments, GiveWhatThePlainPathGives) {
    const std::vector<std::uint8_t> bytes = CaseBytes(GetParam());
    QvrDocumentReader plain, viewed;
    ASSERT_EQ(plain.OpenBytes(bytes), kSuccess) << U8(plain.Message());
    ASSERT_EQ(viewed.OpenBytes(bytes), kSuccess);
    ASSERT_TRUE(viewed.HasUtf16Segments());
    DocumentHeader header;
    ASSERT_EQ(plain.GetHeader(header), kSuccess);
    ASSERT_GT(header.SegmentCount, 10);
    int failures = 0;
    SegmentRecord record;
    SegmentUtf16View view;
    for (std::int32_t i = 1; i <= header.SegmentCount + 1; ++i) {
        const ResultCode expected = plain.GetSegment(i, record);
        const ResultCode got = viewed.GetSegmentUtf16(i, view);
        ASSERT_EQ(got, expected) << "segment " << i << ": " << U8(viewed.Message());
        ASSERT_EQ(U8(viewed.Message()), U8(plain.Message())) << "segment " << i;
        if (expected != kSuccess) {
            ++failures;
            continue;
        }
        ASSERT_EQ(Decoded(view.SourceText), record.SourceText) << "segment " << i;
        ASSERT_EQ(Decoded(view.TargetText), record.TargetText) << "segment " << i;
        ASSERT_EQ(Decoded(view.Status), record.Status) << "segment " << i;
        ASSERT_EQ(Decoded(view.Note), record.Note) << "segment " << i;
    }
    // One past the end is out of range on both paths; damage fails segments.
    EXPECT_GT(failures, GetParam().damaged || GetParam().oddByte ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    QvrDocumentReader, Utf16Segments,
    testing::Values(Utf16Case{"SmallLittleEndian", false, 3000, false, false},
                    Utf16Case{"SmallBigEndianDamaged", true, 3000, true, false},
                    Utf16Case{"SmallLittleEndianOddByte", false, 3000, true, true},
                    Utf16Case{"LargeLittleEndianDamaged", false, 3u << 20, true, false},
                    Utf16Case{"LargeBigEndianOddByte", true, 3u << 20, true, true}),
    test::CaseName());

// The QVR reader with its views of the document hidden, so that the
// conversion takes the plain path, decoding on the calling thread.
class PlainOnly final : public DocumentReader {
public:
    ResultCode Open(const std::u16string& path) override { return inner_.Open(path); }
    ResultCode GetHeader(DocumentHeader& header) override { return inner_.GetHeader(header); }
    ResultCode GetSegment(std::int32_t index, SegmentRecord& record) override { return inner_.GetSegment(index, record); }
    std::u16string Message() const override { return inner_.Message(); }

private:
    QvrDocumentReader inner_;
};

class Utf16Conversion : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Conversion, WritesWhatThePlainPathWrites) {
    const std::vector<std::uint8_t> bytes = CaseBytes(GetParam());
    test::TempDir dir;
    const std::string input = dir.File("doc.qvr");
    test::WriteFile(input, std::string(bytes.begin(), bytes.end()));
    struct Run {
        ConvertResult result;
        std::string file;
        std::vector<std::u16string> lines;
    };
    const auto convert = [&](const ReaderFactory& factory, unsigned workers) {
        test::RecordingView view;
        ConvertOptions options;
        options.workers = workers;
        options.batchSegments = 7;  // many batches, so that threads take part
        Run run{ConvertDocument(test::U16(input), factory, view, options), test::ReadFile(dir.File("doc.xlf")), {}};
        run.lines = view.lines;
        return run;
    };
    const Run plain = convert([] { return std::make_unique<PlainOnly>(); }, 0);
    ASSERT_TRUE(plain.result.Converted()) << U8(plain.result.message);
    for (const unsigned workers : {0u, 3u}) {
        const Run viewed = convert(QvrReaderFactory(), workers);
        ASSERT_EQ(viewed.result.outcome, plain.result.outcome) << workers << " workers";
        EXPECT_EQ(viewed.result.unitsWritten, plain.result.unitsWritten);
        EXPECT_TRUE(viewed.result.leftOut == plain.result.leftOut) << "the same segments left out, for the same reasons";
        EXPECT_EQ(test::Diff(plain.file, viewed.file), "") << workers << " workers";
        EXPECT_TRUE(viewed.lines == plain.lines) << "the view shows the same lines";
    }
}

INSTANTIATE_TEST_SUITE_P(
    ConvertDocument, Utf16Conversion,
    testing::Values(Utf16Case{"LittleEndianDamaged", false, 40000, true, false},
                    Utf16Case{"BigEndianOddByte", true, 40000, true, true},
                    Utf16Case{"LargeBigEndian", true, 3u << 20, false, false}),
    test::CaseName());

}  // namespace
}  // namespace morbanek

namespace morbanek {
namespace {

// The decoders of UTF-16 bytes give what the text's own conversions give:
// its units, and ToUtf8's bytes for them (lone surrogates as U+FFFD), in
// both byte orders, for every kind of character.
TEST(Utf16Units, DecodeAsTheTextsOwnConversions) {
    std::mt19937 random(5);
    const char16_t kinds[] = {u'a', u'\n', u'\u00E9', u'\u07FF', u'\u0800', u'\u4E0A', u'\uFFFF', 0xD83D, 0xDE00, 0xDBFF,
                              0xDC00, 0};
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        for (std::size_t i = random() % 40; i > 0; --i) text += kinds[random() % std::size(kinds)];
        for (const bool bigEndian : {false, true}) {
            std::vector<std::uint8_t> bytes;
            for (const char16_t unit : text) {
                const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit & 0xFF);
                bytes.push_back(bigEndian ? high : low);
                bytes.push_back(bigEndian ? low : high);
            }
            std::u16string units = u"old text";
            std::string utf8 = "old text";
            AssignUtf16Units(bytes.data(), text.size(), bigEndian, units);
            AssignUtf8FromUtf16Units(bytes.data(), text.size(), bigEndian, utf8);
            ASSERT_EQ(units, text) << "round " << round;
            ASSERT_EQ(utf8, ToUtf8(text)) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace morbanek
