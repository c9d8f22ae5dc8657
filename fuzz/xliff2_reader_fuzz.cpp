// The XLIFF 2 reader, two ways from the same input:
//  - the bytes as a file through ReadXliff2Bytes: a result with a message
//    (and a place for what has one) or a clean success; every content
//    handed out keeps the model's rules;
//  - the bytes as a program that builds one unit of several segments and
//    ignorables from valid pieces (text, references, CDATA, <cp>, pc, ph,
//    sc/ec pairs within a segment and across segments, isolated sc and ec,
//    mrk, sm/em, notes and modules around them), worked out apart from the
//    reader: the unit must come back as the program says, codes as the
//    inner text of their <data>; or, with one rule broken on purpose (an id
//    twice, a dataRef to nothing, an ec to no sc, an sc without ec, a state
//    outside the list), be refused with kBrokenRule and its place.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/FuzzSupport.h"
#include "xliff2/Xliff2Reader.h"

using namespace morbanek;
using namespace morbanek::fuzz;

namespace {

using Kind = InlineNode::Kind;
using Code = TranslatedResult::Code;

void CheckContent(const InlineContent& content, std::size_t depth, const std::string& what) {
    FUZZ_CHECK(depth <= 1000, what + ": nested deeper than 1000");
    for (std::size_t i = 0; i < content.size(); ++i) {
        const InlineNode& node = content[i];
        FUZZ_CHECK(HasNoLoneSurrogate(node.text) && HasNoLoneSurrogate(node.id), what + ": a lone surrogate");
        if (node.kind == Kind::kText) {
            FUZZ_CHECK(!node.text.empty(), what + ": an empty text node");
            FUZZ_CHECK(node.id.empty() && node.children.empty(), what + ": a text node with an id or children");
            FUZZ_CHECK(i == 0 || content[i - 1].kind != Kind::kText, what + ": two text nodes in a row");
        } else if (node.kind == Kind::kPairedStart) {
            CheckContent(node.children, depth + 1, what);
        } else {
            FUZZ_CHECK(node.kind != Kind::kNativeCode && node.kind != Kind::kPairedEnd, what + ": a kind XLIFF 2 has not");
            FUZZ_CHECK(node.children.empty(), what + ": children outside a pair");
        }
    }
}

class CheckingHandler : public TranslatedHandler {
public:
    bool OnFile(const TranslatedFileInfo& file) override {
        files.push_back(file);
        return true;
    }
    bool OnUnit(TranslatedUnit&& unit) override {
        FUZZ_CHECK(!files.empty(), "a unit before any file");
        FUZZ_CHECK(unit.hasId || unit.id.empty(), "an id without hasId");
        FUZZ_CHECK(unit.stateRule != nullptr, "a unit without its state rule");
        if (unit.source) CheckContent(*unit.source, 0, "a source");
        if (unit.target) CheckContent(*unit.target, 0, "a target");
        units.push_back(std::move(unit));
        return true;
    }
    std::vector<TranslatedFileInfo> files;
    std::vector<TranslatedUnit> units;
};

void CheckResult(const TranslatedResult& result) {
    if (result.Ok()) {
        FUZZ_CHECK(result.message.empty() && result.line == 0, "a success with a message or place");
        return;
    }
    FUZZ_CHECK(!result.message.empty(), "a failure without a message");
    FUZZ_CHECK((result.line == 0) == (result.column == 0), "a line without a column or the reverse");
    if (result.code == Code::kNotWellFormed || result.code == Code::kBrokenRule ||
        result.code == Code::kUnexpectedElement || result.code == Code::kDeclaresEntities) {
        FUZZ_CHECK(result.line >= 1, "no place for " + ToUtf8(result.message));
    }
}

class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    [[nodiscard]] bool More() const { return at_ < size_; }
    unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Piece {
    const char* markup;
    const char16_t* value;
};
constexpr Piece kTexts[] = {
    {"a", u"a"},         {"Zz", u"Zz"},          {" ", u" "},           {"\t", u"\t"},       {"\n", u"\n"},
    {"\xC3\xA9", u"\u00e9"}, {"\xF0\x9F\x98\x80", u"\U0001F600"},    {"&amp;", u"&"},     {"&lt;b&gt;", u"<b>"},
    {"&#10;", u"\n"},    {"&#x1F600;", u"\U0001F600"}, {"<![CDATA[<i>]]>", u"<i>"}, {"<!-- c -->", u""},
    {"<cp hex=\"0001\"/>", u"\uFFFD"},            {"<cp hex=\"FFFE\"/>", u"\uFFFD"},   {"<cp hex=\"41\"/>", u"A"},
    {"<cp hex=\"1f600\"/>", u"\U0001F600"},       {"<?pi x?>", u""},
};

// The expected model, built as the program goes, apart from the reader.
class Expected {
public:
    Expected() { open_.push_back(&root_); }
    void Text(std::u16string_view value) {
        if (value.empty()) return;
        InlineContent& here = *open_.back();
        if (!here.empty() && here.back().kind == Kind::kText) {
            here.back().text += value;
        } else {
            here.push_back(InlineNode{Kind::kText, {}, std::u16string(value), {}});
        }
    }
    void Open(std::u16string id) {
        InlineContent& here = *open_.back();
        here.push_back(InlineNode{Kind::kPairedStart, std::move(id), {}, {}});
        open_.push_back(&here.back().children);
    }
    void Close() { open_.pop_back(); }
    void Leaf(Kind kind, std::u16string id) { open_.back()->push_back(InlineNode{kind, std::move(id), {}, {}}); }
    [[nodiscard]] const InlineContent& Content() const { return root_; }

private:
    InlineContent root_;
    std::vector<InlineContent*> open_;
};

std::u16string U16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// Builds one unit; each code gets a tag of its own, "t<N>", in <originalData>.
class UnitProgram {
public:
    explicit UnitProgram(Program& program) : program_(program) {}

    // The whole file; `broken`: the rule it breaks on purpose, if any.
    std::string File(bool& broken) {
        const unsigned pieces = 1 + program_.Next() % 4;
        std::string body;
        for (unsigned p = 0; p < pieces; ++p) body += PieceMarkup(p + 1 == pieces);
        const unsigned breaker = program_.Next() % 16;
        std::string extra;
        switch (breaker) {
            case 0: extra = "<segment><source><ph id=\"c1\" dataRef=\"nothing\"/></source></segment>"; break;
            case 1: extra = "<segment><source><ec startRef=\"nothing\"/></source></segment>"; break;
            case 2: extra = "<segment><source><sc id=\"alone\"/></source></segment>"; break;
            case 3: extra = "<segment state=\"done\"><source/></segment>"; break;
            case 4: extra = "<segment id=\"s1\"><source/></segment>"; break;
            default: break;
        }
        broken = !extra.empty();
        std::string data = "<originalData>";
        for (const std::string& d : data_) data += d;
        data += "<data id=\"unused\">x<cp hex=\"0\"/>y</data></originalData>";
        const bool notes = program_.Next() % 2 == 0;
        return "<?xml version=\"1.0\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.1\" "
               "srcLang=\"en\" trgLang=\"de\"><file id=\"f\" original=\"doc.qvr\">" +
               std::string(notes ? "<notes><note>title</note></notes>" : "") +
               "<group id=\"g\"><unit id=\"1\">" +
               std::string(notes ? "<mda:metadata xmlns:mda=\"urn:oasis:names:tc:xliff:metadata:2.0\"><mda:metaGroup>"
                                   "<mda:meta type=\"a\">b</mda:meta></mda:metaGroup></mda:metadata>"
                                 : "") +
               data + body + extra + "</unit></group></file></xliff>";
    }

    [[nodiscard]] const InlineContent& Content() const { return expected_.Content(); }
    // The state the unit's segments give it: the least advanced, none when
    // no segment gives one.
    [[nodiscard]] std::optional<std::u16string> State() const {
        return anyState_ ? least_ : std::nullopt;
    }
    [[nodiscard]] unsigned Segments() const { return segments_; }
    [[nodiscard]] unsigned Untranslated() const { return untranslated_; }

private:
    enum class Open { kPc, kSc, kMrk };

    std::string NewData(const std::string& tag) {
        const std::string id = "d" + std::to_string(data_.size() + 1);
        data_.push_back("<data id=\"" + id + "\">" + tag + "</data>");
        return id;
    }
    std::string NewId() { return "c" + std::to_string(++ids_); }

    // The markup of one content, the same for source and target.
    std::string Content(bool last) {
        std::string markup;
        std::size_t steps = 1 + program_.Next() % 12;
        std::size_t floor = open_.size();  // opened in earlier pieces: sc only
        empty_ = true;
        while (steps-- > 0 && program_.More()) {
            const unsigned op = program_.Next() % 10;
            if (op <= 2) {
                const Piece& text = kTexts[program_.Next() % std::size(kTexts)];
                markup += text.markup;
                expected_.Text(text.value);
                empty_ = empty_ && *text.value == u'\0';
            } else if (op == 3 && depth_ < 50) {
                const std::string tag = "t" + std::to_string(++tags_);
                markup += "<pc id=\"" + NewId() + "\" dataRefStart=\"" + NewData("&lt;" + tag + "&gt;") +
                          "\" dataRefEnd=\"" + NewData("&lt;/" + tag + "&gt;") + "\">";
                expected_.Open(U16(tag));
                open_.push_back({Open::kPc, ""});
                empty_ = false;
                ++depth_;
            } else if (op == 4 && depth_ < 50) {
                const std::string tag = "t" + std::to_string(++tags_), id = NewId();
                markup += "<sc id=\"" + id + "\" dataRef=\"" + NewData("&lt;" + tag + "&gt;") + "\"/>";
                expected_.Open(U16(tag));
                open_.push_back({Open::kSc, id});
                empty_ = false;
                ++depth_;
            } else if (op == 5 && open_.size() > floor) {
                markup += CloseTop();
            } else if (op == 5 && !open_.empty() && open_.back().kind == Open::kSc) {
                markup += CloseTop();  // an sc of an earlier piece
                floor = open_.size();
            } else if (op == 6) {
                const std::string tag = "t" + std::to_string(++tags_);
                markup += "<ph id=\"" + NewId() + "\" dataRef=\"" + NewData("&lt;" + tag + "/&gt;") + "\"/>";
                expected_.Leaf(Kind::kEmpty, U16(tag));
                empty_ = false;
            } else if (op == 7) {
                const std::string tag = "t" + std::to_string(++tags_);
                const bool start = program_.Next() % 2 == 0;
                markup += std::string(start ? "<sc" : "<ec") + " id=\"" + NewId() + "\" isolated=\"yes\" dataRef=\"" +
                          NewData(start ? "&lt;" + tag + "&gt;" : "&lt;/" + tag + "&gt;") + "\"/>";
                expected_.Leaf(start ? Kind::kUnpairedStart : Kind::kUnpairedEnd, U16(start ? tag : "/" + tag));
                empty_ = false;
            } else if (op == 8) {
                markup += "<mrk id=\"" + NewId() + "\" type=\"term\">";
                open_.push_back({Open::kMrk, ""});
            } else {
                const std::string id = NewId();
                markup += "<sm id=\"" + id + "\" type=\"comment\" value=\"v\"/>";
                if (program_.Next() % 2 == 0) markup += "<em startRef=\"" + id + "\"/>";
            }
        }
        // What XML opened in this piece closes in it, and the unit's last
        // piece closes every sc.
        while (open_.size() > floor || (last && !open_.empty())) {
            bool xmlBelow = false;
            for (std::size_t i = floor; i < open_.size(); ++i) xmlBelow = xmlBelow || open_[i].kind != Open::kSc;
            if (!last && !xmlBelow) break;
            markup += CloseTop();
        }
        return markup;
    }

    std::string CloseTop() {
        const auto [kind, id] = open_.back();
        open_.pop_back();
        if (kind == Open::kMrk) return "</mrk>";
        empty_ = false;
        expected_.Close();
        --depth_;
        if (kind == Open::kPc) return "</pc>";
        return "<ec startRef=\"" + id + "\" dataRef=\"" + NewData("&lt;/x&gt;") + "\"/>";
    }

    std::string PieceMarkup(bool last) {
        const bool ignorable = !last && program_.Next() % 3 == 0;
        // The target repeats the source: the same codes, by the same ids.
        const std::string source = Content(last);
        if (ignorable) return "<ignorable><source>" + source + "</source></ignorable>";
        static constexpr const char16_t* kStates[] = {u"initial", u"translated", u"reviewed", u"final"};
        const unsigned s = program_.Next() % 5;
        std::string state;
        if (s < 4) {
            state = " state=\"" + ToUtf8(kStates[s]) + "\"";
            if (!least_ || Rank(kStates[s]) < Rank(*least_)) least_ = kStates[s];
        } else if (!least_ || Rank(u"initial") < Rank(*least_)) {
            least_ = u"initial";
        }
        anyState_ = anyState_ || s < 4;
        if ((s == 0 || s == 4) && empty_) ++untranslated_;
        return "<segment id=\"s" + std::to_string(++segments_) + "\"" + state + "><source>" + source +
               "</source><target>" + source + "</target></segment>";
    }

    static int Rank(std::u16string_view s) {
        return s == u"initial" ? 0 : s == u"translated" ? 1 : s == u"reviewed" ? 2 : 3;
    }

    Program& program_;
    Expected expected_;
    std::vector<std::string> data_;
    struct Opened {
        Open kind;
        std::string id;  // an sc's
    };
    std::vector<Opened> open_;
    std::size_t depth_ = 0;
    unsigned ids_ = 0, tags_ = 0, segments_ = 0;
    bool anyState_ = false;
    bool empty_ = true;  // the content being made has no text and no code yet
    unsigned untranslated_ = 0;
    std::optional<std::u16string> least_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        CheckingHandler handler;
        CheckResult(ReadXliff2Bytes(bytes, handler));
    }
    Program program(data, size < 512 ? size : 512);
    UnitProgram unit(program);
    bool broken = false;
    const std::string file = unit.File(broken);
    CheckingHandler handler;
    const TranslatedResult result = ReadXliff2Bytes(file, handler);
    CheckResult(result);
    if (broken) {
        FUZZ_CHECK(result.code == Code::kBrokenRule && result.line >= 1,
                   "a broken rule is not refused: " + ToUtf8(result.message) + "\n  " + file);
        return 0;
    }
    FUZZ_CHECK(result.Ok(), "a valid unit is refused: " + ToUtf8(result.message) + "\n  " + file);
    FUZZ_CHECK(handler.units.size() == 1, "not one unit");
    const TranslatedUnit& got = handler.units[0];
    FUZZ_CHECK(got.source == unit.Content(), "the source differs from the program's\n  " + file);
    FUZZ_CHECK(got.state == unit.State(), "the unit's state is not its least advanced segment's\n  " + file);
    // Every segment has its target; an initial one whose target is empty
    // counts as none.
    if (unit.Untranslated() == unit.Segments()) {
        FUZZ_CHECK(!got.target, "a target where no segment is translated\n  " + file);
    } else if (unit.Untranslated() > 0) {
        FUZZ_CHECK(got.target && !got.targetLeftOut.empty(), "a partly translated target not left out\n  " + file);
    } else {
        FUZZ_CHECK(got.target && got.targetLeftOut.empty() && *got.target == unit.Content(),
                   "the target differs from the program's\n  " + file);
    }
    return 0;
}
