/*
 * Reads a fragment of XLIFF inline content into the shared model by wrapping it in a root element
 * and feeding it to Expat in one call. Expat's callbacks get the parse object back as user data
 * and pass elements and text on to one ContentBuilder. Each callback does nothing once the parse
 * has stopped, and catches what it throws, since no exception may pass through Expat's C code.
 */
#include "xliff/InlineContent.h"

#include <string>

#include "xliff/ContentBuilder.h"
#include "xliff/ExpatSupport.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

using xliff_detail::ContentBuilder;
using xliff_detail::ExpatRun;
using xliff_detail::SplitName;

// The fragment stands inside an element of its own, so that text at its
// top level is content and two elements there are not two roots. A fragment
// that closes it early leaves the closing tag at the end as junk after the
// root, which the parser refuses, so no fragment can escape it.
constexpr std::string_view kOpen = "<f>";
constexpr std::string_view kClose = "</f>";

class FragmentParse : public ExpatRun {
public:
    explicit FragmentParse(ParsedInlineContent& out) : ExpatRun("UTF-8"), out_(out) {
        XML_SetUserData(parser(), this);
        XML_SetElementHandler(parser(), &OnStart, &OnEnd);
        XML_SetCharacterDataHandler(parser(), &OnCharacters);
    }

private:
    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<FragmentParse*>(data);
        if (self->Stopped()) return;
        try {
            // The wrapping element opens the content and is not itself part of it. For
            // <f>a<g>b</g></f> the depth goes 1, 2, then 1 at </g>, which ends an element, and 0
            // at </f>, which finishes the content.
            if (self->depth_++ == 0) {
                self->content_.Begin();
                return;
            }
            const auto [space, local] = SplitName(name);
            const auto started = self->content_.Start(space.empty(), local, attributes);
            if (started != ContentBuilder::Started::kTaken) {
                self->Stop(self->FailureHere(XliffResult::Code::kUnexpectedElement,
                                             ContentBuilder::Refusal(started, local, u"inline content")));
            }
        } catch (...) {
            self->Abort();
        }
    }

    static void XMLCALL OnEnd(void* data, const XML_Char*) {
        auto* self = static_cast<FragmentParse*>(data);
        if (self->Stopped()) return;
        try {
            if (--self->depth_ == 0) {
                self->out_.content = self->content_.Finish();
                self->out_.layout = self->content_.Layout();
            } else {
                self->content_.End();
            }
        } catch (...) {
            self->Abort();
        }
    }

    static void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<FragmentParse*>(data);
        if (self->Stopped()) return;
        try {
            // Expat hands over the same characters for a raw line break and for &#10;, so the
            // builder has to be told which it was.
            self->content_.Characters(text, length, xliff_detail::IsRawLineBreak(self->parser(), text, length));
        } catch (...) {
            self->Abort();
        }
    }

    ParsedInlineContent& out_;
    ContentBuilder content_;
    std::size_t depth_ = 0;
};

}  // namespace

ParsedInlineContent ParseInlineContent(std::u16string_view xml) {
    std::string bytes;
    bytes.reserve(kOpen.size() + xml.size() + kClose.size());
    bytes += kOpen;
    ForEachUtf8Byte(xml, [&](std::uint8_t b) { bytes.push_back(static_cast<char>(b)); });
    bytes += kClose;

    ParsedInlineContent parsed;
    FragmentParse parse(parsed);
    (void)parse.Feed(bytes.data(), bytes.size(), true);
    // The wrapper's three bytes precede the caller's text, so their length goes along for
    // positions to count in `xml`.
    parsed.result = parse.Outcome(kOpen.size());
    // A fragment like a</f>b has already filled the content at its own </f> when the parser
    // refuses the rest.
    if (!parsed.result.Ok()) {
        parsed.content.clear();
        parsed.layout = ContentLayout::kNoBoundaries;
    }
    return parsed;
}

}  // namespace morbanek
