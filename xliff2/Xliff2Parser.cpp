// The element-level reading of an XLIFF 2 file: which elements matter,
// where a unit's pieces, codes' data and states are, and what stops the
// reading. Modules and extensions are passed over whole.
#include "xliff2/Xliff2Parser.h"

#include <optional>
#include <utility>
#include <vector>

#include "text/MessageText.h"
#include "xliff/CallbackGuard.h"
#include "xliff/ExpatSupport.h"
#include "xliff2/Xliff2Elements.h"
#include "xliff2/Xliff2Tokens.h"
#include "xliff2/Xliff2Assembly.h"
#include "xliff2/Xliff2Split.h"
#include "xliff2/Xliff2Written.h"

namespace morbanek::xliff2_detail {

namespace {

using namespace xliff_detail;
using Code = TranslatedResult::Code;

}  // namespace

// Expat's events drive a small state machine. frames_ holds the open elements that have a role,
// skipped_ counts the depth inside a passed-over subtree, and while inContent_ is set events go to
// content_. parts_ gathers one unit from its start tag to its end tag, where End assembles it and
// hands it to the handler.
class Xliff2Parser::Reader : public ExpatRun {
public:
    Reader(TranslatedHandler& handler, const StateRule& stateRule)
        : ExpatRun(nullptr), handler_(handler), stateRule_(stateRule) {
        // Expat gives this pointer back as `data` and the static handlers cast it to Reader, so
        // the object must stay at one address while it parses. Xliff2Parser therefore keeps it on
        // the heap.
        XML_SetUserData(parser(), this);
        XML_SetElementHandler(parser(), &OnStart, &OnEnd);
        XML_SetCharacterDataHandler(parser(), &OnCharacters);
        RefuseDeclarations<Reader>(parser());
        XML_SetNamespaceDeclHandler(parser(), &OnNamespace, &OnNamespaceEnd);
    }

    void ReplayUpTo(std::uint64_t bytes) {
        replayed_ = bytes;
        ids_.NoteInstead();
    }
    void KnowInput(std::string_view whole) { bytes_.KnowInput(whole); }
    // The counters are asked as well as the frames, because a passed-over element such as <notes>
    // has no frame. Before the root's start and after its end frames_ is empty, which gives false.
    [[nodiscard]] bool BetweenUnits() const { return !Stopped() && skipped_ == 0 && !inContent_ && OnlyUnitHolders(frames_); }
    [[nodiscard]] std::vector<SplitTag> OpenTags() const { return TagsOf(frames_); }
    [[nodiscard]] const std::string& Notes() const { return ids_.Notes(); }

private:
    struct Frame {
        Role role;
        bool preserve;
        std::uint64_t at;      // its start tag's place in the parser's input
        std::uint32_t length;  // ... and its length
    };

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        Guarded<Reader>(data, [&](Reader& self) { self.Start(name, attributes); });
    }
    static void XMLCALL OnEnd(void* data, const XML_Char*) {
        Guarded<Reader>(data, [](Reader& self) { self.End(); });
    }
    // Expat may deliver one run of text in several calls, so <data> text is appended, not
    // assigned. Text inside an element of a <data>, and text outside contents and <data>, is
    // dropped.
    static void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
        Guarded<Reader>(data, [&](Reader& self) {
            if (self.skipped_ > 0) return;
            if (self.inContent_) {
                self.content_.Characters(text, length, IsRawLineBreak(self.parser(), text, length));
            } else if (!self.frames_.empty() && self.frames_.back().role == Role::kData && self.dataDepth_ == 0) {
                AppendUtf16({text, static_cast<std::size_t>(length)}, self.parts_.data.back().text);
            }
        });
    }

    // The default namespace decides what unprefixed inline elements are:
    // contents with elements are known by their bytes only where it stays
    // the root's (declarations end innermost first, the root's last).
    static void XMLCALL OnNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
        auto* self = static_cast<Reader*>(data);
        // Expat reports a declaration before the start tag that carries it, so frames_ is still
        // empty when the root's own arrives.
        if (prefix == nullptr) self->bytes_.SeeDefaultNamespace(!self->frames_.empty(), uri);
    }
    static void XMLCALL OnNamespaceEnd(void* data, const XML_Char* prefix) {
        if (prefix == nullptr) static_cast<Reader*>(data)->bytes_.EndDefaultNamespace();
    }

    // Expat counts lines from 1 but columns from 0, hence the + 1 on the column alone.
    [[nodiscard]] Place Here() const {
        return {XML_GetCurrentLineNumber(parser()), XML_GetCurrentColumnNumber(parser()) + 1};
    }
    void Refuse(Code code, std::u16string_view what) { Stop(FailureHere(code, what)); }
    // This and TagAt describe the event expat is reporting, so they mean something only during a
    // callback.
    [[nodiscard]] std::uint32_t TagLength() const { return static_cast<std::uint32_t>(XML_GetCurrentByteCount(parser())); }
    [[nodiscard]] std::uint64_t TagAt() const { return static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser())); }
    // An element without an id passes. Refuse returns here after stopping the read, so a caller
    // about to hand something out must look at Stopped() first.
    void Unique(UniqueIds::Kind kind, const XML_Char** attributes, std::u16string_view element) {
        const XML_Char* id = FindAttribute(attributes, "id");
        if (id == nullptr || ids_.See(kind, id)) return;
        Refuse(Code::kBrokenRule, RepeatedId(id, element));
    }
    void StartRoot(const ExpandedName& name, const XML_Char** attributes) {
        if (TranslatedResult refused = CheckRoot(name, attributes); !refused.Ok()) {
            Stop(std::move(refused));
            return;
        }
        // Taken from the root once CheckRoot has accepted it: later elements are compared with the
        // namespace this file uses, not with a fixed one.
        space_ = name.space;
        sourceLanguage_ = Attribute(attributes, "srcLang");
        targetLanguage_ = Attribute(attributes, "trgLang");
        frames_.push_back({Role::kRoot, Preserve(attributes, false), TagAt(), TagLength()});
    }

    void StartContent(const ExpandedName& name, const XML_Char** attributes) {
        const bool target = frames_.back().role == Role::kTarget;
        const auto started = content_.Start(name.space == space_, name.local, attributes, Here());
        if (started == ContentBuilder::Started::kTaken) return;
        const Code code = started == ContentBuilder::Started::kBadCharacter ? Code::kBrokenRule : Code::kUnexpectedElement;
        Refuse(code, ContentBuilder::Refusal(started, name.local, target ? u"<target>" : u"<source>"));
    }

    void StartPiece(Role role, const XML_Char** attributes) {
        Piece& piece = parts_.pieces.emplace_back();
        if (auto refused = ReadPieceStart(role == Role::kSegment, attributes, Here(), piece)) {
            Refuse(Code::kBrokenRule, *refused);
        }
    }

    void StartSourceOrTarget(bool target, bool preserve, const XML_Char** attributes) {
        Piece& piece = parts_.pieces.back();
        // A repeated <target> shows in the piece's optional, a repeated <source> only in the flag.
        // End writes through *piece.target, so ReadTargetStart must have filled that optional by
        // then.
        if (target ? piece.target.has_value() : sourceSeen_) {
            Refuse(Code::kUnexpectedElement, target ? u"a second <target> in one segment" : u"a second <source> in one segment");
            return;
        }
        if (auto refused = target ? ReadTargetStart(attributes, Here(), piece) : std::nullopt) {
            Refuse(Code::kBrokenRule, *refused);
            return;
        }
        sourceSeen_ = sourceSeen_ || !target;
        inContent_ = true;
        // The content starts right behind the start tag: a <source> tag of 8 bytes at 200 gives
        // 208. End closes the range at the place of the end tag.
        bytes_.Begin(TagAt() + TagLength());
        content_.Begin(preserve, target ? &targetElements_ : &sourceElements_);
    }

    // The order of the tests matters, and End repeats it. Elements in a skipped subtree or in a
    // content get no frame, so both states must be dealt with before frames_.back() is taken for
    // the parent.
    void Start(const XML_Char* rawName, const XML_Char** attributes) {
        if (skipped_ > 0) {
            ++skipped_;
            return;
        }
        const ExpandedName name = SplitName(rawName);
        if (inContent_) {
            StartContent(name, attributes);
            return;
        }
        if (frames_.empty()) {
            StartRoot(name, attributes);
            return;
        }
        if (frames_.back().role == Role::kData) {
            // <cp>, the one element a <data> holds.
            ++dataDepth_;
            // After the increment, depth 1 means directly inside <data>. Other elements are
            // counted too, neither refused nor kept, so that End can tell their end tags from that
            // of the <data>.
            if (name.space == space_ && name.local == "cp" && dataDepth_ == 1) {
                const XML_Char* hex = FindAttribute(attributes, "hex");
                if (hex == nullptr || !AppendCodePoint(hex, parts_.data.back().text)) {
                    Refuse(Code::kBrokenRule, ContentBuilder::Refusal(ContentBuilder::Started::kBadCharacter, "cp", u""));
                }
            }
            return;
        }
        const std::optional<Role> role =
            name.space == space_ ? ChildRole(frames_.back().role, name.local) : std::nullopt;
        // No frame is pushed, so the count alone must find the matching end:
        // <notes><note/></notes> takes skipped_ through 1, 2, 1 and 0.
        if (!role) {
            // <skeleton>, <notes>, modules and extensions: nothing in them is a unit's.
            skipped_ = 1;
            return;
        }
        // A unit's pieces and data take a few hundred bytes each against a
        // few dozen in the file: past kMaxInlineElements the unit is left
        // out (as for inline elements), the rest of it passed over.
        const bool piece = *role == Role::kSegment || *role == Role::kIgnorable;
        // Tested before anything is added: the element that finds its list full is the first one
        // left out, and it leaves no frame behind for End to pop.
        if ((piece && parts_.pieces.size() == kMaxInlineElements) ||
            (*role == Role::kData && parts_.data.size() == kMaxInlineElements)) {
            parts_.unit.tooManyElements = true;
            skipped_ = 1;
            return;
        }
        const bool preserve = Preserve(attributes, frames_.back().preserve);
        frames_.push_back({*role, preserve, TagAt(), TagLength()});
        switch (*role) {
            case Role::kFile: {
                // One a piece is parsed behind was handed out already.
                if (TagAt() < replayed_) break;
                Unique(UniqueIds::Kind::kFile, attributes, u"file");
                if (Stopped()) return;
                TranslatedFileInfo file;
                file.original = Attribute(attributes, "original");
                file.sourceLanguage = sourceLanguage_;
                file.targetLanguage = targetLanguage_;
                file.line = XML_GetCurrentLineNumber(parser());
                if (!handler_.OnFile(file)) Stop(Placeless(Code::kStopped, u"stopped by the caller"));
                break;
            }
            case Role::kGroup:
                // A group left open at a cut has its start tag read again in front of the next
                // piece. Noting its id there as well would make it look like a repeat when the
                // pieces' notes are checked.
                if (TagAt() >= replayed_) Unique(UniqueIds::Kind::kGroup, attributes, u"group");
                break;
            case Role::kUnit: {
                // No test against replayed_ is needed, since the tags open between units are only
                // those of the root, files and groups.
                Unique(UniqueIds::Kind::kUnit, attributes, u"unit");
                parts_.Clear();
                // content_ gets a pointer to one of these for each content, so the counts run on
                // over all segments of the unit and start again only here.
                sourceElements_ = targetElements_ = 0;
                const XML_Char* id = FindAttribute(attributes, "id");
                // Tells a missing id from an empty one: id="" sets hasId and leaves the id empty.
                parts_.unit.hasId = id != nullptr;
                if (id != nullptr) parts_.unit.id = Utf16(id);
                parts_.unit.line = XML_GetCurrentLineNumber(parser());
                break;
            }
            case Role::kData: {
                Data& data = parts_.data.emplace_back();
                data.id = Attribute(attributes, "id");
                data.place = Here();
                dataDepth_ = 0;
                break;
            }
            case Role::kSegment:
            case Role::kIgnorable:
                sourceSeen_ = false;
                StartPiece(*role, attributes);
                break;
            case Role::kSource:
            case Role::kTarget: StartSourceOrTarget(*role == Role::kTarget, preserve, attributes); break;
            // Set even when the element turns out to hold no <data>, which an empty list of data
            // could not show.
            case Role::kOriginalData: parts_.hasOriginalData = true; break;
            case Role::kRoot: break;
        }
    }

    // Undoes what Start did for the same element, so each way out of Start that leaves the reading
    // going needs its counterpart here: a count lowered, an inline element closed or a frame
    // popped.
    void End() {
        if (skipped_ > 0) {
            --skipped_;
            return;
        }
        if (inContent_) {
            if (content_.InsideElement()) {
                content_.End();
                return;
            }
            // The end tag is that of the <source> or <target> itself. There is no return in this
            // branch, because its frame must still be popped below.
            inContent_ = false;
            Piece& piece = parts_.pieces.back();
            const bool target = frames_.back().role == Role::kTarget;
            (target ? *piece.target : piece.source) = content_.Finish();
            (target ? piece.targetXml : piece.sourceXml) = bytes_.Take(TagAt(), space_);
            // Only ever set to true, so one side with too many elements marks the whole unit,
            // whatever its later pieces hold.
            if (content_.TooMany()) parts_.unit.tooManyElements = true;
        }
        if (!frames_.empty() && frames_.back().role == Role::kData && dataDepth_ > 0) {
            --dataDepth_;
            return;
        }
        const Role role = frames_.back().role;
        frames_.pop_back();
        // The unit's parts are complete only at its end tag; for other roles popping the frame is
        // all there is to do.
        if (role != Role::kUnit) return;
        TranslatedUnit unit;
        if (TranslatedResult problem = AssembleUnit(parts_, unit); !problem.Ok()) {
            Stop(std::move(problem));
            return;
        }
        // The unit carries a bare pointer, so the rule must outlive every unit the handler keeps,
        // not just this parser.
        unit.stateRule = &stateRule_;
        unit.writtenRule = &xliff2::Xliff2WrittenRule();
        if (!handler_.OnUnit(std::move(unit))) Stop(Placeless(Code::kStopped, u"stopped by the caller"));
    }

    TranslatedHandler& handler_;
    const StateRule& stateRule_;
    std::string space_;  // the namespace of the document's XLIFF elements
    std::u16string sourceLanguage_, targetLanguage_;
    std::vector<Frame> frames_;
    std::size_t skipped_ = 0;    // open elements of a subtree that is passed over
    std::size_t dataDepth_ = 0;  // open elements inside a <data>
    bool inContent_ = false;
    bool sourceSeen_ = false;  // the current piece has its <source>
    ContentBuilder content_;
    UnitParts parts_;
    std::size_t sourceElements_ = 0, targetElements_ = 0;  // inline elements of the unit's sides
    UniqueIds ids_;
    std::uint64_t replayed_ = 0;  // start tags before this place stand for tags already handed out
    ContentBytes bytes_;          // the contents' bytes in the parser's input
};

Xliff2Parser::Xliff2Parser(TranslatedHandler& handler, const StateRule& stateRule)
    : reader_(std::make_unique<Reader>(handler, stateRule)) {}

// Defined here, where Reader is a complete type, as the unique_ptr needs to delete it.
Xliff2Parser::~Xliff2Parser() = default;

// The memory belongs to expat. The caller fills at most `size` bytes and then passes the number
// really written to FeedBuffer.
void* Xliff2Parser::Buffer(int size) {
    void* buffer = XML_GetBuffer(reader_->parser(), size);
    if (buffer == nullptr) throw std::bad_alloc();
    return buffer;
}

bool Xliff2Parser::FeedBuffer(std::size_t size, bool final) { return reader_->FeedBuffer(size, final); }
bool Xliff2Parser::Feed(std::string_view bytes, bool final) { return reader_->Feed(bytes.data(), bytes.size(), final); }
void Xliff2Parser::Stop() { reader_->Stop(Placeless(Code::kStopped, u"stopped by the caller")); }
TranslatedResult Xliff2Parser::Outcome(std::uint64_t lineOneShift) { return reader_->Outcome(lineOneShift); }
void Xliff2Parser::ReplayUpTo(std::uint64_t bytes) { reader_->ReplayUpTo(bytes); }
void Xliff2Parser::KnowInput(std::string_view whole) { reader_->KnowInput(whole); }
bool Xliff2Parser::BetweenUnits() const { return reader_->BetweenUnits(); }
std::vector<xliff_detail::SplitTag> Xliff2Parser::OpenTags() const { return reader_->OpenTags(); }
std::string Xliff2Parser::Notes() const { return reader_->Notes(); }

}  // namespace morbanek::xliff2_detail
