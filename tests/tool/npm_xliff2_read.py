"""Our XLIFF 2.0 output as the npm package xliff reads it (xliff2js), on
random documents: for every readable segment, the package must get its
unit with every text and every code right: the source and the target
(present exactly when the document has a target), each pc, ph, sc and ec
with the id, type, subType and data reference the numbering gives (the
promise of xliff2/Xliff2Codes.h, worked out here apart from the writer),
the text of each data the tag's text exactly, and the note.

The package reads XML with two habits of its own, applied to what we
expect: it drops every text of white space alone (JavaScript's trim()),
and it cuts a text after its last line break when only white space
follows.

usage: npm_xliff2_read.py QVR2XLIFF NPM_FOLDER INSTALL_SCRIPT
MORBANEK_DIFF_SEED sets the seed (printed), MORBANEK_DIFF_DOCUMENTS the
number of documents. Exits 77 (skipped) when node or the package is
missing, except under CI=true, where that fails."""

import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qvr_documents import Lines, decode, document  # noqa: E402
from qvr_markup import _text_value, find_tags  # noqa: E402

TYPES = {"b": ("fmt", "xlf:b"), "i": ("fmt", "xlf:i"), "u": ("fmt", "xlf:u"), "br": ("fmt", "xlf:lb"),
         "a": ("link", ""), "img": ("image", "")}
KINDS = {"start": "pc", "empty": "ph", "ustart": "sc", "uend": "ec"}


def missing(what):
    print(what)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def type_of(tag):
    """type and subType by the tag's name, in any ASCII case."""
    name = re.match(r"</?([^ \t/>]*)", tag).group(1)
    return TYPES.get(name.lower() if name.isascii() else name, ("", ""))


def expected_unit(source, target):
    """(source content, target content, data) the numbering promises."""
    data, texts = {}, [source, target]
    tags = [find_tags(t) for t in texts]
    refs = [[], []]
    for which in (0, 1):
        for p, q, _, _ in tags[which]:
            text = texts[which][p:q + 1]
            if text not in data:
                data[text] = "d%d" % (len(data) + 1)
            refs[which].append(data[text])
    ids, source_keys, taken = [[None] * len(tags[0]), [None] * len(tags[1])], [], {}
    next_id = 1
    for which in (0, 1):
        for k, (_, _, kind, partner) in enumerate(tags[which]):
            if kind == "end":
                continue
            key = (kind, refs[which][k], refs[which][partner] if kind == "start" else "")
            if which == 0:
                source_keys.append(key)
                ids[0][k] = next_id
                next_id += 1
                continue
            n = taken.get(key, 0)
            taken[key] = n + 1
            matches = [i + 1 for i, other in enumerate(source_keys) if other == key]
            if n < len(matches):
                ids[1][k] = matches[n]
            else:
                ids[1][k] = next_id
                next_id += 1
    contents = []
    for which in (0, 1):
        text = texts[which]
        top, stack, at = [], [], 0
        stack.append(top)
        for k, (p, q, kind, partner) in enumerate(tags[which]):
            stack[-1].append(_text_value(text[at:p]))
            at = q + 1
            if kind == "end":
                stack.pop()
                continue
            node_type, sub_type = type_of(text[p:q + 1])
            node = {"k": KINDS[kind], "id": str(ids[which][k]), "type": node_type, "subType": sub_type,
                    "dataRef": refs[which][k], "dataRefEnd": refs[which][partner] if kind == "start" else "",
                    "isolated": "yes" if kind in ("ustart", "uend") else "", "c": []}
            stack[-1].append(node)
            if kind == "start":
                stack.append(node["c"])
        stack[-1].append(_text_value(text[at:]))
        contents.append(top)
    return contents[0], contents[1], {ref: text for text, ref in data.items()}


# What JavaScript's trim() takes away.
JS_SPACE = set("\t\n\v\f\r \u00a0\u1680\u2028\u2029\u202f\u205f\u3000\ufeff") | {chr(c) for c in range(0x2000, 0x200b)}


def as_the_package_reads(content):
    """The package's habits: texts joined, empty ones and those of white
    space alone dropped, a text cut at its last line break when only white
    space follows."""
    out = []
    for node in content:
        if isinstance(node, str):
            if out and isinstance(out[-1], str):
                out[-1] += node
            else:
                out.append(node)
        else:
            out.append(dict(node, c=as_the_package_reads(node["c"])))
    tidy = []
    for node in out:
        if isinstance(node, str):
            if all(c in JS_SPACE for c in node):
                continue
            if re.search(r"\n\s*$", node):
                node = node[:node.rindex("\n")]
        tidy.append(node)
    return tidy


def data_text(pieces):
    return "".join(p if isinstance(p, str) else chr(int(p["cp"], 16)) for p in pieces)


def main():
    qvr2xliff, modules, install = sys.argv[1:4]
    if shutil.which("node") is None or shutil.which("npm") is None:
        missing("node and npm are not installed (Debian packages nodejs and npm)")
    if subprocess.run(["bash", install, modules]).returncode != 0:
        missing("the npm package xliff could not be installed into " + modules)
    seed = os.environ.get("MORBANEK_DIFF_SEED", "1")
    count = int(os.environ.get("MORBANEK_DIFF_DOCUMENTS", "100"))
    print("seed %s, %d documents" % (seed, count))
    rng = random.Random(seed)
    folder = tempfile.mkdtemp(prefix="npm-xliff2.")
    failures, checked = [], 0
    try:
        documents = []
        for d in range(count):
            data, facts = document(rng)
            path = os.path.join(folder, "d%02d.qvr" % d)
            with open(path, "wb") as f:
                f.write(data)
            documents.append((path, data, facts))
        subprocess.run([qvr2xliff, "--xliff", "2.0", "-j4"] + [p for p, _, _ in documents], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        files = os.path.join(folder, "files.json")
        with open(files, "w") as f:
            json.dump([p[:-3] + "xlf" for p, _, _ in documents], f)
        read_path = os.path.join(folder, "read.json")
        subprocess.run(["node", os.path.join(os.path.dirname(os.path.abspath(__file__)), "npm_xliff2.js"),
                        os.path.join(os.path.abspath(modules), "node_modules"), files, read_path], check=True)
        with open(read_path) as f:
            read = json.load(f)
        for path, data, facts in documents:
            units = read[path[:-3] + "xlf"]["units"]
            lines = Lines(decode(data, facts["encoding"]))
            for b, segment in enumerate(facts["segments"]):
                uid = str(b + 1)
                if segment["damaged"]:
                    if uid in units:
                        failures.append("%s: unit %s for a damaged segment" % (path, uid))
                    continue
                checked += 1
                source, target = lines.value(b, "source"), lines.value(b, "target") or ""
                note = lines.value(b, "note")
                unit = units.get(uid)
                if unit is None:
                    failures.append("%s: no unit %s" % (path, uid))
                    continue
                want_source, want_target, want_data = expected_unit(source, target)
                problems = []
                if unit["source"] != as_the_package_reads(want_source):
                    problems.append("source %r, expected %r" % (unit["source"], as_the_package_reads(want_source)))
                if (unit["target"] is not None) != (target != ""):
                    problems.append("a target there or not")
                elif target and unit["target"] != as_the_package_reads(want_target):
                    problems.append("target %r, expected %r" % (unit["target"], as_the_package_reads(want_target)))
                got_data = {ref: data_text(pieces) for ref, pieces in unit["data"].items()}
                if got_data != want_data:
                    problems.append("data %r, expected %r" % (got_data, want_data))
                if (note or None) != (unit["note"] or None) and not (note and note.strip() == "" and not unit["note"]):
                    problems.append("note %r, expected %r" % (unit["note"], note))
                if problems:
                    failures.append("%s: unit %s (source %r, target %r): %s" % (
                        path, uid, source, target, "; ".join(problems)))
    finally:
        shutil.rmtree(folder)
    for failure in failures[:10]:
        print(failure)
    print("%d segments checked, %d failures (seed %s)" % (checked, len(failures), seed))
    sys.exit(1 if failures else 0)


main()
