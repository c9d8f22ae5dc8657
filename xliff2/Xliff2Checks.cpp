/*
 * Lays the pieces of a unit out as flat lists for one side and tests them for repeated ids,
 * references that name nothing and spans left unpaired, stopping at the first failure and giving
 * its place. The lists point into the unit's parts, which must stay where they are while a side is
 * in use. Ids are to be checked before pairs, because the pairing keeps one flag for each id. The
 * index of source ids is also an output: the target's codes are later looked up in it.
 */
#include "xliff2/Xliff2Checks.h"


#include "text/MessageText.h"
#include "xliff/ExpatSupport.h"

namespace morbanek::xliff2_detail {

namespace {

using Code = TranslatedResult::Code;
using Type = Token::Type;

std::u16string Quoted(std::u16string_view id) { return QuotedText(id); }

TranslatedResult TwiceIn(Place place, std::u16string_view id) {
    return Broken(place, u"the id " + Quoted(id) + u" is used twice in one <unit>, where ids are unique");
}

// The id a code or annotation claims in its unit; a non-isolated <ec> and an
// <em> claim none (they name their start by startRef).
bool ClaimsId(const Token& token) {
    if (token.type == Type::kText || token.type == Type::kPcEnd) return false;
    if (token.type == Type::kEc && !token.isolated) return false;
    return token.hasId;
}

void Add(Content& content, Side& side) {
    side.contents.push_back(&content);
    // The sum lets CheckPairs skip a side in which no content has anything to pair.
    side.spanning += content.spanning;
    for (Token& token : content.tokens) side.tokens.push_back(&token);
    for (const Annotation& mark : content.annotations) side.annotations.push_back(&mark);
}

}  // namespace

TranslatedResult Broken(Place place, std::u16string_view what) {
    return xliff_detail::FailureAt(place.line, place.column, Code::kBrokenRule, what);
}

Side SourceSide(UnitParts& parts) {
    Side side;
    for (Piece& piece : parts.pieces) Add(piece.source, side);
    return side;
}

// Gives each piece a slot, its order less one or else its own index, then adds the slots in
// sequence. Of three pieces with the orders 3, none and 1, the slots hold the third, the second
// and the first. n contents in n slots, none taken twice, leave no slot null for the last loop to
// dereference.
TranslatedResult TargetSide(UnitParts& parts, Side& side) {
    const std::size_t n = parts.pieces.size();
    std::vector<Content*> places(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        Piece& piece = parts.pieces[i];
        // Building the target takes the texts of its tokens, so a lent source is a copy and the
        // source's own tokens keep theirs for later. Each copy is allocated by itself, so pointers
        // into it hold when the vector grows.
        Content* content = piece.target ? &*piece.target : side.lent.emplace_back(std::make_unique<Content>(piece.source)).get();
        std::size_t at = i;
        if (piece.target && piece.order != 0) {
            // Tested before the order becomes an index: with n = 3, an order of 4 would write to
            // places[3], past the end.
            if (piece.order > n) {
                return Broken(piece.targetPlace, u"the order " + DecimalText(static_cast<std::int64_t>(piece.order)) +
                                                     u" is past the unit's " +
                                                     DecimalText(static_cast<std::int64_t>(n)) +
                                                     u" segments and ignorables");
            }
            at = static_cast<std::size_t>(piece.order - 1);
        }
        // A piece without an order can clash too: when the first target has order 2, the second
        // piece finds its own index taken. A lent source has no target place, so the piece's is
        // given.
        if (places[at] != nullptr) {
            return Broken(piece.target ? piece.targetPlace : piece.place,
                          u"two targets of one <unit> take the place " + DecimalText(static_cast<std::int64_t>(at + 1)) +
                              u" in its order");
        }
        places[at] = content;
    }
    for (Content* content : places) Add(*content, side);
    return {};
}

TranslatedResult CheckSourceIds(const UnitParts& parts, const Side& source, SmallIndex<const Token*>& ids) {
    // Apart from the other ids, so a data and a code may bear the same one.
    SmallIndex<bool> dataIds;
    for (const Data& data : parts.data) {
        if (!dataIds.Insert(data.id, true)) {
            return Broken(data.place, u"the id " + Quoted(data.id) + u" is used by two <data> elements of one <unit>");
        }
    }
    for (const Piece& piece : parts.pieces) {
        // The null token marks an id as taken with no code behind it, so ForeignCode finds no
        // counterpart there.
        if (piece.hasId && !ids.Insert(piece.id, nullptr)) return TwiceIn(piece.place, piece.id);
    }
    for (const Token* token : source.tokens) {
        if (ClaimsId(*token) && !ids.Insert(token->id, token)) return TwiceIn(token->place, token->id);
    }
    for (const Annotation* mark : source.annotations) {
        if (mark->type != Annotation::Type::kEm && !ids.Insert(mark->id, nullptr)) {
            return TwiceIn(mark->place, mark->id);
        }
    }
    return {};
}

TranslatedResult CheckTargetIds(const Side& target, const UnitParts& parts) {
    SmallIndex<bool> pieceIds;
    for (const Piece& piece : parts.pieces) {
        if (piece.hasId) (void)pieceIds.Insert(piece.id, true);
    }
    // Starts empty, not from the source's ids: a target's code with the source's id 1 passes once
    // and is refused the second time.
    SmallIndex<bool> seen;
    const auto claim = [&](const std::u16string& id, Place place) -> TranslatedResult {
        // A target's code shares the id of the source's code it stands for;
        // otherwise ids are the unit's own.
        if (!seen.Insert(id, true) || pieceIds.Contains(id)) return TwiceIn(place, id);
        return {};
    };
    for (const Token* token : target.tokens) {
        if (!ClaimsId(*token)) continue;
        if (TranslatedResult r = claim(token->id, token->place); !r.Ok()) return r;
    }
    for (const Annotation* mark : target.annotations) {
        if (mark->type == Annotation::Type::kEm) continue;
        if (TranslatedResult r = claim(mark->id, mark->place); !r.Ok()) return r;
    }
    return {};
}

TranslatedResult CheckDataRefs(const Side& side, const SmallIndex<const std::u16string*>& data) {
    for (const Token* token : side.tokens) {
        const auto check = [&](bool has, const std::u16string& ref, std::u16string_view attribute) -> TranslatedResult {
            if (!has || data.Contains(ref)) return {};
            return Broken(token->place, std::u16string(attribute) + u" " + Quoted(ref) +
                                            u" names no <data> in the unit's <originalData>");
        };
        const bool pc = token->type == Type::kPcStart;
        if (TranslatedResult r = check(token->hasRef, token->ref, pc ? u"dataRefStart" : u"dataRef"); !r.Ok()) return r;
        if (TranslatedResult r = check(token->hasRefEnd, token->refEnd, u"dataRefEnd"); !r.Ok()) return r;
    }
    return {};
}

TranslatedResult CheckPairs(const Side& side) {
    if (side.spanning == 0) return {};
    // Every start the side holds, for telling a startRef that names nothing
    // from one whose start comes later.
    // (bool: the <sc> is open, seen and its <ec> not yet.)
    SmallIndex<bool> starts, isolatedStarts, marks;
    for (const Token* token : side.tokens) {
        if (token->type != Type::kSc || !token->hasId) continue;
        (void)(token->isolated ? isolatedStarts : starts).Insert(token->id, false);
    }
    for (const Annotation* mark : side.annotations) {
        if (mark->type == Annotation::Type::kSm) (void)marks.Insert(mark->id, true);
    }
    for (const Annotation* mark : side.annotations) {
        if (mark->type != Annotation::Type::kEm) continue;
        if (!mark->hasStartRef || !marks.Contains(mark->startRef)) {
            return Broken(mark->place, u"the <em>'s startRef " + Quoted(mark->startRef) + u" names no <sm> of the unit");
        }
    }
    for (const Token* token : side.tokens) {
        // The lookup finds an entry, since the first loop inserted each sc that meets this same
        // test.
        if (token->type == Type::kSc && !token->isolated && token->hasId) {
            *starts.Find(token->id) = true;
        } else if (token->type == Type::kEc && !token->isolated) {
            if (!token->hasStartRef) {
                return Broken(token->place, u"an <ec> that is not isolated has no startRef");
            }
            const std::u16string& ref = token->startRef;
            bool* open = starts.Find(ref);
            if (open == nullptr) {
                if (isolatedStarts.Contains(ref)) {
                    return Broken(token->place, u"the <ec>'s startRef " + Quoted(ref) +
                                                    u" names an <sc> that says it is isolated");
                }
                return Broken(token->place, u"the <ec>'s startRef " + Quoted(ref) + u" names no <sc> of the unit");
            }
            // False both before the sc is reached and after its ec, so one test refuses an ec that
            // comes too early and a second one: for sc 1, ec 1, ec 1 the flag goes true, false,
            // and the last ec fails.
            if (!*open) {
                return Broken(token->place, u"the <ec> with startRef " + Quoted(ref) +
                                                u" does not follow an open <sc> of that id");
            }
            *open = false;
        }
    }
    // An open flag is final only once the whole side is walked; the first sc still open is the one
    // reported.
    for (const Token* token : side.tokens) {
        if (token->type == Type::kSc && !token->isolated && token->hasId && *starts.Find(token->id)) {
            return Broken(token->place, u"the <sc> " + Quoted(token->id) +
                                            u" has no <ec> in its unit and does not say it is isolated");
        }
    }
    return {};
}

}  // namespace morbanek::xliff2_detail
