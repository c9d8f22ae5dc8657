// The element-level reading of an XLIFF file: which elements matter, where
// a unit's source and target are, and what stops the reading.
#include "xliff/XliffParser.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "xliff/ContentBuilder.h"
#include "xliff/CallbackGuard.h"
#include "xliff/ExpatSupport.h"
#include "xliff/XliffElements.h"
#include "xliff/XliffVersions.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek::xliff_detail {

namespace {

using Code = XliffResult::Code;
using Role = XliffRole;

}  // namespace

class XliffParser::Reader : public ExpatRun {
public:
    explicit Reader(XliffHandler& handler) : ExpatRun(nullptr), handler_(handler) {
        XML_SetUserData(parser(), this);
        XML_SetElementHandler(parser(), &OnStart, &OnEnd);
        XML_SetCharacterDataHandler(parser(), &OnCharacters);
        RefuseDeclarations<Reader>(parser());
        XML_SetNamespaceDeclHandler(parser(), &OnNamespace, &OnNamespaceEnd);
        // A document type can give attributes types that change their
        // values (an NMTOKEN id loses its blanks): contents are then known
        // by their parse alone.
        XML_SetStartDoctypeDeclHandler(parser(), [](void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                                    int) { static_cast<Reader*>(data)->verbatim_.SeeDoctype(); });
    }

    void ReplayUpTo(std::uint64_t bytes) { replayed_ = bytes; }
    void KnowInput(std::string_view whole) { whole_ = whole; }

    [[nodiscard]] bool BetweenUnits() const {
        if (Stopped() || skipped_ > 0 || cut_ > 0 || inContent_ || frames_.empty()) return false;
        for (const Frame& frame : frames_) {
            if (frame.role != Role::kRoot && frame.role != Role::kFile && frame.role != Role::kBody &&
                frame.role != Role::kGroup) {
                return false;
            }
        }
        return true;
    }

    [[nodiscard]] std::vector<XliffParser::OpenTag> OpenTags() const {
        std::vector<XliffParser::OpenTag> tags;
        tags.reserve(frames_.size());
        for (const Frame& frame : frames_) tags.push_back({frame.at, frame.length});
        return tags;
    }

private:
    struct Frame {
        Role role;
        bool preserve;  // xml:space="preserve" in effect here
        std::uint64_t at;      // its start tag's place in the parser's input
        std::uint32_t length;  // ... and its length
    };

    template <class Body>
    static void Guarded(void* data, Body&& body) {
        xliff_detail::Guarded<Reader>(data, std::forward<Body>(body));
    }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        Guarded(data, [&](Reader& self) { self.Start(name, attributes); });
    }
    static void XMLCALL OnEnd(void* data, const XML_Char*) {
        Guarded(data, [](Reader& self) { self.End(); });
    }
    static void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
        Guarded(data, [&](Reader& self) {
            if (self.inContent_ && !self.unit_.tooManyElements) {
                self.content_.Characters(text, length, xliff_detail::IsRawLineBreak(self.parser(), text, length));
            }
        });
    }
    // The default namespace decides what unprefixed inline elements are:
    // contents are known by their bytes only where it stays the root's.
    static void XMLCALL OnNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
        if (prefix != nullptr) return;
        auto* self = static_cast<Reader*>(data);
        self->verbatim_.SeeDefaultNamespace(self->started_, uri);
    }
    static void XMLCALL OnNamespaceEnd(void* data, const XML_Char* prefix) {
        // Declarations end innermost first; the root's comes last.
        if (prefix == nullptr) static_cast<Reader*>(data)->verbatim_.EndDefaultNamespace();
    }

    [[nodiscard]] bool Xliff(std::string_view space) const { return space == space_; }

    [[nodiscard]] std::uint64_t TagAt() const { return static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser())); }
    [[nodiscard]] std::uint32_t TagLength() const { return static_cast<std::uint32_t>(XML_GetCurrentByteCount(parser())); }

    void StartRoot(const ExpandedName& name, const XML_Char** attributes) {
        if (XliffResult problem = RootProblem(name, attributes); !problem.Ok()) {
            Stop(std::move(problem));
            return;
        }
        space_ = name.space;
        xliff12_ = IsXliff12(name.space);
        frames_.push_back({Role::kRoot, PreservesSpace(attributes, false), TagAt(), TagLength()});
    }

    // The element's role where it stands, or nullopt for one that is passed over.
    [[nodiscard]] std::optional<Role> RoleHere(const ExpandedName& name) const {
        if (!Xliff(name.space)) return std::nullopt;
        return RoleOf(name.local, frames_.back().role);
    }

    void Start(const XML_Char* rawName, const XML_Char** attributes) {
        started_ = true;
        if (skipped_ > 0) {
            ++skipped_;
            return;
        }
        if (cut_ > 0) {
            ++cut_;
            return;
        }
        const ExpandedName name = SplitName(rawName);
        if (inContent_) {
            const auto started = content_.Start(Xliff(name.space), name.local, attributes);
            if (started == ContentBuilder::Started::kTooMany) {
                // The unit is left out; the rest of the content is passed over.
                unit_.tooManyElements = true;
                cut_ = 1;
                return;
            }
            if (started != ContentBuilder::Started::kTaken) {
                Stop(FailureHere(Code::kUnexpectedElement,
                                 ContentBuilder::Refusal(started, name.local,
                                                         frames_.back().role == Role::kSource ? u"<source>" : u"<target>")));
            }
            return;
        }
        if (frames_.empty()) {
            StartRoot(name, attributes);
            return;
        }
        const std::optional<Role> role = RoleHere(name);
        if (!role) {
            // Nothing in it is the unit's.
            skipped_ = 1;
            return;
        }
        const bool preserve = PreservesSpace(attributes, frames_.back().preserve);
        frames_.push_back({*role, preserve, TagAt(), TagLength()});
        switch (*role) {
            case Role::kFile: {
                // A start tag put before a piece of the file stands for one
                // that the file's earlier piece has handed out already.
                if (TagAt() < replayed_) break;
                XliffFileInfo file = ReadFileAttributes(attributes);
                file.line = XML_GetCurrentLineNumber(parser());
                if (!handler_.OnFile(file)) Stop(Placeless(Code::kStopped, u"stopped by the caller"));
                break;
            }
            case Role::kUnit: {
                unit_ = ReadUnitAttributes(attributes, xliff12_);
                unit_.line = XML_GetCurrentLineNumber(parser());
                break;
            }
            case Role::kSource:
            case Role::kTarget: {
                const bool target = *role == Role::kTarget;
                if ((target ? unit_.target : unit_.source).has_value()) {
                    Stop(FailureHere(Code::kUnexpectedElement,
                                     target ? u"a second <target> in one <trans-unit>" : u"a second <source> in one <trans-unit>"));
                    return;
                }
                if (target) {
                    unit_.targetPreserve = preserve;
                    if (const XML_Char* state = FindAttribute(attributes, "state")) unit_.state = Utf16(state);
                } else {
                    unit_.sourcePreserve = preserve;
                }
                inContent_ = true;
                content_.Begin(xliff12_ ? (target ? &unit_.targetTypes : &unit_.sourceTypes) : nullptr);
                contentAt_ = TagAt() + TagLength();
                break;
            }
            case Role::kRoot:
            case Role::kBody:
            case Role::kGroup: break;
        }
    }

    void End() {
        if (skipped_ > 0) {
            --skipped_;
            return;
        }
        if (cut_ > 0) {
            --cut_;
            return;
        }
        if (inContent_) {
            if (content_.InsideElement()) {
                content_.End();
                return;
            }
            inContent_ = false;
            const bool target = frames_.back().role == Role::kTarget;
            (target ? unit_.target : unit_.source) = content_.Finish();
            if (!whole_.empty() && verbatim_.Holds(space_)) {
                // Bytes put before a piece are start tags only, never content.
                const std::uint64_t end = TagAt();
                const std::uint64_t at = std::min(contentAt_, end);
                (target ? unit_.targetXml : unit_.sourceXml)
                    .emplace(whole_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at)));
            }
            (target ? unit_.targetLayout : unit_.sourceLayout) = content_.Layout();
        }
        const Role role = frames_.back().role;
        frames_.pop_back();
        if (role == Role::kUnit && xliff12_) ApplyXliff12Rules(unit_);
        if (role == Role::kUnit && !handler_.OnUnit(std::move(unit_))) {
            Stop(Placeless(Code::kStopped, u"stopped by the caller"));
        }
    }

    XliffHandler& handler_;
    std::uint64_t replayed_ = 0;  // start tags before this place stand for tags already handed out
    std::string_view whole_;      // the parser's whole input, UTF-8, when known
    std::uint64_t contentAt_ = 0; // where the current source's or target's content begins in it
    bool started_ = false;        // an element has started
    VerbatimRule verbatim_;       // whether contents are known by their bytes
    std::string space_;          // the namespace of the document's XLIFF elements
    bool xliff12_ = false;       // ... which is 1.2's: its units are read by 1.2's rules
    std::vector<Frame> frames_;  // the open elements that matter, from the root
    std::size_t skipped_ = 0;    // open elements of a subtree that is passed over
    std::size_t cut_ = 0;        // open elements of a content past ContentBuilder::kMaxElements
    bool inContent_ = false;     // inside a unit's <source> or <target>
    ContentBuilder content_;
    XliffUnit unit_;
};

XliffParser::XliffParser(XliffHandler& handler) : reader_(std::make_unique<Reader>(handler)) {}

XliffParser::~XliffParser() = default;

void* XliffParser::Buffer(int size) {
    void* buffer = XML_GetBuffer(reader_->parser(), size);
    if (buffer == nullptr) throw std::bad_alloc();
    return buffer;
}

bool XliffParser::FeedBuffer(std::size_t size, bool final) { return reader_->FeedBuffer(size, final); }

bool XliffParser::Feed(std::string_view bytes, bool final) { return reader_->Feed(bytes.data(), bytes.size(), final); }

void XliffParser::Stop() { reader_->Stop(Placeless(Code::kStopped, u"stopped by the caller")); }

XliffResult XliffParser::Outcome(std::uint64_t lineOneShift) { return reader_->Outcome(lineOneShift); }

void XliffParser::ReplayUpTo(std::uint64_t bytes) { reader_->ReplayUpTo(bytes); }

void XliffParser::KnowInput(std::string_view whole) { reader_->KnowInput(whole); }

bool XliffParser::BetweenUnits() const { return reader_->BetweenUnits(); }

std::vector<XliffParser::OpenTag> XliffParser::OpenTags() const { return reader_->OpenTags(); }

}  // namespace morbanek::xliff_detail
