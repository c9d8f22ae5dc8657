#include "xliff2/Xliff2Assembly.h"

#include <algorithm>
#include <utility>

#include "text/MessageText.h"
#include "text/Unicode.h"
#include "text/XmlCharacters.h"
#include "xliff/ExpatSupport.h"
#include "xliff2/SmallIndex.h"
#include "xliff2/Xliff2Checks.h"
#include "xliff2/Xliff2Content.h"
#include "xliff2/Xliff2Elements.h"
#include "xliff2/Xliff2Model.h"

namespace morbanek::xliff2_detail {

namespace {


// The four states in the order a segment passes through them.
int Rank(std::u16string_view state) {
    if (state == u"translated") return 1;
    if (state == u"reviewed") return 2;
    if (state == u"final") return 3;
    return 0;  // initial, also where a segment gives none (the format's default)
}

// The unit's state is its least advanced segment's; its subState only one
// that every segment shares with the same state, since a subState speaks
// for its own segment's state alone.
void TakeStates(const std::vector<Piece>& pieces, TranslatedUnit& unit) {
    const Piece* least = nullptr;
    bool anyState = false, shared = true;
    for (const Piece& piece : pieces) {
        if (!piece.segment) continue;
        anyState = anyState || piece.state.has_value();
        if (least == nullptr) {
            least = &piece;
            continue;
        }
        shared = shared && piece.state == least->state && piece.subState == least->subState;
        if (Rank(piece.state.value_or(u"initial")) < Rank(least->state.value_or(u"initial"))) least = &piece;
    }
    if (least == nullptr || !anyState) return;
    unit.state = least->state.value_or(u"initial");
    if (shared) unit.subState = least->subState;
}

// A side is read under xml:space="preserve" when any of its pieces is;
// the white space of the others is then made one blank per run, as XML's
// rule reads it there (ModelBuilder::Build).
bool AnyPreserve(const Side& side) {
    return std::any_of(side.contents.begin(), side.contents.end(), [](const Content* c) { return c->preserve; });
}

ContentLayout LayoutOf(const Side& side) {
    ContentLayout layout = ContentLayout::kNoBoundaries;
    for (const Content* content : side.contents) {
        if (content->layout == ContentLayout::kAsWritten) return ContentLayout::kAsWritten;
        if (content->layout == ContentLayout::kIndented) layout = ContentLayout::kIndented;
    }
    return layout;
}

// Why the target cannot be taken for a code it holds: one that is not the
// source's code of its id (none, or a placeholder for a span or the
// reverse) and has no <data> of its own to say its tag, so that no tag can
// be written for it. A code the target adds with its own data is a tag
// like any other (as a 1.x target may add one). Empty when there is none.
// In a unit without <originalData> every code is unnamed, for the merge to
// name from the document (`withData` false): none is foreign by its data.
std::u16string ForeignCode(const Side& target, const SourceIds& sourceIds, const DataTexts& data, bool withData) {
    for (const Token* token : target.tokens) {
        const bool claims = token->type == Type::kPcStart || token->type == Type::kPh || token->type == Type::kSc ||
                            (token->type == Type::kEc && token->isolated);
        if (!claims) continue;
        const Token* const* found = token->hasId ? sourceIds.Find(token->id) : nullptr;
        const Token* counterpart = found != nullptr ? *found : nullptr;
        const bool placeholder = token->type == Type::kPh;
        const bool ownData = token->hasRef && data.Contains(token->ref);
        if (counterpart != nullptr && (counterpart->type == Type::kPh) != placeholder) {
            return u"its target holds an inline code (id " + QuotedText(token->id) +
                   u") of another kind than its source's code of that id";
        }
        if (counterpart == nullptr && !ownData && withData) {
            return u"its target holds an inline code (id " + QuotedText(token->id) +
                   u") that is not one of its source's and has no data of its own";
        }
    }
    return {};
}

// A content of text alone, with no annotation either.
bool TextAlone(const Content& content) {
    return content.annotations.empty() &&
           std::all_of(content.tokens.begin(), content.tokens.end(), [](const Token& t) { return t.type == Type::kText; });
}

InlineContent TextModel(Content& content) {
    InlineContent model;
    for (Token& token : content.tokens) AddTextNode(std::move(token.text), model);
    return model;
}

// Most units are one segment of text: they take none of the checks and
// indexes of codes. False, changing nothing, for any other unit.
bool AssemblePlain(UnitParts& parts, TranslatedUnit& unit) {
    if (parts.pieces.size() != 1 || !parts.data.empty()) return false;
    Piece& piece = parts.pieces.front();
    if (!piece.segment || !TextAlone(piece.source)) return false;
    if (piece.target && (!TextAlone(*piece.target) || piece.order > 1)) return false;
    TakeStates(parts.pieces, unit);
    // Bytes without an element (a <mrk>, a CDATA section, a comment) read
    // in an XLIFF 1.x <source> as they read here: a merge may know them as
    // what the conversion wrote.
    const auto text = [](std::optional<std::string>& xml, std::optional<std::string>& out) {
        if (xml && xml->find('<') == std::string::npos) out = std::move(xml);
    };
    unit.sourcePreserve = piece.source.preserve;
    unit.sourceLayout = piece.source.layout;
    unit.source = TextModel(piece.source);
    text(piece.sourceXml, unit.sourceXml);
    const bool initial = piece.state.value_or(u"initial") == u"initial";
    if (piece.target && !(initial && piece.target->Empty())) {
        unit.targetPreserve = piece.target->preserve;
        unit.targetLayout = piece.target->layout;
        unit.target = TextModel(*piece.target);
        text(piece.targetXml, unit.targetXml);
    }
    return true;
}

// A unit of one segment, its source and target each one element's content,
// carries their bytes for the merge to know by them (Xliff2Written.h), and
// the texts of its <data> where their ids are the writer's d1, d2, ... in
// order: a code names its tag by them. Several pieces, or an ignorable,
// join contents the bytes of one would not show. Call once the model is
// built: the data's texts are taken.
void CarryBytes(UnitParts& parts, TranslatedUnit& unit) {
    if (parts.pieces.size() != 1 || !parts.pieces.front().segment) return;
    Piece& piece = parts.pieces.front();
    unit.sourceXml = std::move(piece.sourceXml);
    if (unit.target) unit.targetXml = std::move(piece.targetXml);
    if (!unit.sourceXml && !unit.targetXml) return;
    std::u16string id = u"d";
    for (std::size_t n = 0; n < parts.data.size(); ++n) {
        id.resize(1);
        xliff2::AppendDecimal(n + 1, id);
        if (parts.data[n].id != id) return;
    }
    unit.codeData.reserve(parts.data.size());
    for (Data& entry : parts.data) unit.codeData.push_back(std::move(entry.text));
}

}  // namespace

std::optional<std::u16string> ReadPieceStart(bool segment, const XML_Char** attributes, Place place, Piece& piece) {
    piece.segment = segment;
    piece.place = place;
    if (const XML_Char* id = xliff_detail::FindAttribute(attributes, "id")) {
        piece.hasId = true;
        piece.id = xliff_detail::Utf16(id);
    }
    if (!piece.segment) return std::nullopt;
    if (const XML_Char* state = xliff_detail::FindAttribute(attributes, "state")) {
        if (!KnownState(state)) {
            return u"the state " + QuotedText(xliff_detail::Utf16(state)) + u" is not one of initial, translated, reviewed and final";
        }
        piece.state = xliff_detail::Utf16(state);
    }
    if (const XML_Char* subState = xliff_detail::FindAttribute(attributes, "subState")) piece.subState = xliff_detail::Utf16(subState);
    return std::nullopt;
}

std::optional<std::u16string> ReadTargetStart(const XML_Char** attributes, Place place, Piece& piece) {
    piece.targetPlace = place;
    if (const XML_Char* order = xliff_detail::FindAttribute(attributes, "order")) {
        piece.order = OrderValue(order);
        if (piece.order == 0) return u"the order " + QuotedText(xliff_detail::Utf16(order)) + u" is not a positive number";
    }
    piece.target.emplace();
    return std::nullopt;
}

TranslatedResult AssembleUnit(UnitParts& parts, TranslatedUnit& unit) {
    unit = std::move(parts.unit);
    // Content cut short would break the rules below by where it was cut.
    if (unit.tooManyElements || AssemblePlain(parts, unit)) return {};
    const Side source = SourceSide(parts);
    SourceIds sourceIds;
    if (TranslatedResult r = CheckSourceIds(parts, source, sourceIds); !r.Ok()) return r;
    DataTexts data;
    for (const Data& entry : parts.data) (void)data.Insert(entry.id, &entry.text);
    // A unit without <originalData> is one a tool wrote without it (the npm
    // package xliff drops it): its codes are unnamed, not broken.
    const bool checkRefs = parts.hasOriginalData;
    if (checkRefs) {
        if (TranslatedResult r = CheckDataRefs(source, data); !r.Ok()) return r;
    }
    if (TranslatedResult r = CheckPairs(source); !r.Ok()) return r;
    std::size_t segments = 0, translated = 0;
    for (Piece& piece : parts.pieces) {
        if (!piece.segment) continue;
        ++segments;
        if (piece.target) {
            Side one;
            one.tokens.reserve(piece.target->tokens.size());
            for (Token& token : piece.target->tokens) one.tokens.push_back(&token);
            if (checkRefs) {
                if (TranslatedResult r = CheckDataRefs(one, data); !r.Ok()) return r;
            }
        }
        const bool initial = piece.state.value_or(u"initial") == u"initial";
        if (piece.target && !(initial && piece.target->Empty())) ++translated;
    }
    TakeStates(parts.pieces, unit);
    unit.sourcePreserve = AnyPreserve(source);
    unit.sourceLayout = LayoutOf(source);
    if (translated > 0 && translated < segments) {
        unit.target = InlineContent();
        unit.targetLeftOut = u"only " + DecimalText(static_cast<std::int64_t>(translated)) + u" of its " +
                             DecimalText(static_cast<std::int64_t>(segments)) + u" segments are translated";
    } else if (translated > 0) {
        Side target;
        if (TranslatedResult r = TargetSide(parts, target); !r.Ok()) return r;
        if (TranslatedResult r = CheckTargetIds(target, parts); !r.Ok()) return r;
        if (TranslatedResult r = CheckPairs(target); !r.Ok()) return r;
        unit.targetPreserve = AnyPreserve(target);
        unit.targetLayout = LayoutOf(target);
        unit.targetLeftOut = ForeignCode(target, sourceIds, data, parts.hasOriginalData);
        unit.target = ModelBuilder(data, &sourceIds, &source).Build(target, unit.targetPreserve);
    }
    // Last: building takes the texts of the tokens, and a target's
    // ignorable may have lent the source's.
    unit.source = ModelBuilder(data, nullptr, nullptr).Build(source, unit.sourcePreserve);
    CarryBytes(parts, unit);
    return {};
}

}  // namespace morbanek::xliff2_detail
