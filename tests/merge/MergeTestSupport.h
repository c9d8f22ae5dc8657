// Readable forms of what the XLIFF reader hands out, so that a test compares
// one text with another and a failure shows a diff, and a handler that
// records it all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xliff/InlineContent.h"
#include "xliff/XliffReader.h"

namespace morbanek::test {

// Content in one line: texts quoted with C escapes (\n \r \t \" \\, other
// control characters \xNN), elements as kind(id), a g with its children in
// braces, a code element followed by its quoted text when it has one:
//   "Press " g(b){"OK"} " now." x(br) bpt(1)"<b>"
[[nodiscard]] std::string Show(const InlineContent& content);

// A result as "code: message", or "ok".
[[nodiscard]] std::string Show(const XliffResult& result);

// Records every file and unit, each as lines of text:
//   file original="a.qvr" source-language="en" target-language="" datatype="x" line 3
//   unit "1" line 5
//     source: "Press " g(b){"OK"} " now."
//     target preserve state="translated": "..."
// A missing id shows as `unit (no id)`, a missing element as `source: none`,
// an empty content as `target: empty`.
class RecordingHandler : public XliffHandler {
public:
    bool OnFile(const XliffFileInfo& file) override;
    bool OnUnit(XliffUnit&& unit) override;
    [[nodiscard]] std::string Text() const { return text; }
    std::string text;
    std::vector<XliffUnit> units;
    int files = 0;
    int stopAfterUnits = -1;  // OnUnit returns false for this unit (counted from 1)
    int stopAtFile = -1;      // OnFile returns false for this file (counted from 1)
};

// Reads `bytes` and returns the record followed by the result's line.
[[nodiscard]] std::string ReadAndShow(std::string_view bytes);

// The bytes of `utf8` in UTF-16, little- or big-endian, with or without a BOM.
[[nodiscard]] std::string Utf16Bytes(std::string_view utf8, bool bigEndian, bool bom);

}  // namespace morbanek::test
