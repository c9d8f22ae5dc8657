"""The merge against two XLIFF tools, on random documents: each document is
converted with qvr2xliff, its targets are edited by Translate Toolkit
(translate.storage.xliff) and by the npm package xliff (xliff12ToJs and
jsToXliff12), its XLIFF 1.2 file (--xliff 1.2) by both too (the npm
package keeps its numbered ids and drops its states), and its XLIFF 2.0
file by the npm package's xliff2js and js2xliff (which drop the states,
so every status line stays, and <originalData>); each file is merged back
with xliff2qvr, and the merged document is converted again. The numbered
inline ids of the 1.2 and 2.0 files (pc, ph, sc and ec read as g, x, bx
and ex) are read back as the tags they number (what the 1.1 file calls
them), so that each check below is the 1.1 file's; the 1.2 file's states
and approved say the status line by the table of
xliff/Xliff12States.h. Only the 1.1 files get elements QVR cannot hold.
For every segment:

- a merged target is what the tool's own API reads from the edited file
  (white space by XML's rule where the unit has no xml:space="preserve"),
  written as README says a target becomes QVR markup, and converting the
  merged document gives it back element for element;
- a segment left out has a reason that is true for its unit;
- every byte of the merged document is the document's own but the target
  and status lines of merged segments (and a target language it lacked).

usage: merge_differential.py QVR2XLIFF XLIFF2QVR NPM_FOLDER INSTALL_SCRIPT
The npm package is installed into NPM_FOLDER by INSTALL_SCRIPT when it is
not there. MORBANEK_DIFF_SEED sets the seed (printed), MORBANEK_DIFF_DOCUMENTS
the number of documents, MORBANEK_DIFF_KEEP=1 keeps the files. Exits 77
(skipped) when a tool is missing, except under CI=true, where that fails."""

import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qvr_documents import WORDS, Lines, decode, document  # noqa: E402
from qvr_markup import (NATIVE, Unwritable, convert, expanded, holds, markup_for, paired, same_content,  # noqa: E402
                        show, taken_as, tidy, without_reindentation)


def missing(what):
    print(what)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


try:
    from translate.storage import xliff
    from translate.storage.placeables import StringElem
    from translate.storage.placeables import xliff as placeables
    from translate.storage.placeables.lisa import xml_to_strelem
except ImportError:
    missing("Translate Toolkit is not installed (Debian package translate-toolkit)")

XML_SPACE = "{http://www.w3.org/XML/1998/namespace}space"
TARGET_WORDS = WORDS[:-1] + ["&", "<", ">", "]]>", "&amp;", "'", '"', "\n", "\t", "a  b", "<b>", "</i>"]
SPACES = [" ", "  ", "\t", "\n", "\n  ", " \n\t", "\n\n"]
NATIVE_CODES = ["<b>", "</b>", "<br/>", "{1}", "&amp;", "a < b", "</i>", "%s"]


# ---- the XLIFF files: ours read as XML, the tools' read by the tools ----

def local(tag):
    return tag.rsplit("}", 1)[-1]


def xml_content(element):
    """An element's inline content exactly as XML has it."""
    out = [element.text or ""]
    for child in element:
        kind = local(child.tag)
        if kind == "g":
            out.append(("g", child.get("id", ""), xml_content(child)))
        elif kind in ("x", "bx", "ex"):
            out.append((kind, child.get("id", "")))
        elif kind in NATIVE:
            out.append((kind, child.get("id", ""), "".join(child.itertext())))
        else:
            out.extend(xml_content(child))
        out.append(child.tail or "")
    return tidy(out)


def our_units(path):
    """id -> (source, target, preserve) of a file qvr2xliff wrote."""
    units = {}
    for unit in ElementTree.parse(path).getroot().iter():
        if local(unit.tag) == "trans-unit":
            parts = {local(c.tag): xml_content(c) for c in unit if local(c.tag) in ("source", "target")}
            units[unit.get("id")] = (parts["source"], parts.get("target"), unit.get(XML_SPACE) == "preserve")
    return units


XLIFF2_KINDS = {"pc": "g", "ph": "x", "sc": "bx", "ec": "ex"}


def xml_content2(element):
    """An XLIFF 2 element's inline content as XML has it, its pc, ph, sc and
    ec as g, x, bx and ex with their own ids."""
    out = [element.text or ""]
    for child in element:
        kind = XLIFF2_KINDS.get(local(child.tag))
        if kind == "g":
            out.append(("g", child.get("id", ""), xml_content2(child)))
        elif kind:
            out.append((kind, child.get("id", "")))
        else:
            out.extend(xml_content2(child))
        out.append(child.tail or "")
    return tidy(out)


def our_units2(path):
    """id -> (source, target, preserve) of an XLIFF 2 file, as our_units."""
    units = {}
    for unit in ElementTree.parse(path).getroot().iter():
        if local(unit.tag) == "unit":
            parts = {local(c.tag): xml_content2(c) for s in unit if local(s.tag) == "segment"
                     for c in s if local(c.tag) in ("source", "target")}
            units[unit.get("id")] = (parts.get("source", []), parts.get("target"), unit.get(XML_SPACE) == "preserve")
    return units


def code_of(elem):
    """The characters of a native code element, at any depth."""
    return "".join(s if isinstance(s, str) else code_of(s) for s in elem.sub)


def from_strelem(elem):
    out = []
    for sub in elem.sub:
        if isinstance(sub, str):
            out.append(sub)
            continue
        name = type(sub).__name__
        tag = local(sub.xml_node.tag) if name == "UnknownXML" and sub.xml_node is not None else name.lower()
        if tag == "g":
            out.append(("g", sub.id or "", from_strelem(sub)))
        elif tag in ("x", "bx", "ex"):
            out.append((tag, sub.id or ""))
        elif tag in NATIVE:
            out.append((tag, sub.id or "", code_of(sub)))
        else:
            out.extend(from_strelem(sub))
    return tidy(out)


def to_strelem(content):
    classes = {"x": placeables.X, "bx": placeables.Bx, "ex": placeables.Ex, "ph": placeables.Ph,
               "bpt": placeables.Bpt, "ept": placeables.Ept, "it": placeables.It}
    sub = []
    for n in content:
        if isinstance(n, str):
            sub.append(n)
        elif n[0] == "g":
            sub.append(placeables.G(id=n[1], sub=to_strelem(n[2]).sub))
        elif n[0] in NATIVE:
            sub.append(classes[n[0]](id=n[1], sub=[n[2]]))
        else:
            sub.append(classes[n[0]](id=n[1]))
    return StringElem(sub)


def toolkit_units(path, xliff12=False):
    """What Translate Toolkit reads: id -> list of (source, target or None,
    preserve, state), its rich texts read with the white space XML has; in
    a 1.2 file the state is (state or "", whether the unit is approved)."""
    store = xliff.xlifffile.parsefile(path)
    units = {}
    for unit in store.units:
        target_dom = unit.get_target_dom()
        target = None if target_dom is None else from_strelem(xml_to_strelem(target_dom, "preserve"))
        units.setdefault(unit.getid().split("\x04")[-1], []).append((
            from_strelem(xml_to_strelem(unit.source_dom, "preserve")), target,
            unit.xmlelement.get(XML_SPACE) == "preserve",
            (target_dom.get("state", "") if target_dom is not None else "", unit.isapproved()) if xliff12 else
            None if target_dom is None else target_dom.get("state")))
    return units, store.gettargetlanguage()


# ---- the 1.2 file: its numbered ids read back as the 1.1 file's tags ----

def numbering(numbered, named, ids):
    """Adds to `ids` what each (kind, number) of `numbered` (a content of
    the 1.2 file) is in `named` (the same content of the 1.1 file)."""
    elements = [(n, m) for n, m in zip([n for n in numbered if not isinstance(n, str)],
                                         [m for m in named if not isinstance(m, str)])]
    for n, m in elements:
        ids.setdefault((n[0], n[1]), m[1])
        if n[0] == "g":
            numbering(n[2], m[2], ids)
    return ids


def named(content, ids):
    """`content` of the 1.2 file with the 1.1 file's ids; an id the unit does
    not number keeps its number behind a "#", which no tag is."""
    return tidy([n if isinstance(n, str) else
                 (n[0], ids.get((n[0], n[1]), "#" + n[1]), named(n[2], ids)) if n[0] == "g" else
                 (n[0], ids.get((n[0], n[1]), "#" + n[1])) + tuple(n[2:]) for n in content])


def unit_numbering(ours12, ours):
    """id -> the numbering of that unit, from our 1.2 and 1.1 files."""
    out = {}
    for uid, (source, target, _) in ours12.items():
        ids = numbering(source, ours[uid][0], {})
        out[uid] = numbering(target or [], ours[uid][1] or [], ids)
    return out


def named_units(units, numberings):
    """units (id -> list of (source, target, ...)) with the 1.1 file's ids."""
    return {uid: [(named(u[0], numberings.get(uid, {})), None if u[1] is None else named(u[1], numberings.get(uid, {})))
                  + tuple(u[2:]) for u in found] for uid, found in units.items()}


def xliff12_state(status, target_empty):
    """(state, approved) the 1.2 output writes for `status`
    (xliff/Xliff12States.h)."""
    if target_empty:
        return ("new", False)
    lower = (status or "").lower()
    if not status:
        return ("", False)
    if lower in ("approved", "final"):
        return ("signed-off", True)
    if lower == "translated":
        return ("", True)
    if lower == "draft":
        return ("needs-l10n", False)
    return ("x-" + "".join(c if re.match(r"[A-Za-z0-9._-]", c) else
                           "".join("%%%02X" % b for b in c.encode("utf-8", "surrogatepass")) for c in status), False)


XLIFF12_STATES = ["final", "needs-adaptation", "needs-l10n", "needs-review-adaptation", "needs-review-l10n",
                  "needs-review-translation", "needs-translation", "new", "signed-off", "translated"]


def xliff12_status(state, approved, status):
    """The status line a merged unit of a 1.2 file must leave: the
    document's where the state says what it says, else the table's."""
    if xliff12_state(status, False) == (state, approved):
        return status
    if not state:
        return "translated" if approved else status
    if state.startswith("x-") and len(state) > 2:
        try:
            return urllib.parse.unquote_to_bytes(state[2:]).decode("utf-8")
        except UnicodeDecodeError:
            return status
    table = {"signed-off": "approved", "final": "final", "translated": "translated", "new": ""}
    if state in table:
        new = table[state]
    elif state in XLIFF12_STATES:
        new = "draft"
    else:
        return status
    return status if new == status else new


def from_neutral(value):
    return tidy([n if isinstance(n, str) else
                 ("g", n["id"], from_neutral(n["c"])) if n["k"] == "g" else
                 (n["k"], n["id"], n["c"]) if n["k"] in NATIVE else (n["k"], n["id"]) for n in value])


def to_neutral(content):
    return [n if isinstance(n, str) else
            {"k": "g", "id": n[1], "c": to_neutral(n[2])} if n[0] == "g" else
            {"k": n[0], "id": n[1], "c": n[2]} if n[0] in NATIVE else {"k": n[0], "id": n[1]} for n in content]


# ---- the edits: rich targets made of the source's elements ----

def words(rng):
    return " ".join(rng.choice(TARGET_WORDS) for _ in range(rng.randint(1, 3)))


def rich(rng, content, depth=0):
    """New text, the elements of `content` kept, removed, unwrapped and
    reordered, white space at the ends and next to elements."""
    items = []
    for n in content:
        if isinstance(n, str):
            if rng.random() < 0.8:
                items.append(words(rng))
        elif rng.random() < 0.15:
            continue
        elif n[0] == "g":
            children = rich(rng, n[2], depth + 1)
            if rng.random() < 0.15:
                items.extend(children)
            else:
                items.append(("g", n[1], children))
        else:
            items.append(n)
    if rng.random() < 0.3:
        rng.shuffle(items)
    out = []
    for item in items:
        element = not isinstance(item, str)
        if element and rng.random() < 0.4:
            out.append(rng.choice(SPACES))
        out.append(item)
        if element and rng.random() < 0.4:
            out.append(rng.choice(SPACES))
    if rng.random() < 0.3:
        out.insert(0, rng.choice(SPACES))
    if rng.random() < 0.3:
        out.append(rng.choice(SPACES) + words(rng))
    if depth == 0 and rng.random() < 0.3:
        out.append(rng.choice(SPACES))
    return tidy(out)


def hostile(rng, npm):
    """An element QVR may not hold, or native code."""
    choices = [("x", "a>b"), ("g", "/b", ["x"]), ("bx", "b/"), ("ex", "b"), ("ex", "/"), ("ex", "/b/"),
               ("ph", "1", rng.choice(NATIVE_CODES)), ("bpt", "2", "<b>"), ("ept", "2", "</b>"),
               ("ph", "3", rng.choice(NATIVE_CODES))]
    if not npm:
        choices += [("x", "line\nbreak"), ("it", "4", rng.choice(NATIVE_CODES))]
    return rng.choice(choices)


def npm_readable(content):
    """`content` as the npm package reads back what it writes: it takes its
    own indentation away by dropping every text of white space alone and a
    line break and blanks ending a text, and it writes "&amp;" in a text as
    it stands. Such texts get a character more, so that the package's
    reading is the target."""
    out = []
    for n in content:
        if isinstance(n, str):
            n = n.replace("&", "&x")
            if not n.strip(" \t\n\r") or re.search("\n[ \t]*$", n):
                n += "."
        elif n[0] == "g":
            n = ("g", n[1], npm_readable(n[2]))
        elif n[0] in NATIVE:
            n = (n[0], n[1], n[2].replace("&", "&x"))
        out.append(n)
    return tidy(out)


def edits_for(rng, units, npm, hostile_ids=True):
    """id -> the change to make: {"target": content or None}, {"source":
    content}, {"remove": True}, with "state" for the toolkit. Without
    hostile_ids (a 1.2 file, whose ids are numbers), no element is added."""
    edits = {}
    for uid, (source, _, _) in units.items():
        roll = rng.random()
        has_elements = any(not isinstance(n, str) for n in source)
        if roll < 0.12:
            continue
        if roll < 0.25:
            change = {"plain": words(rng)}
        elif roll < 0.8:
            change = {"target": rich(rng, source)}
        elif roll < 0.84:
            change = {"target": None}
        elif roll < 0.87:
            change = {"remove": True}
        elif roll < 0.9:
            change = {"source": tidy(source + [" changed"])}
        else:
            target = rich(rng, source)
            # Only where the source has elements: there the npm package's
            # indentation shows in the source, so the merge can tell it.
            if hostile_ids and (has_elements or not npm):
                target.insert(rng.randint(0, len(target)), hostile(rng, npm))
            change = {"target": tidy(target)}
        if npm and change.get("target"):
            change["target"] = npm_readable(change["target"])
        if npm and "plain" in change:
            change["plain"] = npm_readable([change["plain"]])[0]
        if not npm and rng.random() < 0.3:
            change["state"] = rng.choice(["fuzzy", "approved", "signed-off", "review"])
        edits[uid] = change
    return edits


def edit_with_toolkit(path, out, edits, target_language):
    store = xliff.xlifffile.parsefile(path)
    for unit in list(store.units):
        change = edits.get(unit.getid().split("\x04")[-1])
        if change is None:
            continue
        if change.get("remove"):
            store.removeunit(unit)
            continue
        if "plain" in change:
            unit.target = change["plain"]
        if "source" in change:
            unit.rich_source = [to_strelem(change["source"])]
        if "target" in change:
            unit.rich_target = None if change["target"] is None else [to_strelem(change["target"])]
        state = change.get("state")
        if state == "fuzzy":
            unit.markfuzzy(True)
        elif state == "approved":
            unit.markapproved(True)
        elif state == "signed-off":
            unit.set_state_n(unit.S_SIGNED_OFF)
        elif state == "review":
            unit.markreviewneeded(True, "Check it")
    if target_language:
        store.settargetlanguage(target_language)
    with open(out, "wb") as f:
        f.write(bytes(store))


def npm_jobs(jobs, folder, modules):
    """Edits each job's file with the npm package (its 1.2 or its 2.0
    functions, by the job's version) and reads what it wrote with them."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "npm_xliff.js")
    neutral = [{"in": j["in"], "out": j["out"], "targetLanguage": j["target_language"], "version": j["version"],
                "units": {uid: ({"remove": True} if c.get("remove") else
                                {"target": c["plain"]} if "plain" in c else
                                {"source": to_neutral(c["source"])} if "source" in c else
                                {"target": None if c["target"] is None else to_neutral(c["target"])})
                          for uid, c in j["edits"].items()}} for j in jobs]
    with open(os.path.join(folder, "npm-jobs.json"), "w") as f:
        json.dump(neutral, f)
    subprocess.run(["node", script, modules, "edit", f.name], check=True)
    with open(os.path.join(folder, "npm-files.json"), "w") as f:
        json.dump([{"file": j["out"], "version": j["version"]} for j in jobs], f)
    result = os.path.join(folder, "npm-read.json")
    subprocess.run(["node", script, modules, "read", f.name, result], check=True)
    with open(result) as f:
        read = json.load(f)
    return {path: None if "error" in r else
            ({uid: [(from_neutral(u["source"]), None if u["target"] is None else from_neutral(u["target"]),
                     u["space"] == "preserve", None)] for uid, u in r["units"].items()}, r["targetLanguage"])
            for path, r in read.items()}


# ---- the checks ----

REPORT = re.compile(r"^.* -> .*: \d+ of \d+ segments? translated(?: \((\d+) left out: (.*)\))?(?:; the document it names, .*, was read)?$")


def left_out(line):
    """segment or 'unit "id"' -> reason, from xliff2qvr's report line, whose
    entries read `segment 3: reason` and `unit "x": reason`."""
    m = REPORT.match(line)
    if not m:
        raise ValueError("not a report line: %r" % line)
    entries = {}
    if m.group(1):
        for entry in re.split(r", (?=segment \d+: |unit \")", m.group(2)):
            if entry.startswith("segment "):
                key, _, reason = entry[len("segment "):].partition(": ")
            else:
                close = entry.index('": ', 6)
                key, reason = entry[:close + 1], entry[close + 3:]
            entries[key] = reason
        if len(entries) != int(m.group(1)):
            raise ValueError("%s left out, %d listed: %r" % (m.group(1), len(entries), line))
    return entries


CLAIMS = {
    "the id of an inline element holds '>' or a line break, which QVR tags cannot hold":
        lambda t: holds(t, lambda n: n[0] in ("g", "x", "bx", "ex") and re.search("[>\n\r]", n[1])),
    "a start tag's id begins or ends with '/', which QVR would read as another kind of tag":
        lambda t: holds(t, lambda n: n[0] in ("g", "bx") and (n[1].startswith("/") or n[1].endswith("/"))),
    "an end tag's id does not begin with '/', so QVR cannot write it as an end tag":
        lambda t: holds(t, lambda n: n[0] == "ex" and not n[1].startswith("/")),
}


def writable(reference, source_markup, current_markup):
    """(markup, None) for a target QVR holds, else (None, why)."""
    try:
        markup = markup_for(reference, source_markup, current_markup)
    except Unwritable as e:
        return None, e.claim
    if convert(markup) != paired(expanded(reference)):
        return None, "pairs"
    return markup, None


class Check:
    def __init__(self):
        self.failures = []
        self.checked = 0
        self.skipped = []
        self.malformed = 0

    def fail(self, kind, case, segment, **details):
        self.failures.append({"kind": kind, "case": case, "segment": segment, **details})

    def document(self, case):
        original = Lines(decode(case["data"], case["encoding"]))
        with open(case["merged"], "rb") as f:
            merged_bytes = f.read()
        try:
            merged = Lines(decode(merged_bytes, case["encoding"]))
        except (ValueError, UnicodeDecodeError) as e:
            self.fail("merged document not in the document's encoding", case, 0, merge=str(e))
            return
        reasons = left_out(case["report"])
        units, tool_language = case["tool_units"]
        again = our_units(case["again"]) if os.path.exists(case["again"]) else {}
        edits = {}
        for b, facts in enumerate(case["segments"]):
            segment = str(b + 1)
            reason = reasons.pop(segment, None)
            self.checked += 1
            found = units.get(segment, [])
            if facts["damaged"]:
                # qvr2xliff leaves such a segment out, so its unit is missing
                # unless a tool made one.
                true = reason == "not in the XLIFF" if not found else \
                    reason is not None and reason.startswith("cannot be read in the document (")
                if not true:
                    self.fail("damaged segment not reported as such", case, b + 1, merge=reason)
                continue
            if len(found) != 1:
                wanted = "not in the XLIFF" if not found else "in the XLIFF more than once"
                if reason != wanted:
                    self.fail("unit missing or repeated, reason untrue", case, b + 1, merge=reason, expected=wanted)
                continue
            if segment in case.get("unfaithful", ()):
                self.skipped.append((case, b + 1))
                # The merge may take it or leave it out; either way its
                # lines are what the merged document says.
                if reason is None:
                    target, status = merged.value(b, "target"), merged.value(b, "status")
                    edits[b] = (target if target != original.value(b, "target") else None,
                                status if status != original.value(b, "status") else None)
                continue
            self.segment(case, b, found[0], reason, original, merged, again, edits)
        for key, reason in reasons.items():
            self.fail("left-out entry for no segment of the document", case, 0, merge=key + " " + reason)
        language = None
        if not case["target_language"] and tool_language:
            language = tool_language
        expected = original.edited(edits, language)
        if expected != merged.text():
            at = next((i for i, (a, b) in enumerate(zip(expected.splitlines(True), merged.text().splitlines(True)))
                       if a != b), min(len(expected.splitlines()), len(merged.text().splitlines())))
            self.fail("bytes other than merged target and status lines changed", case, 0,
                      expected=expected.splitlines(True)[at:at + 2], merge=merged.text().splitlines(True)[at:at + 2])

    def segment(self, case, b, unit, reason, original, merged, again, edits):
        tool_source, tool_target, preserve, state = unit
        xliff12 = "numberings" in case and case.get("version") != "2.0"
        doc_source = case["ours"][str(b + 1)][0]
        source_markup = original.value(b, "source")
        current_markup = original.value(b, "target") or ""
        reference = taken_as(tool_target or [], preserve)
        # The npm package's reading of a source drops white space (see
        # npm_readable): the source is the same when the tool's reading or
        # XML's says so, and differs when either says it does.
        xml_source, _, xml_preserve = case["xml_units"].get(str(b + 1), ([], None, False))
        same_xml = same_content(xml_source, doc_source, xml_preserve) or (
            xml_preserve and same_content(without_reindentation(xml_source), doc_source, True))
        same_tool = same_content(tool_source, doc_source, preserve)
        info = {"source": source_markup, "tool": show(reference)}
        if reason is not None:
            if reason == "source text differs":
                # The npm package also writes a CR as it stands, which XML
                # reads as a line break.
                true = not same_tool or not same_xml
            elif reason == "no translation":
                # In a 1.2 file, a copy of the source marked as needing
                # translation is none (README, the round trip).
                true = not reference or (xliff12 and state[0] == "needs-translation" and tool_target == tool_source)
            elif reason.startswith("cannot be written in QVR: "):
                problem = reason[len("cannot be written in QVR: "):]
                _, why = writable(reference, source_markup, current_markup)
                if problem == "its inline elements would pair differently in QVR":
                    true = why == "pairs"
                elif problem in CLAIMS:
                    true = bool(CLAIMS[problem](reference))
                else:
                    true = why is not None
            else:
                true = False
            if not true:
                self.fail("reason untrue: " + re.sub(r" \(.*", "", reason), case, b + 1, merge=reason, **info)
            return
        if not same_tool and not same_xml:
            self.fail("merged although the source differs", case, b + 1, tool_source=show(tool_source), **info)
            return
        if not reference:
            self.fail("merged without a translation", case, b + 1, **info)
            return
        markup, why = writable(reference, source_markup, current_markup)
        new_target = merged.value(b, "target") if b < len(merged.blocks) else None
        new_status = merged.value(b, "status") if b < len(merged.blocks) else None
        status = original.value(b, "status")
        changed = new_target != original.value(b, "target")
        edits[b] = (new_target if changed else None, new_status if new_status != status else None)
        info["merge"] = new_target
        if why is not None:
            self.fail("merged a target QVR cannot hold (%s)" % why, case, b + 1, **info)
            return
        wanted = paired(expanded(reference))
        if changed and new_target != markup:
            self.fail("merged target is not the tool's target", case, b + 1, expected=markup, **info)
        elif not changed and convert(current_markup) != wanted:
            self.fail("kept target is not the tool's target", case, b + 1, expected=markup, **info)
        back = again.get(str(b + 1))
        if back is None or (back[1] or []) != wanted:
            self.fail("converting the merged document does not give the target back", case, b + 1,
                      expected=show(wanted), converted=show(back[1] or []) if back else None, **info)
        if case.get("version") == "2.0":
            # The package writes no state: every status line stays.
            wanted_status = status
            same = new_status == wanted_status
        elif xliff12:
            # A copy of the source that the merge takes (one not as it
            # stands in the file, its ctypes left out) is draft by its state.
            wanted_status = xliff12_status(state[0], state[1], status or "")
            same = (new_status or "") == wanted_status
        else:
            wanted_status = state if state is not None and state != status else status
            same = new_status == wanted_status
        if not same:
            self.fail("status line is not the unit's state", case, b + 1, expected=wanted_status,
                      merge=new_status, source=source_markup)


def holds_cr(content):
    """Whether a text of `content`, at any depth, holds a CR."""
    return any("\r" in n if isinstance(n, str) else n[0] == "g" and holds_cr(n[2]) for n in content)


def unfaithful(ours, edits, read):
    """The units whose target the npm package reads back other than it was
    told to write it (see npm_readable; the document's own targets are not
    made so), or than XML reads it (the package writes a CR as it stands,
    which XML reads as a line feed, and reads it back as a CR itself): no
    reference for them."""
    out = set()
    for uid, (source, target, _) in ours.items():
        change = edits.get(uid, {})
        if change.get("remove"):
            continue
        want_target = [change["plain"]] if "plain" in change else change["target"] if "target" in change else target
        got = read.get(uid, [None])[0]
        if got is None or (got[1] or []) != tidy(want_target or []) or holds_cr(got[1] or []):
            out.add(uid)
    return out


def run(folder, seed, count, tools, modules):
    rng = random.Random(seed)
    cases, documents = [], []
    for d in range(count):
        data, facts = document(rng)
        path = os.path.join(folder, "d%02d.qvr" % d)
        with open(path, "wb") as f:
            f.write(data)
        documents.append((path, data, facts))
        # The same document beside it, for the 1.2 and the 2.0 file.
        for version in ("12", "20"):
            with open("%s-%s.qvr" % (path[:-4], version), "wb") as f:
                f.write(data)
    subprocess.run([tools["qvr2xliff"], "-j4"] + [p for p, _, _ in documents], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for version in ("1.2", "2.0"):
        subprocess.run([tools["qvr2xliff"], "--xliff", version, "-j4"] +
                       [p[:-4] + "-%s.qvr" % version.replace(".", "") for p, _, _ in documents],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    npm = []
    for path, data, facts in documents:
        base = path[:-4]
        ours = our_units(base + ".xlf")
        language = None if facts["target_language"] else rng.choice([None, "fr-FR"])
        ours12 = our_units(base + "-12.xlf")
        numberings = unit_numbering(ours12, ours)
        ours20 = our_units2(base + "-20.xlf")
        numberings20 = unit_numbering(ours20, ours)
        for tool in ("toolkit", "npm", "toolkit-1.2", "npm-1.2", "npm-2.0"):
            version = tool.partition("-")[2] or "1.1"
            numbered = {"1.2": ours12, "2.0": ours20}.get(version)
            edits = edits_for(random.Random("%s-%s-%s" % (seed, os.path.basename(base), tool)), numbered or ours,
                              tool.startswith("npm"), not numbered)
            case = {"document": path, "data": data, "encoding": facts["encoding"], "segments": facts["segments"],
                    "target_language": facts["target_language"], "tool": tool, "ours": ours,
                    "edited": "%s.%s.xlf" % (base, tool), "merged": "%s.%s-merged.qvr" % (base, tool),
                    "again": "%s.%s-merged.xlf" % (base, tool)}
            case["edits"] = edits
            if tool == "toolkit":
                edit_with_toolkit(base + ".xlf", case["edited"], edits, language)
                case["tool_units"] = toolkit_units(case["edited"])
            elif tool == "toolkit-1.2":
                # Read back with the 1.1 file's ids, so that every check is
                # the 1.1 file's; the states by the 1.2 table.
                edit_with_toolkit(base + "-12.xlf", case["edited"], edits, language)
                units, tool_language = toolkit_units(case["edited"], xliff12=True)
                case["tool_units"] = named_units(units, numberings), tool_language
                case["numberings"] = numberings
            else:
                npm.append({"in": base + {"1.1": "", "1.2": "-12", "2.0": "-20"}[version] + ".xlf", "out": case["edited"],
                            "edits": edits, "target_language": language, "version": version})
                if numbered:
                    case["numberings"] = numberings if version == "1.2" else numberings20
                    case["numbered"], case["version"] = numbered, version
            cases.append(case)
    read = npm_jobs(npm, folder, modules)
    for case in cases:
        if case["tool"].startswith("npm"):
            # The package writes no state (nor approved) in a 1.2 file.
            case["tool_units"] = read[case["edited"]] or ({}, None)
            case["unfaithful"] = unfaithful(case.get("numbered", case["ours"]), case["edits"], case["tool_units"][0]) \
                if read[case["edited"]] else set(case["ours"])
            if "numberings" in case:
                units = {uid: [u[:3] + (("", False),) for u in found] for uid, found in case["tool_units"][0].items()}
                case["tool_units"] = named_units(units, case["numberings"]), case["tool_units"][1]
        try:
            case["xml_units"] = (our_units2 if case.get("version") == "2.0" else our_units)(case["edited"])
            if "numberings" in case:
                case["xml_units"] = {uid: found[0] for uid, found in named_units(
                    {uid: [u] for uid, u in case["xml_units"].items()}, case["numberings"]).items()}
        except ElementTree.ParseError as e:
            case["malformed"] = str(e)
        result = subprocess.run([tools["xliff2qvr"], "--document", case["document"], "-o", case["merged"],
                                 case["edited"]], capture_output=True, text=True)
        case["report"] = result.stdout.strip()
        case["stderr"] = result.stderr.strip()
        case["status"] = result.returncode
    subprocess.run([tools["qvr2xliff"], "-j4"] + [c["merged"] for c in cases if os.path.exists(c["merged"])],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check = Check()
    for case in cases:
        if "malformed" in case:
            # The tool wrote a file that is not XML (the npm package writes
            # "]]>" and "&" in ids as they stand): it must be refused.
            check.checked += 1
            # expat names an undefined entity ("&" as it stands) as such.
            if case["status"] == 0 or ("not well-formed" not in case["stderr"] and
                                       "undefined entity" not in case["stderr"]):
                check.fail("a file that is not well-formed XML was not refused", case, 0,
                           expected=case["malformed"], merge=case["stderr"] or case["report"])
            else:
                check.malformed += 1
            continue
        if case["status"] != 0 or not os.path.exists(case["merged"]):
            check.fail("merge refused the file", case, 0, merge=case["stderr"] or case["report"])
            continue
        check.document(case)
    return cases, check


def report(check, seed):
    kinds = {}
    for failure in check.failures:
        kinds.setdefault("%s, in files by %s" % (failure["kind"], failure["case"]["tool"]), []).append(failure)
    for kind, failures in sorted(kinds.items()):
        smallest = min(failures, key=lambda f: (len(f["case"]["data"]), f["segment"]))
        case = smallest["case"]
        print("FAIL %s: %d time(s); smallest: %s segment %d, edited by %s (%s)" % (
            kind, len(failures), os.path.basename(case["document"]), smallest["segment"], case["tool"],
            case["encoding"]))
        for key in ("source", "tool_source", "tool", "expected", "merge", "converted"):
            if key in smallest:
                print("    %-11s %r" % (key + ":", smallest[key]))
        if smallest["segment"] > 0:
            with open(case["edited"], encoding="utf-8-sig", errors="replace") as f:
                unit = re.search(r'<(trans-unit|unit) id="%d".*?</\1>' % smallest["segment"], f.read(), re.S)
            if unit:
                print("    as the tool wrote it: %r" % unit.group(0))
    if check.failures:
        smallest = min(check.failures, key=lambda f: len(f["case"]["data"]))
        case = smallest["case"]
        print("The smallest failing document, %s (%s), edited by %s:" % (
            os.path.basename(case["document"]), case["encoding"], case["tool"]))
        for line in decode(case["data"], case["encoding"]).splitlines(True):
            print("    " + repr(line))
        print("Run it again: MORBANEK_DIFF_SEED=%s MORBANEK_DIFF_KEEP=1 ctest -R tool.merge_differential -V" % seed)


def main():
    qvr2xliff, xliff2qvr, modules, install = sys.argv[1:5]
    if shutil.which("node") is None or shutil.which("npm") is None:
        missing("node and npm are not installed (Debian packages nodejs and npm)")
    # Does nothing when the pinned packages are there already.
    if subprocess.run(["bash", install, modules]).returncode != 0:
        missing("the npm package xliff could not be installed into " + modules)
    seed = os.environ.get("MORBANEK_DIFF_SEED", "1")
    count = int(os.environ.get("MORBANEK_DIFF_DOCUMENTS", "100"))
    print("seed %s, %d documents" % (seed, count))
    folder = tempfile.mkdtemp(prefix="merge-differential.")
    try:
        cases, check = run(folder, seed, count, {"qvr2xliff": qvr2xliff, "xliff2qvr": xliff2qvr},
                           os.path.join(os.path.abspath(modules), "node_modules"))
        report(check, seed)
    finally:
        if os.environ.get("MORBANEK_DIFF_KEEP") == "1":
            print("files kept in " + folder)
        else:
            shutil.rmtree(folder)
    print("%d merges (%d of files a tool wrote as not well-formed XML, refused as they must be), "
          "%d segments checked, %d of them without a reference (the tool does not read back what it wrote), "
          "%d failures (seed %s)" % (len(cases), check.malformed, check.checked, len(check.skipped),
                                     len(check.failures), seed))
    sys.exit(1 if check.failures else 0)


main()
