#include "xliff2/Xliff2Writer.h"

#include <string>

#include "platform/PathSyntax.h"
#include "platform/PerThread.h"
#include "text/Unicode.h"
#include "xliff/Escaping.h"
#include "xliff/InlineTags.h"
#include "xliff/WhitespaceRule.h"
#include "xliff/XliffMarkup.h"
#include "xliff2/Xliff2Unit.h"

namespace morbanek::xliff2 {

namespace {

// What making one unit needs, kept between units so that a run of them
// allocates little.
template <class CharT>
struct Scratch {
    CodePlan<CharT> plan;
    std::basic_string<CharT> source, target, line;
};

// One set for each thread and each kind of text: the units of a batch are
// made one after the other on the thread that took it. PerThread, not a
// thread_local object, whose destructor crashes thread exit under MinGW.
template <class CharT>
Scratch<CharT>& ThreadScratch() {
    return PerThread<Scratch<CharT>>();
}

// WriteUnitLines' Out for a unit made whole: its content made beforehand
// (to decide xml:space), each line appended to `lines` as the XLIFF 1.1
// writer appends them. UTF-8 lines are made in `lines` itself, not copied
// there: a unit has about ten.
template <class CharT>
class LinesOut {
public:
    LinesOut(Scratch<CharT>& s, UnitLines& lines) : s_(s), lines_(lines), start_(lines.bytes.size()) {}
    std::basic_string<CharT>& Line() {
        if constexpr (sizeof(CharT) == 1) {
            return lines_.bytes;
        } else {
            return s_.line;
        }
    }
    [[nodiscard]] const ContentDrain<CharT>* Drain() const { return nullptr; }
    void Content(int which, std::basic_string_view<CharT>, std::basic_string<CharT>& line) {
        line += which == CodePlan<CharT>::kSource ? s_.source : s_.target;
    }
    void EndLine() {
        if constexpr (sizeof(CharT) == 1) {
            if (lines_.viewText != nullptr) {
                (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(lines_.bytes.data() + start_),
                                          lines_.bytes.size() - start_, *lines_.viewText);
            }
        } else {
            ForEachUtf8Byte(s_.line, [this](std::uint8_t b) { lines_.bytes.push_back(static_cast<char>(b)); });
            if (lines_.viewText != nullptr) *lines_.viewText += s_.line;
            s_.line.clear();
        }
        CheckLineLength(lines_.bytes.size() - start_ + 2);
        lines_.bytes += "\r\n";
        start_ = lines_.bytes.size();
        if (lines_.viewText != nullptr) lines_.viewEnds.push_back(lines_.viewText->size());
    }

private:
    Scratch<CharT>& s_;
    UnitLines& lines_;
    std::size_t start_;  // where the line under way begins in lines_.bytes
};

template <class CharT>
void AppendUnitLines(std::int32_t index, const UnitTexts<CharT>& texts, Scratch<CharT>& s, UnitLines& lines) {
    s.plan.Make(texts.source, texts.target);
    // The white space is decided as the content is made, from its text and
    // the shapes of its codes (WhitespaceCheck's pieces).
    WhitespaceCheck<CharT> sourceCheck, targetCheck;
    s.source.clear();
    AppendCodes(texts.source, CodePlan<CharT>::kSource, s.plan, s.source, static_cast<const ContentDrain<CharT>*>(nullptr), &sourceCheck);
    s.target.clear();
    AppendCodes(texts.target, CodePlan<CharT>::kTarget, s.plan, s.target, static_cast<const ContentDrain<CharT>*>(nullptr), &targetCheck);
    const bool preserve = sourceCheck.Matters() || targetCheck.Matters();
    s.line.clear();
    LinesOut<CharT> out(s, lines);
    WriteUnitLines(index, texts, s.plan, preserve, out);
}

std::u16string_view NamespaceOf(Xliff2Version version) {
    return version == Xliff2Version::k22 ? u"urn:oasis:names:tc:xliff:document:2.2"
                                         : u"urn:oasis:names:tc:xliff:document:2.0";
}

std::u16string_view VersionOf(Xliff2Version version) {
    switch (version) {
        case Xliff2Version::k20: return u"2.0";
        case Xliff2Version::k21: return u"2.1";
        case Xliff2Version::k22: return u"2.2";
    }
    return u"2.0";
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

bool IsLanguageTag(std::u16string_view language) {
    std::size_t part = 0;   // characters of the part under way
    bool first = true;      // the first part: letters only
    for (const char16_t c : language) {
        if (c == u'-') {
            if (part == 0) return false;
            part = 0;
            first = false;
            continue;
        }
        if (!IsAsciiLetter(c) && (first || c < u'0' || c > u'9')) return false;
        if (++part > 8) return false;
    }
    return part > 0;
}

std::u16string Xliff2Writer::OutputPathFor(std::u16string_view path) const { return xliff::OutputPathFor(path); }

void Xliff2Writer::WriteOpening(LineSink& out, std::u16string_view path, const DocumentHeader& header) const {
    out.WriteLine(0, u"<?xml version=\"1.0\"?>");
    std::u16string text = u"<xliff xmlns=\"";
    text += NamespaceOf(version_);
    text += u"\" version=\"";
    text += VersionOf(version_);
    text += u"\" srcLang=\"";
    text += IsLanguageTag(header.SourceLanguage) ? std::u16string_view(header.SourceLanguage) : u"und";
    if (IsLanguageTag(header.TargetLanguage)) {
        text += u"\" trgLang=\"";
        text += header.TargetLanguage;
    }
    text += u"\">";
    out.WriteLine(0, text);
    text = u"<file id=\"f1\" original=\"";
    // The file name alone, as the 1.2 output gives it.
    text += xliff::EscapeMarkup(path.substr(NameStart(path)));
    text += u"\">";
    out.WriteLine(1, text);
    if (!header.Title.empty()) {
        out.WriteLine(2, u"<notes>");
        text = u"<note category=\"title\">";
        AppendPlainText(std::u16string_view(header.Title), text);
        text += u"</note>";
        out.WriteLine(3, text);
        out.WriteLine(2, u"</notes>");
    }
}

void Xliff2Writer::AppendUnit(std::int32_t index, const UnitTexts<char>& texts, UnitLines& lines) const {
    AppendUnitLines(index, texts, ThreadScratch<char>(), lines);
}

void Xliff2Writer::AppendUnit(std::int32_t index, const UnitTexts<char16_t>& texts, UnitLines& lines) const {
    AppendUnitLines(index, texts, ThreadScratch<char16_t>(), lines);
}

void Xliff2Writer::WriteClosingAfter(LineSink& out, std::int32_t unitsWritten) const {
    if (unitsWritten == 0) out.WriteLine(2, u"<group id=\"g1\"/>");
    WriteClosing(out);
}

void Xliff2Writer::WriteClosing(LineSink& out) const {
    out.WriteLine(1, u"</file>");
    out.WriteLine(0, u"</xliff>");
}

}  // namespace morbanek::xliff2
