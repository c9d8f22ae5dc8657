/*
 * Renders inline content, reader results and units as texts for tests to compare. ShowInto walks a
 * content tree and calls itself for the children of a g; ShowContent puts the label, preserve flag
 * and state in front. RecordingHandler gathers such lines as its callbacks run, and ReadAndShow
 * ends that record with the result. Utf16Bytes stands apart and makes input bytes.
 */
#include "merge/MergeTestSupport.h"

#include <cstdio>

#include "support/TestSupport.h"

namespace morbanek::test {

namespace {

// Walks UTF-8 bytes, not UTF-16 units: the bytes of a non-ASCII character each take the default
// branch and come out unchanged.
void Quote(std::u16string_view text, std::string& out) {
    out += '"';
    for (const char c : U8(text)) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                // Where char is signed, a byte such as 0xC3 is negative and would pass for a
                // control character; the cast makes it 195, so it is copied.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

const char* KindName(const InlineNode& node) {
    switch (node.kind) {
        case InlineNode::Kind::kText: return "text";
        case InlineNode::Kind::kPairedStart: return "g";
        case InlineNode::Kind::kPairedEnd: return "/g";
        case InlineNode::Kind::kEmpty: return "x";
        case InlineNode::Kind::kUnpairedStart: return "bx";
        case InlineNode::Kind::kUnpairedEnd: return "ex";
        case InlineNode::Kind::kNativeCode:
            switch (node.role) {
                case NativeRole::kPlaceholder: return "ph";
                case NativeRole::kIsolated: return "it";
                case NativeRole::kBegin: return "bpt";
                case NativeRole::kEnd: return "ept";
                case NativeRole::kNone: return "code";
            }
    }
    return "?";
}

void ShowInto(const InlineContent& content, std::string& out) {
    bool first = true;
    for (const InlineNode& node : content) {
        // The flag belongs to one call, so the children of a g start without a blank.
        if (!first) out += ' ';
        first = false;
        if (node.kind == InlineNode::Kind::kText) {
            // Shown even when it breaks the rules, so that a test sees it.
            if (!node.id.empty() || !node.children.empty()) out += "text(" + U8(node.id) + ")";
            Quote(node.text, out);
            continue;
        }
        out += KindName(node);
        out += "(" + U8(node.id) + ")";
        if (node.kind == InlineNode::Kind::kPairedStart) {
            out += '{';
            ShowInto(node.children, out);
            out += '}';
        } else if (!node.text.empty()) {
            Quote(node.text, out);
        }
        // Text nodes have left through continue by now, and a g has shown its children in braces;
        // children on another kind are only flagged.
        if (node.kind != InlineNode::Kind::kPairedStart && !node.children.empty()) out += "{children!}";
    }
}

const char* CodeName(XliffResult::Code code) {
    using Code = XliffResult::Code;
    switch (code) {
        case Code::kOk: return "ok";
        case Code::kCannotRead: return "cannot read";
        case Code::kNotWellFormed: return "not well-formed";
        case Code::kUnsupportedEncoding: return "unsupported encoding";
        case Code::kNotXliff: return "not XLIFF";
        case Code::kUnsupportedVersion: return "unsupported version";
        case Code::kDeclaresEntities: return "declares entities";
        case Code::kDeclaresDefaults: return "declares defaults";
        case Code::kUndefinedEntity: return "undefined entity";
        case Code::kUnexpectedElement: return "unexpected element";
        case Code::kBrokenRule: return "broken rule";
        case Code::kStopped: return "stopped";
    }
    return "?";
}

// Keeps a missing content, a content without nodes and a filled one apart. A state that is present
// but empty still shows, as state="".
void ShowContent(const char* name, const std::optional<InlineContent>& content, bool preserve,
                 const std::optional<std::u16string>& state, std::string& out) {
    out += "  ";
    out += name;
    if (preserve) out += " preserve";
    if (state) out += " state=\"" + U8(*state) + "\"";
    out += ": ";
    if (!content) {
        out += "none";
    } else if (content->empty()) {
        out += "empty";
    } else {
        ShowInto(*content, out);
    }
    out += '\n';
}

}  // namespace

std::string Show(const InlineContent& content) {
    std::string out;
    ShowInto(content, out);
    return out;
}

std::string Show(const XliffResult& result) {
    // A success that carries a message or a line is not plain "ok": with a line and no message it
    // shows as "ok: ", so a comparison with "ok" fails.
    if (result.Ok() && result.message.empty() && result.line == 0) return "ok";
    return std::string(CodeName(result.code)) + ": " + U8(result.message);
}

bool RecordingHandler::OnFile(const XliffFileInfo& file) {
    ++files;
    text += "file original=\"" + U8(file.original) + "\" source-language=\"" + U8(file.sourceLanguage) +
            "\" target-language=\"" + U8(file.targetLanguage) + "\" datatype=\"" + U8(file.datatype) + "\" line " +
            std::to_string(file.line) + "\n";
    // The count went up first, so stopAtFile = 1 refuses the first file, which is already in the
    // record. The default -1 equals no count.
    return files != stopAtFile;
}

bool RecordingHandler::OnUnit(XliffUnit&& unit) {
    text += "unit " + (unit.hasId ? "\"" + U8(unit.id) + "\"" : std::string("(no id)")) + " line " +
            std::to_string(unit.line) + "\n";
    if (!unit.hasId && !unit.id.empty()) text += "  (an id without hasId)\n";
    ShowContent("source", unit.source, unit.sourcePreserve, std::nullopt, text);
    ShowContent("target", unit.target, unit.targetPreserve, unit.state, text);
    // Has to follow the lines above, which still read the unit.
    units.push_back(std::move(unit));
    // False for one call only: with stopAfterUnits = 2 the second unit gets false, and a third
    // would get true again.
    return static_cast<int>(units.size()) != stopAfterUnits;
}

std::string ReadAndShow(std::string_view bytes) {
    RecordingHandler handler;
    const XliffResult result = ReadXliffBytes(bytes, handler);
    return handler.Text() + Show(result) + "\n";
}

std::string Utf16Bytes(std::string_view utf8, bool bigEndian, bool bom) {
    std::u16string text = U16(utf8);
    // Inserted before the split into bytes, so it takes the same byte order as the text: FF FE
    // little-endian, FE FF big-endian.
    if (bom) text.insert(text.begin(), u'\uFEFF');
    std::string out;
    for (const char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

}  // namespace morbanek::test
