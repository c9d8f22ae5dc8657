// The lines the editor edits, found by their bytes, against the same lines
// picked from SegmentLines, whose keys are decoded: the same lines for every
// segment, whatever order the segments are asked for in, one at a time or
// many at once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using test::Form;

struct KeyedCase {
    const char* name;
    std::string document;   // UTF-8; encoded for each form
    bool validUtf8 = true;  // false: bytes that are not UTF-8, read in the UTF-8 forms alone
};

void PrintTo(const KeyedCase& c, std::ostream* os) { *os << c.name; }

const KeyedCase kCases[] = {
    {"Plain", "QVR 1\n\nsource: a\ntarget: b\nstatus: s\nnote: n\n\nsource: c\n"},
    {"CrLfAndNoLastLineEnd", "QVR 1\r\n\r\nsource: a\r\ntarget: b\r\n\r\nx-id: 3\r\nsource: c\r\nstatus: d"},
    {"BlankLinesOfSpaces", "QVR 1\n\n \t\nsource: a\n\t \n\n \ntarget: b\nsource: c\n"},
    {"KeysThatAlmostMatch", "QVR 1\n\nsource: a\ntarget : x\n target: y\nTarget: z\nstatus:\nstatuses: q\n"},
    {"NoColon", "QVR 1\n\nsource: a\ntarget\nstatus\n"},
    {"ColonFirstAndNonAsciiKeys", "QVR 1\n\nsource: a\n: b\nt\u00e4rget: c\n\u00e9: d\ntarget: \U0001F600\n"},
    {"RepeatedKeys", "QVR 1\n\nsource: a\ntarget: b\ntarget: c\nstatus: d\nstatus: e\n\nsource: f\nsource: g\n"},
    {"DamagedSegments", "QVR 1\n\nnote: no source\n\nsource: a\nnot a key\n\nsource: b\ntarget: c\n"},
    {"EmptyDocument", "QVR 1\n"},
};

// Read in the UTF-8 forms alone.
const KeyedCase kNotUtf8Cases[] = {
    {"InvalidBytesInAKeyedLine", "QVR 1\n\nsource: a\ntarget: b\xff\nstatus: c\n\nsource: \xc3\ntarget: d\n", false},
    {"InvalidBytesBeforeTheColon", "QVR 1\n\nsource: a\ntar\x80get: b\nstatus\xfe: c\n", false},
    {"TruncatedSequenceAtALineEnd", "QVR 1\n\nsource: a\ntarget: b\xe2\x82\n\nsource: c\r\ntarget: \xf0\x9f\x98\r\n", false},
};

std::optional<QvrLine> Picked(const std::vector<QvrLine>& lines, const char16_t* key) {
    std::optional<QvrLine> found;
    for (const QvrLine& line : lines) {
        if (line.key == key) found = line;
    }
    return found;
}

std::string Described(const std::optional<QvrLine>& line) {
    if (!line) return "none";
    return std::to_string(line->begin) + "-" + std::to_string(line->contentEnd) + "-" + std::to_string(line->end) +
           " " + test::U8(line->key);
}

using KeyedParam = std::tuple<KeyedCase, Form>;

class KeyedLines : public testing::TestWithParam<KeyedParam> {};

TEST_P(KeyedLines, AreThoseSegmentLinesKeys) {
    const auto& [c, form] = GetParam();
    std::vector<std::uint8_t> bytes;
    if (c.validUtf8) {
        bytes = test::Encode(c.document, form);
    } else {
        if (form == Form::kUtf8Bom) bytes = {0xEF, 0xBB, 0xBF};
        bytes.insert(bytes.end(), c.document.begin(), c.document.end());
    }
    QvrDocumentReader plain;
    QvrDocumentReader keyed;
    ASSERT_EQ(plain.OpenBytes(bytes), kSuccess) << test::U8(plain.Message());
    ASSERT_EQ(keyed.OpenBytes(bytes), kSuccess);
    DocumentHeader header;
    ASSERT_EQ(plain.GetHeader(header), kSuccess);
    const std::int32_t count = header.SegmentCount;
    // In order, backwards, and the same segment twice: the readers keep
    // where the last block ended, and the keyed read must leave it right.
    std::vector<std::int32_t> order;
    for (std::int32_t i = 0; i <= count + 1; ++i) order.push_back(i);
    for (std::int32_t i = count + 1; i >= 0; --i) order.push_back(i);
    for (std::int32_t i = 1; i <= count; ++i) order.insert(order.end(), {i, i, std::max(1, i - 1)});
    for (const std::int32_t index : order) {
        const std::vector<QvrLine> lines = plain.SegmentLines(index);
        const QvrDocumentReader::KeyedLines found = keyed.SegmentKeyedLines(index);
        EXPECT_EQ(Described(found.source), Described(Picked(lines, u"source"))) << "segment " << index;
        EXPECT_EQ(Described(found.target), Described(Picked(lines, u"target"))) << "segment " << index;
        EXPECT_EQ(Described(found.status), Described(Picked(lines, u"status"))) << "segment " << index;
        if (index >= 1 && index <= count) {
            const std::int32_t one[] = {index};
            EXPECT_EQ(Described(keyed.SegmentKeyedLinesOf(one)[0].target), Described(found.target));
        }
        // Each read leaves the next block where the other reader finds it.
        SegmentRecord fromPlain;
        SegmentRecord fromKeyed;
        EXPECT_EQ(plain.GetSegment(index, fromPlain), keyed.GetSegment(index, fromKeyed)) << "segment " << index;
        EXPECT_EQ(test::U8(fromPlain.TargetText), test::U8(fromKeyed.TargetText)) << "segment " << index;
    }
}

std::string KeyedName(const testing::TestParamInfo<KeyedParam>& info) {
    static const char* forms[] = {"Utf8", "Utf8WithBom", "Utf16LE", "Utf16BE"};
    return std::string(std::get<0>(info.param).name) + "_" + forms[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Documents, KeyedLines,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Form::kUtf8, Form::kUtf8Bom, Form::kUtf16LE, Form::kUtf16BE)),
                         KeyedName);
INSTANTIATE_TEST_SUITE_P(NotUtf8, KeyedLines,
                         testing::Combine(testing::ValuesIn(kNotUtf8Cases), testing::Values(Form::kUtf8, Form::kUtf8Bom)),
                         KeyedName);

// A document of many segments of every shape, in runs that several
// threads look through at once: the lines of all of them, and of every
// third, are those found one at a time.
TEST(KeyedLinesOf, AreThoseFoundOneAtATime) {
    std::string document = "QVR 1\n";
    for (int i = 0; i < 7000; ++i) {
        document += i % 5 == 0 ? "\r\n \t\r\n" : "\n";
        if (i % 7 == 0) document += "x-id: " + std::to_string(i) + "\n";
        document += "source: s" + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
        if (i % 4 != 0) document += std::string("target: t") + (i % 11 == 0 ? "\xff" : "") + "\n";
        if (i % 6 == 0) document += "status: draft\n";
        if (i % 9 == 0) document += "note: n\n\n\n";
    }
    for (const bool bom : {false, true}) {
        std::vector<std::uint8_t> bytes;
        if (bom) bytes = {0xEF, 0xBB, 0xBF};
        bytes.insert(bytes.end(), document.begin(), document.end());
        QvrDocumentReader reader;
        ASSERT_EQ(reader.OpenBytes(bytes), kSuccess) << test::U8(reader.Message());
        DocumentHeader header;
        ASSERT_EQ(reader.GetHeader(header), kSuccess);
        ASSERT_EQ(header.SegmentCount, 7000);
        for (const int step : {1, 3}) {
            std::vector<std::int32_t> indexes;
            for (std::int32_t i = 1; i <= header.SegmentCount; i += step) indexes.push_back(i);
            const std::vector<QvrDocumentReader::KeyedLines> all = reader.SegmentKeyedLinesOf(indexes);
            ASSERT_EQ(all.size(), indexes.size());
            for (std::size_t k = 0; k < indexes.size(); ++k) {
                const QvrDocumentReader::KeyedLines one = reader.SegmentKeyedLines(indexes[k]);
                ASSERT_EQ(Described(all[k].source), Described(one.source)) << "segment " << indexes[k];
                ASSERT_EQ(Described(all[k].target), Described(one.target)) << "segment " << indexes[k];
                ASSERT_EQ(Described(all[k].status), Described(one.status)) << "segment " << indexes[k];
            }
        }
    }
}

}  // namespace
}  // namespace morbanek
