/*
 * Makes random QVR documents and random inline content, and writes such content into XLIFF text.
 * RandomDocument fills its source and target lines from RandomMarkup; RandomTarget collects the
 * ids of a given content and lets RandomContent reuse them. XliffMarkup turns the tree into
 * escaped markup, the form WithTarget expects to splice in. Each random choice draws from the
 * caller's generator, so its state decides the result, and an added or removed draw shifts what
 * follows.
 */
#include "merge/RoundTrip.h"

#include "text/Unicode.h"

namespace morbanek::test {

namespace {

using Kind = InlineNode::Kind;

// Gives 0 to n - 1; n must not be 0, so callers check a list for emptiness before they draw from
// it. The remainder avoids std::uniform_int_distribution, whose results may differ between
// standard libraries.
std::size_t Below(std::mt19937& random, std::size_t n) { return static_cast<std::size_t>(random() % n); }

template <std::size_t N>
const char* Pick(std::mt19937& random, const char* const (&items)[N]) {
    return items[Below(random, N)];
}

// These are pieces of markup, so references stand here already escaped. The c of the fourth word
// is written \x63 because a plain c after \xBC would be read as one more hex digit.
const char* const kWords[] = {"Press",  "the",   "key",      "Dr\xC3\xBC\x63ken", "\xE6\x97\xA5\xE6\x9C\xAC",
                              "caf\xC3\xA9", "\xF0\x9F\x98\x80", "5", "end.", "&amp;", "&lt;tag&gt;", "&#10;",
                              "&#x2192;", "\"q\"", "it's", "a]b"};
const char* const kGaps[] = {" ", " ", " ", "  ", "\t", ""};

// Markup for one text: words and gaps, with tags around and between them.
std::string RandomMarkup(std::mt19937& random, bool wellFormed) {
    std::string text;
    std::vector<std::string> open;
    const std::size_t pieces = Below(random, 9);
    for (std::size_t i = 0; i < pieces; ++i) {
        // Of ten draws two open a tag, one closes, one adds an empty tag, one adds rough markup
        // and five add a gap and a word.
        switch (Below(random, 10)) {
            case 0:
            case 1: {
                static const char* const names[] = {"b", "i", "span class=\"x\"", "font face=x"};
                const std::string name = Pick(random, names);
                text += "<" + name + ">";
                // Only the name goes on the stack, since an end tag has no attributes: span
                // class="x" is kept as span. Without a blank, find gives npos and substr keeps the
                // whole name.
                open.push_back(name.substr(0, name.find(' ')));
                break;
            }
            case 2:
                // Closes the innermost tag, which keeps the nesting right; with nothing open this
                // piece adds nothing.
                if (!open.empty()) {
                    text += "</" + open.back() + ">";
                    open.pop_back();
                }
                break;
            case 3: {
                static const char* const empties[] = {"<br/>", "<ph n=\"1\"/>", "<x-1/>", "< />"};
                text += Pick(random, empties);
                break;
            }
            case 4:
                if (!wellFormed) {
                    static const char* const rough[] = {"</s>", "<u>", " & ", " < ", "&nbsp;"};
                    text += Pick(random, rough);
                }
                break;
            default: text += std::string(Pick(random, kGaps)) + Pick(random, kWords); break;
        }
    }
    // Most texts close what they open; some leave a tag open.
    while (!open.empty() && (wellFormed || Below(random, 2) == 0)) {
        text += "</" + open.back() + ">";
        open.pop_back();
    }
    return text;
}

// Collects plain characters and flushes them before each reference, so a&b gives a, &amp;, b in
// order. Line breaks and tabs need references because XML parsers turn a raw CR into LF in text,
// and raw breaks and tabs into blanks in attributes, where ids go.
void AppendEscaped(std::u16string_view text, std::string& out) {
    std::u16string plain;
    for (const char16_t c : text) {
        const char* reference = c == u'&'    ? "&amp;"
                                : c == u'<'  ? "&lt;"
                                : c == u'>'  ? "&gt;"
                                : c == u'"'  ? "&quot;"
                                : c == u'\n' ? "&#10;"
                                : c == u'\r' ? "&#13;"
                                : c == u'\t' ? "&#9;"
                                             : nullptr;
        if (reference == nullptr) {
            plain.push_back(c);  // kept whole, so that a surrogate pair stays one character
            continue;
        }
        out += ToUtf8(plain) + reference;
        plain.clear();
    }
    out += ToUtf8(plain);
}

// Ids of the elements of `content`, at any depth.
void Ids(const InlineContent& content, std::vector<std::u16string>& starts, std::vector<std::u16string>& empties) {
    for (const InlineNode& node : content) {
        // Both kinds share one list, so an id that was on a g can come back on a bx, and the other
        // way round.
        if (node.kind == Kind::kPairedStart || node.kind == Kind::kUnpairedStart) starts.push_back(node.id);
        if (node.kind == Kind::kEmpty) empties.push_back(node.id);
        if (node.kind == Kind::kPairedStart) Ids(node.children, starts, empties);
    }
}

InlineNode Text(std::u16string text) {
    InlineNode node;
    node.text = std::move(text);
    return node;
}

InlineContent RandomContent(std::mt19937& random, const std::vector<std::u16string>& starts,
                            const std::vector<std::u16string>& empties, int depth) {
    static const char16_t* const words[] = {u"Jetzt", u" ", u"dr\u00FCcken", u"  ", u"\t", u"\n", u"&", u"<",
                                            u">",    u"\U0001F600", u"\u65E5\u672C", u"\"", u" ende "};
    InlineContent content;
    const std::size_t pieces = Below(random, 6);
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::size_t what = Below(random, 8);
        InlineNode node;
        if (what < 4) {
            std::u16string text = words[Below(random, std::size(words))];
            // Joins neighbouring texts, as a parser reading the markup back could not tell where
            // one ended: "Jetzt" and " " become the single node "Jetzt ".
            if (!content.empty() && content.back().kind == Kind::kText) {
                content.back().text += text;
                continue;
            }
            content.push_back(Text(std::move(text)));
            continue;
        }
        const bool known = Below(random, 4) != 0;
        // Ends the recursion: g elements nest at most three deep. At depth 3 a draw of 4 falls
        // through to the last branch and makes an ex.
        if (what == 4 && depth < 3) {
            node.kind = Kind::kPairedStart;
            node.id = known && !starts.empty() ? starts[Below(random, starts.size())] : u"b";
            node.children = RandomContent(random, starts, empties, depth + 1);
        } else if (what == 5) {
            node.kind = Kind::kEmpty;
            node.id = known && !empties.empty() ? empties[Below(random, empties.size())] : u"br";
        } else if (what == 6) {
            node.kind = Kind::kUnpairedStart;
            node.id = known && !starts.empty() ? starts[Below(random, starts.size())] : u"i";
        } else {
            node.kind = Kind::kUnpairedEnd;
            node.id = Below(random, 8) == 0 ? u"odd" : u"/i";  // an id QVR cannot write as an end tag, now and then
        }
        content.push_back(std::move(node));
    }
    return content;
}

}  // namespace

std::string RandomDocument(std::mt19937& random, int segments) {
    const bool crlf = Below(random, 3) == 0;
    const std::string end = crlf ? "\r\n" : "\n";
    std::string doc = "QVR 1" + end + "source-language: en-US" + end;
    if (Below(random, 2) == 0) doc += "target-language: de-DE" + end;
    doc += "title: random" + end;
    for (int i = 0; i < segments; ++i) {
        doc += end;
        if (Below(random, 15) == 0) doc += "x-id: " + std::to_string(i) + end;
        // Drawn once for the segment, so its source and target are both well formed or both may be
        // rough.
        const bool wellFormed = Below(random, 4) != 0;
        if (Below(random, 40) == 0) {
            doc += "target: a segment that lost its source" + end;
            continue;
        }
        doc += "source: " + RandomMarkup(random, wellFormed) + end;
        if (Below(random, 5) != 0) doc += "target: " + RandomMarkup(random, wellFormed) + end;
        if (Below(random, 4) == 0) doc += std::string("status: ") + (Below(random, 2) ? "draft" : "translated") + end;
        if (Below(random, 6) == 0) doc += "note: check" + end;
    }
    // Now and then the last line has no line end.
    if (Below(random, 4) == 0) doc.resize(doc.size() - end.size());
    return doc;
}

InlineContent RandomTarget(std::mt19937& random, const InlineContent& like) {
    std::vector<std::u16string> starts, empties;
    Ids(like, starts, empties);
    InlineContent target;
    // RandomContent returns nothing when it draws zero pieces, one time in six; any other draw
    // leaves at least one node. A g inside may still be empty.
    do {
        target = RandomContent(random, starts, empties, 0);
    } while (target.empty());
    return target;
}

std::string XliffMarkup(const InlineContent& content) {
    std::string out;
    for (const InlineNode& node : content) {
        std::string id;
        AppendEscaped(node.id, id);
        switch (node.kind) {
            case Kind::kText: AppendEscaped(node.text, out); break;
            case Kind::kPairedStart: out += "<g id=\"" + id + "\">" + XliffMarkup(node.children) + "</g>"; break;
            case Kind::kEmpty: out += "<x id=\"" + id + "\"/>"; break;
            case Kind::kUnpairedStart: out += "<bx id=\"" + id + "\"/>"; break;
            case Kind::kUnpairedEnd: out += "<ex id=\"" + id + "\"/>"; break;
            // Native code has no form here and is dropped from the markup.
            default: break;
        }
    }
    return out;
}

std::string WithTarget(const std::string& xliff, std::int32_t id, const std::string& markup, const std::string& state) {
    // The closing quote belongs to the search text: without it, id 1 would also match a unit with
    // id 12.
    const std::string unit = "<trans-unit id=\"" + std::to_string(id) + "\"";
    const std::size_t at = xliff.find(unit);
    if (at == std::string::npos) return xliff;
    const std::size_t open = xliff.find("<target>", at);
    const std::size_t close = xliff.find("</target>", at);
    if (open == std::string::npos || close == std::string::npos) return xliff;
    std::string out = xliff;
    const std::string start = state.empty() ? "<target>" : "<target state=\"" + state + "\">";
    // Replaces from the start tag up to the end tag, which stays. Markup and state go in as they
    // are, so the caller must have escaped them.
    out.replace(open, close - open, start + markup);
    return out;
}

}  // namespace morbanek::test
