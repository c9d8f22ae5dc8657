"""Converts a document whose segments have every kind of status with
--xliff 1.2 and reads the file with two tools our users have:

- pocount (Translate Toolkit) must count as translated the approved, final
  and translated segments, as fuzzy the others that have a target, and as
  untranslated those without one;
- Qt's lconvert must read the file and find every unit: converted to a .ts
  file, one message for each segment, by its id, finished exactly where the
  segment is approved, final or translated.

usage: xliff12_tools.py QVR2XLIFF POCOUNT LCONVERT
Exits 77 (skipped) when either tool is missing."""

import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

# (status, target): how pocount must count the segment.
SEGMENTS = [
    ("approved", "Fertig", "translated"),
    ("final", "Endg\u00fcltig <b>fett</b>", "translated"),
    ("translated", "\u00dcbersetzt &amp; gut", "translated"),
    ("Translated", "Gro\u00df geschrieben", "translated"),
    ("draft", "Entwurf<br/>Zeile", "fuzzy"),
    ("", "Ohne Status", "fuzzy"),
    ("in review", "In Pr\u00fcfung", "fuzzy"),
    ("draft", "", "untranslated"),
    ("approved", "", "untranslated"),
    ("", "", "untranslated"),
]


def document():
    lines = ["QVR 1", "source-language: en-US", "target-language: de-DE", "title: Tools", ""]
    for n, (status, target, _) in enumerate(SEGMENTS, 1):
        lines.append("source: Segment %d with <b>bold</b> &lt;text&gt;" % n)
        if target:
            lines.append("target: " + target)
        if status:
            lines.append("status: " + status)
        if n % 3 == 0:
            lines.append("note: note %d" % n)
        lines.append("")
    return "\n".join(lines)


def main():
    qvr2xliff, pocount, lconvert = sys.argv[1:4]
    for tool, package in ((pocount, "translate-toolkit"), (lconvert, "qt6-l10n-tools")):
        if shutil.which(tool) is None:
            print("%s is not installed (Debian package %s)" % (tool, package))
            return 77
    folder = tempfile.mkdtemp()
    try:
        qvr = os.path.join(folder, "tools.qvr")
        with open(qvr, "w", encoding="utf-8") as f:
            f.write(document())
        subprocess.run([qvr2xliff, "--xliff", "1.2", qvr], check=True, stdout=subprocess.DEVNULL)
        xlf = os.path.join(folder, "tools.xlf")
        failures = []

        out = subprocess.run([pocount, "--csv", xlf], check=True, capture_output=True, text=True).stdout
        rows = [row for row in csv.reader(io.StringIO(out)) if row and row[0].strip().endswith("tools.xlf")]
        if len(rows) != 1:
            failures.append("pocount --csv gave no line for the file:\n" + out)
        else:
            counts = {"translated": int(rows[0][1]), "fuzzy": int(rows[0][4]), "untranslated": int(rows[0][6])}
            expected = {kind: sum(1 for s in SEGMENTS if s[2] == kind) for kind in counts}
            if counts != expected:
                failures.append("pocount counts %s, the statuses say %s" % (counts, expected))

        ts = os.path.join(folder, "tools.ts")
        run = subprocess.run([lconvert, "-i", xlf, "-o", ts], capture_output=True, text=True)
        if run.returncode != 0:
            failures.append("lconvert refused the file: " + run.stderr.strip())
        else:
            messages = {m.get("id"): m for m in ElementTree.parse(ts).getroot().iter("message")}
            if sorted(messages, key=lambda i: int(i or 0)) != [str(n) for n in range(1, len(SEGMENTS) + 1)]:
                failures.append("lconvert found the units %s, not 1 to %d" % (sorted(messages), len(SEGMENTS)))
            for n, (_, _, kind) in enumerate(SEGMENTS, 1):
                message = messages.get(str(n))
                if message is None:
                    continue
                finished = message.find("translation").get("type") != "unfinished"
                if finished != (kind == "translated"):
                    failures.append("lconvert takes unit %d as %s" % (n, "finished" if finished else "unfinished"))
        for failure in failures:
            print(failure)
        return 1 if failures else 0
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
