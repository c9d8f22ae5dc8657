// How the XLIFF 2 reader maps one side of a unit (its sources or its
// targets, joined) to the shared inline model: each code by the text of the
// <data> it names. Inside xliff2/ only; used by Xliff2Assembly.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "reader/InlineModel.h"
#include "text/MessageText.h"
#include "text/XmlCharacters.h"
#include "xliff2/SmallIndex.h"
#include "xliff2/Xliff2Checks.h"

namespace morbanek::xliff2_detail {

using Type = Token::Type;
using Kind = InlineNode::Kind;
using DataTexts = SmallIndex<const std::u16string*>;
using SourceIds = SmallIndex<const Token*>;

// The model's id for a code whose tag text (the <data>) is `data`: what the
// conversion makes the id of that tag, its inner text ("<b>" gives "b",
// "</b>" "/b", "<br/>" "br"). A code whose unit gives no data for it is
// unnamed (kUnnamedCode and its own id), for the merge to name by its place.
inline std::u16string IdFromData(const std::u16string* data, Kind kind, const std::u16string& fileId) {
    if (data == nullptr) return kUnnamedCode + fileId;
    std::u16string_view inner = *data;
    if (inner.size() >= 2 && inner.front() == u'<' && inner.back() == u'>') {
        inner = inner.substr(1, inner.size() - 2);
        if (kind == Kind::kEmpty && !inner.empty() && inner.back() == u'/') inner.remove_suffix(1);
    }
    return std::u16string(inner);
}

inline void Collapse(std::u16string& text) {
    std::u16string out;
    bool space = false;
    for (const char16_t c : text) {
        if (IsXmlSpace(c)) {
            if (!space) out.push_back(u' ');
            space = true;
            continue;
        }
        space = false;
        out.push_back(c);
    }
    text = std::move(out);
}

// Adds `text` to `list`, joined to a text that ends it: never two texts in
// a row, never an empty one.
inline void AddTextNode(std::u16string text, InlineContent& list) {
    if (text.empty()) return;
    if (!list.empty() && list.back().kind == Kind::kText) {
        list.back().text += text;
        return;
    }
    InlineNode& node = list.emplace_back();
    node.text = std::move(text);
}

// Maps one side to the model.
class ModelBuilder {
public:
    ModelBuilder(const DataTexts& data, const SourceIds* sourceIds, const Side* source)
        : data_(data), sourceIds_(sourceIds) {
        if (source == nullptr || source->spanning == 0) return;
        for (const Token* token : source->tokens) {
            if (token->type == Type::kEc && !token->isolated && token->hasStartRef) {
                (void)sourceEcs_.Insert(token->startRef, token);
            }
        }
    }

    // Takes the texts of `side`'s tokens.
    InlineContent Build(const Side& side, bool preserve) {
        Pair(side);
        InlineContent top;
        std::vector<InlineContent*> containers{&top};
        std::size_t i = 0;
        for (Content* content : side.contents) {
            const bool collapse = preserve && !content->preserve;
            for (Token& token : content->tokens) {
                Add(token, !paired_.empty() && paired_[i], collapse, containers);
                ++i;
            }
        }
        return top;
    }

private:
    // Which <sc> and <ec> pair by nesting as the model's paired nodes do
    // (as a document's tags that pair become one); the others stand alone.
    void Pair(const Side& side) {
        // Without <sc> and <ec> nothing pairs: the list stays empty.
        if (side.spanning == 0) return;
        const std::vector<Token*>& tokens = side.tokens;
        paired_.assign(tokens.size(), false);
        SmallIndex<std::size_t> starts;
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& token = *tokens[i];
            if (token.type == Type::kPcStart) {
                open.push_back(i);
            } else if (token.type == Type::kPcEnd) {
                while (!open.empty() && tokens[open.back()]->type != Type::kPcStart) open.pop_back();
                if (!open.empty()) open.pop_back();
            } else if (token.type == Type::kSc && !token.isolated) {
                (void)starts.Insert(token.id, i);
                open.push_back(i);
            } else if (token.type == Type::kEc && !token.isolated) {
                const std::size_t* start = starts.Find(token.startRef);
                if (start == nullptr) continue;
                if (!open.empty() && open.back() == *start) {
                    paired_[i] = paired_[*start] = true;
                    open.pop_back();
                } else {
                    std::erase(open, *start);
                }
            }
        }
    }

    const std::u16string* Data(const std::u16string& ref) const {
        const std::u16string* const* found = data_.Find(ref);
        return found == nullptr ? nullptr : *found;
    }

    // The data of a code: its own reference, or, for a target's code that
    // gives none, the one of the source's code it stands for.
    const std::u16string* DataOf(const Token& token) const {
        if (token.hasRef) return Data(token.ref);
        if (sourceIds_ == nullptr) return nullptr;
        const Token* counterpart = nullptr;
        const Token* const* found =
            token.type == Type::kEc && !token.isolated ? sourceEcs_.Find(token.startRef) : sourceIds_->Find(token.id);
        if (found != nullptr) counterpart = *found;
        return counterpart != nullptr && counterpart->hasRef ? Data(counterpart->ref) : nullptr;
    }

    static void AddText(std::u16string text, bool collapse, InlineContent& list) {
        if (collapse) Collapse(text);
        AddTextNode(std::move(text), list);
    }

    void Add(Token& token, bool paired, bool collapse, std::vector<InlineContent*>& containers) {
        InlineContent& list = *containers.back();
        Kind kind = Kind::kEmpty;
        switch (token.type) {
            case Type::kText: AddText(std::move(token.text), collapse, list); return;
            case Type::kPcEnd: containers.pop_back(); return;
            case Type::kPcStart: kind = Kind::kPairedStart; break;
            case Type::kPh: kind = Kind::kEmpty; break;
            case Type::kSc: kind = paired ? Kind::kPairedStart : Kind::kUnpairedStart; break;
            case Type::kEc:
                if (paired) {
                    containers.pop_back();
                    return;
                }
                kind = Kind::kUnpairedEnd;
                break;
        }
        InlineNode& node = list.emplace_back();
        node.kind = kind;
        const bool endOnly = token.type == Type::kEc && !token.isolated;
        node.id = IdFromData(DataOf(token), kind, endOnly ? token.startRef : token.id);
        if (kind == Kind::kPairedStart) containers.push_back(&node.children);
    }

    const DataTexts& data_;
    const SourceIds* sourceIds_;
    SmallIndex<const Token*> sourceEcs_;
    std::vector<bool> paired_;
};

}  // namespace morbanek::xliff2_detail
