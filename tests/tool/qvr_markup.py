"""A model, written from README's rules, of how QVR markup and XLIFF inline
content map onto each other, for the differential merge check: the tags of
a QVR text, the content the conversion writes for it, the QVR markup the
merge should write for a target, and XML's reading of white space.

Content is a list of nodes: a str (text), or a tuple
  ("g", id, children)   ("x", id)   ("bx", id)   ("ex", id)
  (kind, id, code)      for the native code elements ph, it, bpt and ept.
Adjacent texts are one str and no text is empty (see `tidy`)."""

import re

NATIVE = ("ph", "it", "bpt", "ept")
SPACE = " \t\n\r"
ENTITIES = {"amp": "&", "lt": "<", "gt": ">", "quot": '"', "apos": "'"}
REFERENCE = re.compile(r"&(?:(amp|lt|gt|quot|apos)|#([0-9]+)|#x([0-9A-Fa-f]+));")


def allowed(c):
    """A character XML allows."""
    o = ord(c)
    return o in (9, 10, 13) or 0x20 <= o <= 0xD7FF or 0xE000 <= o <= 0xFFFD or 0x10000 <= o <= 0x10FFFF


def tidy(content):
    """Adjacent texts joined, empty texts dropped, at every depth."""
    out = []
    for node in content:
        if isinstance(node, str):
            if not node:
                continue
            if out and isinstance(out[-1], str):
                out[-1] += node
                continue
        elif node[0] == "g":
            node = ("g", node[1], tidy(node[2]))
        out.append(node)
    return out


def find_tags(text):
    """FindInlineTags: (open, close, kind, partner) for each tag, kind one of
    start, end, empty, ustart, uend; tags pair by nesting alone."""
    tags, stack, p = [], [], text.find("<")
    while p >= 0:
        q = text.find(">", p + 1)
        if q < 0:
            break
        if q - p >= 2 and text[q - 1] == "/":
            tags.append([p, q, "empty", None])
        elif text[p + 1] == "/":
            if stack:
                start = stack.pop()
                tags[start][3] = len(tags)
                tags.append([p, q, "end", start])
            else:
                tags.append([p, q, "uend", None])
        else:
            stack.append(len(tags))
            tags.append([p, q, "start", None])
        p = text.find("<", q + 1)
    for start in stack:
        tags[start][2] = "ustart"
    return tags


def _text_value(text):
    """What a text between tags reads back as: a well-formed reference stands
    for its character, every other & < > for itself, a character XML does
    not allow for U+FFFD."""
    out, i = [], 0
    while i < len(text):
        m = REFERENCE.match(text, i) if text[i] == "&" else None
        if m:
            if m.group(1):
                value = ENTITIES[m.group(1)]
            else:
                number = int(m.group(2), 10) if m.group(2) else int(m.group(3), 16)
                value = chr(number) if number <= 0x10FFFF and allowed(chr(number)) else None
            if value is not None:
                out.append(value)
                i = m.end()
                continue
        out.append(text[i] if allowed(text[i]) else "\ufffd")
        i += 1
    return "".join(out)


def _id_value(inner):
    return "".join(c if allowed(c) else "\ufffd" for c in inner)


def convert(markup):
    """The content the conversion writes for QVR markup (README: paired tags
    become g, empty ones x, unpaired start and end tags bx and ex)."""
    top = []
    stack = [top]
    at = 0
    for p, q, kind, _ in find_tags(markup):
        stack[-1].append(_text_value(markup[at:p]))
        at = q + 1
        inner = markup[p + 1:q]
        if kind == "end":
            children = stack.pop()
            continue
        if kind == "start":
            children = []
            stack[-1].append(["g", _id_value(inner), children])
            stack.append(children)
        elif kind == "empty":
            stack[-1].append(("x", _id_value(inner[:-1])))
        else:
            stack[-1].append(("bx" if kind == "ustart" else "ex", _id_value(inner)))
    stack[-1].append(_text_value(markup[at:]))

    def freeze(content):
        return tidy([("g", n[1], freeze(n[2])) if isinstance(n, list) else n for n in content])

    return freeze(top)


def end_tags(markup):
    """The end tag written for each paired start tag's inner text, the first
    pair of each inner text first."""
    ends = {}
    tags = find_tags(markup)
    for p, q, kind, partner in tags:
        if kind == "start":
            ep, eq = tags[partner][0], tags[partner][1]
            ends.setdefault(markup[p + 1:q], markup[ep:eq + 1])
    return ends


class Unwritable(Exception):
    """A target QVR cannot hold; `claim` names the reason."""

    def __init__(self, claim):
        super().__init__(claim)
        self.claim = claim


def _escape(text, markup_too):
    text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;") if markup_too else text
    return text.replace("\n", "&#10;").replace("\r", "&#13;")


def markup_for(target, source_markup, current_markup):
    """The QVR markup README says a merged target becomes: text escaped,
    g as its tag pair (the end tag as the source, else the current target,
    writes it), x as an empty tag, bx and ex as their tags, native code as
    it stands. Raises Unwritable for ids QVR tags cannot hold."""
    from_source, from_target = end_tags(source_markup), end_tags(current_markup)

    def end_tag(id_):
        if id_ in from_source:
            return from_source[id_]
        if id_ in from_target:
            return from_target[id_]
        name = re.split("[ \t]", id_, maxsplit=1)[0].replace("/", "")
        return "</" + (name or "g") + ">"

    def write(content):
        out = []
        for node in content:
            if isinstance(node, str):
                out.append(_escape(node, True))
                continue
            kind, id_ = node[0], node[1]
            if kind in NATIVE:
                out.append(_escape(node[2], False))
                continue
            if ">" in id_ or "\n" in id_ or "\r" in id_:
                raise Unwritable("id")
            if kind in ("g", "bx") and (id_.startswith("/") or id_.endswith("/")):
                raise Unwritable("start-slash")
            if kind == "ex" and (not id_.startswith("/") or id_.endswith("/")):
                raise Unwritable("end-slash")
            if kind == "g":
                out.append("<" + id_ + ">" + write(node[2]) + end_tag(id_))
            elif kind == "x":
                out.append("<" + id_ + "/>")
            else:
                out.append("<" + id_ + ">")
        return "".join(out)

    return write(target)


def expanded(content):
    """`content` with each native code element replaced by what its code,
    written into QVR as it stands, converts to."""
    out = []
    for node in content:
        if isinstance(node, str):
            out.append(node)
        elif node[0] in NATIVE:
            out.extend(convert(node[2]))
        elif node[0] == "g":
            out.append(("g", node[1], expanded(node[2])))
        else:
            out.append(node)
    return tidy(out)


MISMATCH = [("mismatch",)]


def paired(content):
    """`content` as converting its QVR markup should read it back: a bx and
    a later ex of the same list that pair by nesting become one g of the
    bx's id, when the ex is that bx's end tag (id "/" + the bx's id up to
    its first white space, the tag's name: merge/PairedTags.h); a pair of
    two different tags cannot come back as it was (MISMATCH)."""
    items = []
    stack = []
    for node in content:
        if not isinstance(node, str) and node[0] == "g":
            node = ("g", node[1], paired(node[2]))
            if node[2] == MISMATCH:
                return MISMATCH
        if not isinstance(node, str) and node[0] == "bx":
            stack.append(len(items))
        elif not isinstance(node, str) and node[0] == "ex" and stack:
            start = stack.pop()
            if node[1] != "/" + re.split(r"[ \t\n\r]", items[start][1], maxsplit=1)[0]:
                return MISMATCH
            inner = tidy(items[start + 1:])
            start_id = items[start][1]
            del items[start:]
            items.append(("g", start_id, inner))
            continue
        items.append(node)
    return tidy(items)


def taken_as(content, preserve):
    """XML's reading: unchanged under xml:space="preserve"; otherwise every
    run of white space one blank, and none at either end of the whole."""
    if preserve:
        return tidy(content)

    def collapse(nodes):
        out = []
        for n in nodes:
            if isinstance(n, str):
                out.append(re.sub("[ \t\n\r]+", " ", n))
            elif n[0] == "g":
                out.append(("g", n[1], collapse(n[2])))
            else:
                out.append(n)
        return out

    # None at either end of the whole: a text that stands first or last
    # (a g's own start or end tag stands before a text inside it).
    content = tidy(collapse(tidy(content)))
    if content and isinstance(content[0], str):
        content[0] = content[0].lstrip(SPACE)
    if content and isinstance(content[-1], str):
        content[-1] = content[-1].rstrip(SPACE)
    return tidy(content)


def _tokens(content):
    for n in content:
        if isinstance(n, str):
            yield ("text", n)
        elif n[0] == "g":
            yield ("open", n[1])
            yield from _tokens(n[2])
            yield ("close",)
        else:
            yield ("element",) + tuple(n)


def same_content(a, b, preserve):
    """README's rule for sources: the same elements and ids and the same
    text, white space right next to an element set aside, and without
    preserve every run of it one blank and none at either end."""

    def comparable(content):
        tokens = list(_tokens(content))
        kept = []
        for i, t in enumerate(tokens):
            if t[0] == "text":
                text = t[1]
                if i > 0 or not preserve:
                    text = text.lstrip(SPACE)
                if i + 1 < len(tokens) or not preserve:
                    text = text.rstrip(SPACE)
                if not text:
                    continue
                t = ("text", text if preserve else re.sub("[ \t\n\r]+", " ", text))
            kept.append(t)
        return kept

    return comparable(a) == comparable(b)


def without_reindentation(content):
    """README: a tool's indentation is a line break and the blanks and tabs
    after it, ending a text before an element, a g's end or the end."""
    out = []
    for n in content:
        if isinstance(n, str):
            cut = n.rstrip(" \t")
            n = cut[:-1] if cut.endswith("\n") else n
        elif n[0] == "g":
            n = ("g", n[1], without_reindentation(n[2]))
        out.append(n)
    return tidy(out)


def holds(content, test):
    """True when some element of `content`, at any depth, passes `test`."""
    for n in content:
        if not isinstance(n, str):
            if test(n):
                return True
            if n[0] == "g" and holds(n[2], test):
                return True
    return False


def show(content):
    """A short readable form of content, for failure messages."""
    parts = []
    for n in content:
        if isinstance(n, str):
            parts.append(repr(n))
        elif n[0] == "g":
            parts.append("g(%r)[%s]" % (n[1], show(n[2])))
        elif n[0] in NATIVE:
            parts.append("%s(%r)%r" % n)
        else:
            parts.append("%s(%r)" % n)
    return " ".join(parts) or "(empty)"
