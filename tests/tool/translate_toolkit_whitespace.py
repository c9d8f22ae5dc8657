"""Converts a document whose texts carry whitespace that matters (final line
breaks, double blanks, tabs, blanks at either end or alone between tags,
blanks and other white space at either end of an inline element's text,
no-break spaces and line separators at the end) and reads the XLIFF file
with Translate Toolkit, as a translator's tools do: every source and target
must read back exactly, character for character, as an XML parser that
keeps all whitespace reads them, and must still be so after the toolkit
writes each target back as an editor does. A second document holds every
character Python's str.isspace() takes at the end of an inline element's
text and of the whole, each in a unit of its own.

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


def written_back(path, out):
    """The file as the toolkit writes it after an editor set each target
    from its rich text (inline elements and all), as a translator who
    changes one word elsewhere in the unit has it done."""
    store = xliff.xlifffile.parsefile(path)
    for unit in store.units:
        unit.rich_target = unit.rich_target
    with open(out, "wb") as f:
        f.write(bytes(store))
    return out


def every_space_document(path):
    """A unit for each character str.isspace() takes that XML allows, at
    the end of a g's text and of the whole, as references."""
    spaces = [c for c in range(0x110000) if chr(c).isspace() and (c >= 0x20 or c in (0x09, 0x0A, 0x0D))]
    with open(path, "w", encoding="utf-8") as f:
        f.write("QVR 1\nsource-language: en-US\ntarget-language: de-DE\n")
        for c in spaces:
            f.write(f"\nsource: Press <b>OK&#x{c:X};</b>now&#x{c:X};\ntarget: Dr\u00fccken <b>OK&#x{c:X};</b>jetzt\n")
            f.write(f"\nsource: &#x{c:X};<b>OK</b> now\ntarget: jetzt <b>&#x{c:X};OK</b>\n")
    return len(spaces)


def check(command, copy, failures):
    """Converts `copy` and reads its XLIFF file with the toolkit; returns
    the exact texts by unit."""
    subprocess.run([command, copy], check=True, stdout=subprocess.DEVNULL)
    output = copy[:-3] + "xlf"
    exact, read = exact_texts(output), toolkit_texts(output)
    failures += [f"unit {unit}: Translate Toolkit reads {read.get(unit)!r}, the file holds {texts!r}"
                 for unit, texts in exact.items() if read.get(unit) != texts]
    back = exact_texts(written_back(output, copy[:-4] + ".back.xlf"))
    failures += [f"unit {unit}: Translate Toolkit writes back {back.get(unit)!r}, the file holds {texts!r}"
                 for unit, texts in exact.items() if back.get(unit) != texts]
    return exact, output


def main():
    command, document = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp()
    try:
        copy = os.path.join(folder, "whitespace.qvr")
        shutil.copyfile(document, copy)
        failures = []
        exact, output = check(command, copy, failures)
        spaces = every_space_document(os.path.join(folder, "spaces.qvr"))
        exact_spaces, _ = check(command, os.path.join(folder, "spaces.qvr"), failures)
        if len(exact_spaces) != 2 * spaces:
            failures.append(f"{len(exact_spaces)} units for the {spaces} white-space characters")

        # The same file without the marks shows why they are there: the
        # toolkit then drops a final line break, squeezes double blanks,
        # trims the ends and turns a tab into a blank (units 1 to 4), and
        # writing the targets back it trims the ends of an inline element's
        # text and a no-break space or line separator at the end of a text
        # without elements (units 10 to 13).
        with open(output, encoding="utf-8-sig") as f:
            unmarked = f.read().replace(' xml:space="preserve"', "")
        bare = os.path.join(folder, "unmarked.xlf")
        with open(bare, "w", encoding="utf-8") as f:
            f.write(unmarked)
        changed = {unit for unit, texts in toolkit_texts(bare).items() if texts != exact[unit]}
        rewritten = exact_texts(written_back(bare, os.path.join(folder, "unmarked.back.xlf")))
        changed |= {unit for unit, texts in rewritten.items() if texts != exact[unit]}
        if not {"1", "2", "3", "4", "10", "11", "12", "13"} <= changed:
            failures.append(f"without xml:space the toolkit changes only units {sorted(changed, key=int)}: "
                            "the document no longer shows why the marks are needed")
    finally:
        shutil.rmtree(folder)
    for failure in failures:
        print(failure)
    print(f"{len(exact)} units and {len(exact_spaces)} of white-space characters, {len(failures)} failures")
    sys.exit(1 if failures else 0)


main()
