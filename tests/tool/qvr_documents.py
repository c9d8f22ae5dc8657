"""Random QVR documents for the differential merge check, and a reader of
their lines that keeps every byte: each encoding (UTF-8 with and without a
byte order mark, UTF-16 LE and BE), LF and CR LF, damaged blocks (a line
that is no key, a key twice, no source line, bytes not valid in the
encoding) and hostile texts (references good and bad, stray & < >, ]]>,
characters XML does not allow, emoji, white space at the ends and between
tags)."""

# A character that stands for bytes not valid in the document's encoding:
# a lone surrogate, written as such (UTF-8's ED A0 80, UTF-16's D800).
BAD = "\ud800"

ENCODINGS = {
    "utf-8": (b"", "utf-8"),
    "utf-8-bom": (b"\xef\xbb\xbf", "utf-8"),
    "utf-16-le": (b"\xff\xfe", "utf-16-le"),
    "utf-16-be": (b"\xfe\xff", "utf-16-be"),
}

WORDS = ["Press", "OK", "now", "Drücken", "Straße", "日本語", "テキスト", "😀", "مرحبا", "e\u0301t\u00e9",
         "\u00a0nbsp", "x", "done.", "It's", '"quoted"', "\ufffd"]
HOSTILE = ["&amp;", "&lt;", "&gt;", "&quot;", "&#10;", "&#13;", "&#x1F600;", "&#9;", "&nbsp;", "&", ">", "]]>",
           "&#0;", "&#xD800;", "\x01", "\x1b", "a&b;", "<", "&amp", "\ufffe"]
BLANKS = ["", " ", "  ", "\t", " \t ", "&#10;", " &#10; "]
PAIRED = ["b", "i", "a href=\"x\"", "span class='c'", "ö", "B"]
EMPTY = ["br/", "ph n=\"1\"/", "img src='a'/", "x//"]
UNPAIRED_START = ["b", "u", "font size=2"]
UNPAIRED_END = ["/i", "/b", "/z"]


def markup(rng, depth=0):
    """A random segment text as QVR markup, on one line."""
    parts = []
    for _ in range(rng.randint(0, 5)):
        roll = rng.random()
        if roll < 0.35:
            parts.append(rng.choice(WORDS))
        elif roll < 0.5:
            parts.append(rng.choice(HOSTILE))
        elif roll < 0.62:
            parts.append(rng.choice(BLANKS))
        elif roll < 0.78 and depth < 2:
            tag = rng.choice(PAIRED)
            end = "</" + tag.split(" ")[0] + ">"
            parts.append("<" + tag + ">" + markup(rng, depth + 1) + end)
        elif roll < 0.88:
            parts.append("<" + rng.choice(EMPTY) + ">")
        elif roll < 0.94:
            parts.append("<" + rng.choice(UNPAIRED_START) + ">")
        else:
            parts.append("<" + rng.choice(UNPAIRED_END) + ">")
        parts.append(rng.choice([" ", " ", "", "  "]))
    text = "".join(parts)
    if depth == 0 and rng.random() < 0.2:
        text = rng.choice(BLANKS[1:4]) + text + rng.choice(BLANKS[1:4])
    return text


def document(rng):
    """(bytes, facts): a random document and what is known of each block:
    facts["segments"][i] = {"damaged": reason or None, "lines": [...]}."""
    encoding = rng.choice(list(ENCODINGS))
    end = rng.choice(["\n", "\r\n"])
    lines = ["QVR 1", "source-language: en-US"]
    target_language = rng.choice(["de-DE", None])
    if target_language:
        lines.append("target-language: " + target_language)
    lines.append("title: " + rng.choice(WORDS))
    if rng.random() < 0.3:
        lines.append("x-unknown: kept " + rng.choice(WORDS))
    segments = []
    for _ in range(rng.randint(1, 12)):
        lines.append(rng.choice(["", "", " \t"]))
        block = []
        source = markup(rng)
        target = rng.choice([None, "", source, markup(rng)])
        block.append(("source", source))
        if target is not None:
            block.insert(rng.randint(0, 1), ("target", target))
        if rng.random() < 0.4:
            block.append(("status", rng.choice(["draft", "translated", "needs-review-translation"])))
        if rng.random() < 0.3:
            block.insert(rng.randint(0, len(block)), ("note", rng.choice(WORDS)))
        if rng.random() < 0.15:
            block.insert(rng.randint(0, len(block)), ("x-kept", rng.choice(WORDS)))
        damaged = None
        roll = rng.random()
        if roll < 0.03:
            block = [(k, v) for k, v in block if k != "source"] + [("note", "lost its source")]
            damaged = "no source"
        elif roll < 0.06:
            block.append(("note", "twice"))
            block.append(("note", "twice"))
            damaged = "key twice"
        elif roll < 0.08:
            block.append((None, "not a key line"))
            damaged = "not key: value"
        elif roll < 0.11:
            i = rng.randrange(len(block))
            block[i] = (block[i][0], block[i][1] + BAD)
            damaged = "not valid in the encoding"
        for key, value in block:
            lines.append(value if key is None else key + ":" + rng.choice([" ", " ", ""]) + value)
        segments.append({"damaged": damaged, "target_language": target_language})
    text = end.join(lines) + (end if rng.random() < 0.8 else "")
    bom, codec = ENCODINGS[encoding]
    data = bom + text.encode(codec, "surrogatepass")
    return data, {"encoding": encoding, "segments": segments, "target_language": target_language}


def decode(data, encoding):
    """The document's text after its byte order mark, every byte kept (bytes
    not valid in the encoding as surrogates, so that encode() gives them
    back)."""
    bom, codec = ENCODINGS[encoding]
    if not data.startswith(bom):
        raise ValueError("the byte order mark changed")
    body = data[len(bom):]
    return body.decode(codec, "surrogatepass" if codec != "utf-8" else "surrogateescape")


def encode(text, encoding):
    bom, codec = ENCODINGS[encoding]
    return bom + text.encode(codec, "surrogatepass" if codec != "utf-8" else "surrogateescape")


class Lines:
    """A document's lines, each (text, ending), with the header's and each
    block's line numbers, read by the format's rules."""

    def __init__(self, text):
        self.lines = []
        at = 0
        while at < len(text):
            lf = text.find("\n", at)
            raw = text[at:] if lf < 0 else text[at:lf + 1]
            at = len(text) if lf < 0 else lf + 1
            ending = "\r\n" if raw.endswith("\r\n") else "\n" if raw.endswith("\n") else ""
            self.lines.append([raw[:len(raw) - len(ending)], ending])
        self.header, self.blocks, current = [], [], None
        in_header = True
        for i, (line, _) in enumerate(self.lines):
            blank = line.strip(" \t") == ""
            if in_header:
                if blank and i > 0:
                    in_header = False
                else:
                    self.header.append(i)
                continue
            if blank:
                current = None
            else:
                if current is None:
                    current = []
                    self.blocks.append(current)
                current.append(i)

    @staticmethod
    def key_value(line):
        key, colon, value = line.partition(":")
        if not colon:
            return None, None
        return key, value[1:] if value.startswith(" ") else value

    def find(self, lines, key):
        for i in lines:
            if self.key_value(self.lines[i][0])[0] == key:
                return i
        return None

    def value(self, block, key):
        i = self.find(self.blocks[block], key)
        return None if i is None else self.key_value(self.lines[i][0])[1]

    def text(self):
        return "".join(line + ending for line, ending in self.lines)

    def edited(self, blocks, target_language=None):
        """The text with the edits a merge makes: blocks[b] = (target, status),
        each a new value or None, for the b-th block; a value replaces its
        line's text, keeping the line's end, or comes as a new line: a target
        after the source line, a status after the target line (else the
        source line), the target language after the header's last line. A
        new line takes the line end of the line it follows; after a last line
        without one, that line gets the document's own (its first line's, or
        LF) and the new line goes without."""
        lines = [list(line) for line in self.lines]
        after = {}
        own = self.lines[0][1] or "\n"

        def put(indices, key, value, anchors):
            i = self.find(indices, key)
            if i is not None:
                lines[i][0] = key + ": " + value
                return
            anchor = next((a for a in (self.find(indices, k) for k in anchors) if a is not None), indices[-1])
            after.setdefault(anchor, []).append(key + ": " + value)

        if target_language is not None:
            put(self.header, "target-language", target_language, [])
        for b, (target, status) in blocks.items():
            if target is not None:
                put(self.blocks[b], "target", target, ["source"])
            if status is not None:
                put(self.blocks[b], "status", status, ["target", "source"])
        out = []
        for i, (line, ending) in enumerate(lines):
            added = after.get(i, [])
            if not added:
                out.append(line + ending)
                continue
            chain = [line] + added
            for k, text in enumerate(chain):
                last = k + 1 == len(chain)
                out.append(text + (ending or ("" if last else own)))
        return "".join(out)
