"""Converts a document whose texts carry whitespace that matters (final line
breaks, double blanks, tabs, blanks at either end or alone between tags)
and reads the XLIFF file with Translate Toolkit, as a translator's tools
do: every source and target must read back exactly, character for
character, as an XML parser that keeps all whitespace reads them.

usage: translate_toolkit_whitespace.py QVR2XLIFF DOCUMENT
Exits 77 (skipped) when Translate Toolkit is not installed."""

import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

try:
    from translate.storage import xliff
except ImportError:
    print("Translate Toolkit is not installed (Debian package translate-toolkit)")
    sys.exit(77)


def exact_texts(path):
    """id -> (source, target) as characters, whitespace and all."""
    texts = {}
    for unit in ElementTree.parse(path).getroot().iter("trans-unit"):
        source, target = unit.find("source"), unit.find("target")
        texts[unit.get("id")] = ("".join(source.itertext()), "".join(target.itertext()))
    return texts


def toolkit_texts(path):
    store = xliff.xlifffile.parsefile(path)
    return {unit.getid().split("\x04")[-1]: (unit.source, unit.target) for unit in store.units}


def main():
    command, document = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp()
    try:
        copy = os.path.join(folder, "whitespace.qvr")
        shutil.copyfile(document, copy)
        subprocess.run([command, copy], check=True, stdout=subprocess.DEVNULL)
        output = os.path.join(folder, "whitespace.xlf")
        exact, read = exact_texts(output), toolkit_texts(output)
        failures = [f"unit {unit}: Translate Toolkit reads {read.get(unit)!r}, the file holds {texts!r}"
                    for unit, texts in exact.items() if read.get(unit) != texts]

        # The same file without the marks shows why they are there: the
        # toolkit then drops a final line break, squeezes double blanks,
        # trims the ends and turns a tab into a blank (units 1 to 4).
        with open(output, encoding="utf-8-sig") as f:
            unmarked = f.read().replace(' xml:space="preserve"', "")
        bare = os.path.join(folder, "unmarked.xlf")
        with open(bare, "w", encoding="utf-8") as f:
            f.write(unmarked)
        changed = {unit for unit, texts in toolkit_texts(bare).items() if texts != exact[unit]}
        if not {"1", "2", "3", "4"} <= changed:
            failures.append(f"without xml:space the toolkit changes only units {sorted(changed, key=int)}: "
                            "the document no longer shows why the marks are needed")
    finally:
        shutil.rmtree(folder)
    for failure in failures:
        print(failure)
    print(f"{len(exact)} units, {len(failures)} failures")
    sys.exit(1 if failures else 0)


main()
