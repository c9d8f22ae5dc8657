// The element-level reading of an XLIFF file: which elements matter, where
// a unit's source and target are, and what stops the reading.
#include "xliff/XliffParser.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "xliff/ContentBuilder.h"
#include "xliff/ExpatSupport.h"
#include "xliff/XliffVersions.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek::xliff_detail {

namespace {

using Code = XliffResult::Code;

// xml:space as expat names it: the xml prefix is always bound.
constexpr std::string_view kXmlSpace = "http://www.w3.org/XML/1998/namespace\nspace";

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
                                                    int) { static_cast<Reader*>(data)->doctype_ = true; });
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
    enum class Role : std::uint8_t { kRoot, kFile, kBody, kGroup, kUnit, kSource, kTarget };
    struct Frame {
        Role role;
        bool preserve;  // xml:space="preserve" in effect here
        std::uint64_t at;      // its start tag's place in the parser's input
        std::uint32_t length;  // ... and its length
    };

    // Expat calls C functions; an exception must not cross its frames.
    template <class Body>
    static void Guarded(void* data, Body&& body) {
        auto* self = static_cast<Reader*>(data);
        if (self->Stopped()) return;
        try {
            body(*self);
        } catch (...) {
            self->Abort();
        }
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
        if (self->started_) {
            ++self->innerDefaults_;
        } else {
            self->rootDefault_ = uri != nullptr ? uri : "";
        }
    }
    static void XMLCALL OnNamespaceEnd(void* data, const XML_Char* prefix) {
        // Declarations end innermost first; the root's comes last.
        auto* self = static_cast<Reader*>(data);
        if (prefix == nullptr && self->innerDefaults_ > 0) --self->innerDefaults_;
    }

    [[nodiscard]] bool Xliff(std::string_view space) const { return space == space_; }

    [[nodiscard]] std::uint64_t TagAt() const { return static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser())); }
    [[nodiscard]] std::uint32_t TagLength() const { return static_cast<std::uint32_t>(XML_GetCurrentByteCount(parser())); }

    static bool Preserve(const XML_Char** attributes, bool inherited) {
        const XML_Char* space = FindAttribute(attributes, kXmlSpace);
        if (space == nullptr) return inherited;
        const std::string_view value(space);
        if (value == "preserve") return true;
        if (value == "default") return false;
        return inherited;
    }

    static void Take(const XML_Char** attributes, std::string_view name, std::u16string& out) {
        if (const XML_Char* value = FindAttribute(attributes, name)) xliff_detail::AppendUtf16(value, out);
    }

    void StartRoot(const ExpandedName& name, const XML_Char** attributes) {
        if (XliffResult problem = RootProblem(name, attributes); !problem.Ok()) {
            Stop(std::move(problem));
            return;
        }
        space_ = name.space;
        xliff12_ = IsXliff12(name.space);
        frames_.push_back({Role::kRoot, Preserve(attributes, false), TagAt(), TagLength()});
    }

    // The element's role where it stands, or nullopt for one that is passed over.
    [[nodiscard]] std::optional<Role> RoleOf(const ExpandedName& name, Role parent) const {
        if (!Xliff(name.space)) return std::nullopt;
        const std::string_view local = name.local;
        switch (parent) {
            case Role::kRoot:
                if (local == "file") return Role::kFile;
                break;
            case Role::kFile:
                if (local == "body") return Role::kBody;
                break;
            case Role::kBody:
            case Role::kGroup:
                if (local == "group") return Role::kGroup;
                if (local == "trans-unit") return Role::kUnit;
                break;
            case Role::kUnit:
                if (local == "source") return Role::kSource;
                if (local == "target") return Role::kTarget;
                break;
            case Role::kSource:
            case Role::kTarget: break;
        }
        return std::nullopt;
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
        const std::optional<Role> role = RoleOf(name, frames_.back().role);
        if (!role) {
            // <header>, <bin-unit>, <note>, <alt-trans>, <seg-source>,
            // extensions: nothing in them is the unit's.
            skipped_ = 1;
            return;
        }
        const bool preserve = Preserve(attributes, frames_.back().preserve);
        frames_.push_back({*role, preserve, TagAt(), TagLength()});
        switch (*role) {
            case Role::kFile: {
                // A start tag put before a piece of the file stands for one
                // that the file's earlier piece has handed out already.
                if (TagAt() < replayed_) break;
                XliffFileInfo file;
                Take(attributes, "original", file.original);
                Take(attributes, "source-language", file.sourceLanguage);
                Take(attributes, "target-language", file.targetLanguage);
                Take(attributes, "datatype", file.datatype);
                file.line = XML_GetCurrentLineNumber(parser());
                if (!handler_.OnFile(file)) Stop(Placeless(Code::kStopped, u"stopped by the caller"));
                break;
            }
            case Role::kUnit: {
                unit_ = XliffUnit{};
                const XML_Char* id = FindAttribute(attributes, "id");
                unit_.hasId = id != nullptr;
                if (id != nullptr) xliff_detail::AppendUtf16(id, unit_.id);
                unit_.line = XML_GetCurrentLineNumber(parser());
                const XML_Char* approved = xliff12_ ? FindAttribute(attributes, "approved") : nullptr;
                unit_.approved = approved != nullptr && std::string_view(approved) == "yes";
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
            if (!whole_.empty() && !doctype_ && innerDefaults_ == 0 && rootDefault_ == space_) {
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
    bool doctype_ = false;        // the document has a document type declaration
    std::size_t innerDefaults_ = 0;  // open elements inside the root that declare the default namespace
    std::string rootDefault_;     // the default namespace the root declares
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
