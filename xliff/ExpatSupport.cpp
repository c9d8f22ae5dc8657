#include "xliff/ExpatSupport.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek::xliff_detail {

namespace {

using Code = XliffResult::Code;

std::u16string Place(std::uint64_t line, std::uint64_t column) {
    return u"line " + DecimalText(static_cast<std::int64_t>(line)) + u", column " +
           DecimalText(static_cast<std::int64_t>(column)) + u": ";
}

// The name of the entity whose reference starts at the parser's error
// position, when it can be seen there in ASCII. The bytes are the
// document's, so UTF-16 shows as ASCII with zero bytes between.
std::u16string ReferencedName(XML_Parser parser) {
    int offset = 0, size = 0;
    const char* context = XML_GetInputContext(parser, &offset, &size);
    if (context == nullptr || offset < 0 || offset >= size) return {};
    std::u16string name;
    bool started = false;
    for (int i = offset; i < size && name.size() <= 64; ++i) {
        const char c = context[i];
        if (c == '\0') continue;
        if (!started) {
            if (c != '&') return {};
            started = true;
            continue;
        }
        if (c == ';') return name;
        const bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '_' || c == '.' || c == ':';
        if (!nameChar) return {};
        name.push_back(static_cast<char16_t>(c));
    }
    return {};
}


}  // namespace

ExpandedName SplitName(const XML_Char* name) {
    const XML_Char* cut = std::strrchr(name, kNamespaceSeparator);
    if (cut == nullptr) return {{}, name};
    return {{name, static_cast<std::size_t>(cut - name)}, cut + 1};
}

const XML_Char* FindAttribute(const XML_Char** attributes, std::string_view name) {
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
        // Most attributes differ in their first character; no length needed then.
        if (a[0][0] == name[0] && std::strncmp(a[0], name.data(), name.size()) == 0 && a[0][name.size()] == '\0') {
            return a[1];
        }
    }
    return nullptr;
}

void AppendUtf16(std::string_view utf8, std::u16string& out) {
    (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), out);
}

std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    AppendUtf16(utf8, out);
    return out;
}

ExpatRun::ExpatRun(const XML_Char* encoding) : parser_(XML_ParserCreateNS(encoding, kNamespaceSeparator)) {
    if (parser_ == nullptr) throw std::bad_alloc();
}

ExpatRun::~ExpatRun() { XML_ParserFree(parser_); }

void ExpatRun::Stop(XliffResult failure) {
    if (stopped_) return;
    stopped_ = true;
    failure_ = std::move(failure);
    XML_StopParser(parser_, XML_FALSE);
}

void ExpatRun::Abort() noexcept {
    if (stopped_) return;
    stopped_ = true;
    exception_ = std::current_exception();
    XML_StopParser(parser_, XML_FALSE);
}

XliffResult ExpatRun::FailureHere(Code code, std::u16string_view what) const {
    return FailureAt(XML_GetCurrentLineNumber(parser_), XML_GetCurrentColumnNumber(parser_) + 1, code, what);
}

bool ExpatRun::Feed(const char* data, std::size_t size, bool final) {
    // XML_Parse takes an int, and smaller pieces keep expat's buffer small.
    constexpr std::size_t kPiece = 128 * 1024;
    do {
        const std::size_t n = size < kPiece ? size : kPiece;
        const bool last = final && n == size;
        if (XML_Parse(parser_, data, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) return false;
        data += n;
        size -= n;
    } while (size > 0);
    return true;
}

bool ExpatRun::FeedBuffer(std::size_t size, bool final) {
    return XML_ParseBuffer(parser_, static_cast<int>(size), final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
}

XliffResult ExpatRun::Outcome(std::uint64_t lineOneShift) {
    if (exception_) std::rethrow_exception(exception_);
    XliffResult result;
    if (stopped_) {
        result = failure_;
    } else {
        const XML_Error error = XML_GetErrorCode(parser_);
        if (error == XML_ERROR_NONE) return result;
        result.line = XML_GetCurrentLineNumber(parser_);
        result.column = XML_GetCurrentColumnNumber(parser_) + 1;
        switch (error) {
            case XML_ERROR_NO_MEMORY: throw std::bad_alloc();
            case XML_ERROR_UNDEFINED_ENTITY: {
                const std::u16string name = ReferencedName(parser_);
                result.code = Code::kUndefinedEntity;
                result.message = UndefinedEntityMessage(name, false);
                break;
            }
            case XML_ERROR_UNKNOWN_ENCODING:
            case XML_ERROR_INCORRECT_ENCODING:
                result.code = Code::kUnsupportedEncoding;
                result.message = FromUtf8Lossy(XML_ErrorString(error)) +
                                 u" (this reader reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII)";
                break;
            default:
                result.code = Code::kNotWellFormed;
                result.message = FromUtf8Lossy(XML_ErrorString(error));
        }
        result.message = Place(result.line, result.column) + result.message;
    }
    if (lineOneShift != 0 && result.line == 1) {
        // The message was made with the column before the shift.
        const std::u16string old = Place(result.line, result.column);
        result.column = result.column > lineOneShift ? result.column - lineOneShift : 1;
        if (result.message.compare(0, old.size(), old) == 0) {
            result.message = Place(result.line, result.column) + result.message.substr(old.size());
        }
    }
    return result;
}

bool IsRawLineBreak(XML_Parser parser, const XML_Char* text, int length) {
    // The event's bytes tell: a raw line break takes at most two characters
    // of the file (CR LF), four bytes in UTF-16; the shortest reference to a
    // line break, &#10; or &#xA;, takes five.
    return length == 1 && text[0] == '\n' && XML_GetCurrentByteCount(parser) <= 4;
}

XliffResult Placeless(Code code, std::u16string message) {
    XliffResult result;
    result.code = code;
    result.message = std::move(message);
    return result;
}

XliffResult FailureAt(std::uint64_t line, std::uint64_t column, Code code, std::u16string_view what) {
    XliffResult result;
    result.code = code;
    result.line = line;
    result.column = column;
    result.message = Place(line, column);
    result.message += what;
    return result;
}

std::u16string UndefinedEntityMessage(std::u16string_view name, bool parameter) {
    std::u16string message = u"undefined entity";
    if (!name.empty()) {
        message += parameter ? u" %" : u" &";
        message += name;
        message += u';';
    }
    // Translators meet this with entities of HTML such as &nbsp;.
    return message + u" (XML defines only &amp; &lt; &gt; &quot; &apos;; other characters are written as "
                     u"themselves or as &#number;)";
}

std::u16string EntityDeclarationMessage(std::u16string_view name, bool parameter) {
    return u"the document declares an entity (" + std::u16string(parameter ? u"%" : u"") + std::u16string(name) +
           u"); documents that declare entities are not read";
}

std::u16string AttributeDefaultMessage(std::u16string_view element, std::u16string_view attribute) {
    return u"the document declares a default for the attribute " + Escaped(attribute) + u" of <" + Escaped(element) +
           u">; documents that declare attribute defaults are not read";
}

}  // namespace morbanek::xliff_detail
