"""Our XLIFF 2.0 output edited by the npm package xliff and merged back, on
random documents: the package reads each file (xliff2js), appends " [npm]"
to every target (a segment without one gets its source so changed) and
writes it again (js2xliff), as it writes 2.0 files: laid out, without the
units' <originalData>, the segments' states or the file's original. Then
xliff2qvr merges each file into its document, which must take every
readable segment's target: the merged target holds the tags of the target
it came from (the source's, for a segment that had none) in the same
order, start and empty tags as the document writes them, and ends in
"[npm]". Segments whose
texts the package cannot carry (white space alone between tags, or after
a text's last line break, a CR) are passed over.

usage: npm_xliff2_merge.py QVR2XLIFF XLIFF2QVR NPM_FOLDER INSTALL_SCRIPT
MORBANEK_DIFF_SEED sets the seed (printed), MORBANEK_DIFF_DOCUMENTS the
number of documents. Exits 77 (skipped) when node or the package is
missing, except under CI=true, where that fails."""

import json
import re
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qvr_documents import Lines, decode, document  # noqa: E402
from qvr_markup import _text_value, find_tags  # noqa: E402

# What JavaScript's trim() takes away.
JS_SPACE = set("\t\n\v\f\r \u00a0\u1680\u2028\u2029\u202f\u205f\u3000\ufeff") | {chr(c) for c in range(0x2000, 0x200b)}


def missing(what):
    print(what)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def package_keeps(text):
    """False for a text the package cannot carry: it drops a text of white
    space alone and cuts one after its last line break when only white
    space follows (the habits npm_xliff2_read.py checks), and it writes a CR
    as itself, which XML reads as a line feed."""
    at = 0
    pieces = []
    for p, q, _, _ in find_tags(text):
        pieces.append(_text_value(text[at:p]))
        at = q + 1
    pieces.append(_text_value(text[at:]))
    for piece in pieces:
        if piece and all(c in JS_SPACE for c in piece):
            return False
        if re.search(r"\n\s*$", piece) or "\r" in piece:
            return False
    return True


def tags_of(text):
    """The tags in order, each end tag as "</": the merge writes an end tag
    as the segment's source writes the pair's (merge/TargetMarkup.h), which
    in markup that pairs by nesting alone may be another tag's name."""
    tags = [text[p:q + 1] for p, q, _, _ in find_tags(text)]
    return ["</" if t.startswith("</") else t for t in tags]


def main():
    qvr2xliff, xliff2qvr, modules, install = sys.argv[1:5]
    if shutil.which("node") is None or shutil.which("npm") is None:
        missing("node and npm are not installed (Debian packages nodejs and npm)")
    if subprocess.run(["bash", install, modules]).returncode != 0:
        missing("the npm package xliff could not be installed into " + modules)
    seed = os.environ.get("MORBANEK_DIFF_SEED", "1")
    count = int(os.environ.get("MORBANEK_DIFF_DOCUMENTS", "150"))
    print("seed %s, %d documents" % (seed, count))
    rng = random.Random(seed)
    folder = tempfile.mkdtemp(prefix="npm-xliff2-merge.")
    failures, checked, skipped = [], 0, 0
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
        jobs = os.path.join(folder, "jobs.json")
        with open(jobs, "w") as f:
            json.dump([{"in": p[:-3] + "xlf", "out": p[:-3] + "xlf"} for p, _, _ in documents], f)
        subprocess.run(["node", os.path.join(os.path.dirname(os.path.abspath(__file__)), "npm_xliff2_edit.js"),
                        os.path.join(os.path.abspath(modules), "node_modules"), jobs], check=True)
        for path, data, facts in documents:
            xlf = path[:-3] + "xlf"
            run = subprocess.run([xliff2qvr, xlf], capture_output=True)
            merged_path = path[:-4] + ".translated.qvr"
            if not os.path.exists(merged_path):
                failures.append("%s: not merged: %s" % (xlf, run.stderr.decode("utf-8", "replace").strip()))
                continue
            with open(merged_path, "rb") as f:
                merged = f.read()
            before = Lines(decode(data, facts["encoding"]))
            after = Lines(decode(merged, facts["encoding"]))
            for b, segment in enumerate(facts["segments"]):
                if segment["damaged"]:
                    continue
                source, target = before.value(b, "source"), before.value(b, "target") or ""
                if not package_keeps(source) or not package_keeps(target):
                    skipped += 1
                    continue
                checked += 1
                got = after.value(b, "target") or ""
                want_tags = tags_of(target if target else source)
                problems = []
                if not got.endswith("[npm]"):
                    problems.append("the target does not end in [npm]")
                if tags_of(got) != want_tags:
                    problems.append("tags %r, expected %r" % (tags_of(got), want_tags))
                if problems:
                    failures.append("%s: segment %d (source %r, target %r, merged %r): %s" % (
                        path, b + 1, source, target, got, "; ".join(problems)))
    finally:
        if not os.environ.get("MORBANEK_KEEP"):
            shutil.rmtree(folder)
        else:
            print("kept", folder)
    for failure in failures[:10]:
        print(failure)
    print("%d segments checked (%d the package cannot carry passed over), %d failures (seed %s)" % (
        checked, skipped, len(failures), seed))
    sys.exit(1 if failures else 0)


main()
