"""Translates an XLIFF 1.2 file made with --copy-source (an empty target
holds a copy of its source, marked state="needs-translation") in OmegaT,
headless (omegat PROJECT --mode=console-translate), with a TMX in the
project's tm/auto/, which OmegaT inserts as translations; then merges the
file OmegaT wrote back into its document. The document has tags (two
italics one inside the other, a link, tags the translation reorders), a
line break as a tag and as a character, & and <; the TMX translates all
but one segment, and one segment had a translation already. Every TMX
translation must come into its segment with its tags, and every other
segment must stay as it was: the merged document is the committed one,
byte for byte.

usage: omegat_merge.py QVR2XLIFF XLIFF2QVR DOCUMENT FIXTURES
DOCUMENT is tests/data/tools/guide.qvr, which QVR2XLIFF converts with
--xliff 1.2 --copy-source; FIXTURES holds memory.tmx and
guide.omegat.merged.qvr. Exits 77 (skipped) when OmegaT is
not installed, except under CI=true, where that fails."""

import os
import shutil
import subprocess
import sys
import tempfile

PROJECT = """<?xml version="1.0" encoding="UTF-8"?>
<omegat>
  <project version="1.0">
    <source_dir>__DEFAULT__</source_dir>
    <source_dir_excludes/>
    <target_dir>__DEFAULT__</target_dir>
    <tm_dir>__DEFAULT__</tm_dir>
    <glossary_dir>__DEFAULT__</glossary_dir>
    <glossary_file>__DEFAULT__</glossary_file>
    <dictionary_dir>__DEFAULT__</dictionary_dir>
    <source_lang>en-US</source_lang>
    <target_lang>fr-FR</target_lang>
    <source_tok>org.omegat.tokenizer.LuceneEnglishTokenizer</source_tok>
    <target_tok>org.omegat.tokenizer.LuceneFrenchTokenizer</target_tok>
    <sentence_seg>false</sentence_seg>
    <support_default_translations>true</support_default_translations>
    <remove_tags>false</remove_tags>
  </project>
</omegat>
"""


def main():
    qvr2xliff, xliff2qvr, document, fixtures = sys.argv[1:5]
    omegat = shutil.which("omegat")
    if omegat is None:
        print("OmegaT is not installed (Debian package omegat)")
        return 1 if os.environ.get("CI") == "true" else 77
    with tempfile.TemporaryDirectory() as work:
        project = os.path.join(work, "project")
        for folder in ("source", "target", "tm/auto", "omegat", "glossary", "dictionary"):
            os.makedirs(os.path.join(project, folder))
        with open(os.path.join(project, "omegat.project"), "w", encoding="utf-8") as f:
            f.write(PROJECT)
        shutil.copy(document, work)
        run = subprocess.run([qvr2xliff, "--xliff", "1.2", "--copy-source", os.path.join(work, "guide.qvr")],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print("qvr2xliff failed:\n" + run.stdout + run.stderr)
            return 1
        shutil.copy(os.path.join(work, "guide.xlf"), os.path.join(project, "source"))
        shutil.copy(os.path.join(fixtures, "memory.tmx"), os.path.join(project, "tm", "auto"))
        # OmegaT keeps its settings in the home folder: a fresh one, so that
        # nothing of the user's changes the run. No display: console mode.
        env = dict(os.environ, HOME=os.path.join(work, "home"))
        env.pop("DISPLAY", None)
        run = subprocess.run([omegat, project, "--mode=console-translate"], env=env, capture_output=True,
                             text=True, timeout=240)
        translated = os.path.join(project, "target", "guide.xlf")
        if run.returncode != 0 or not os.path.exists(translated):
            print("OmegaT failed (%d):\n%s\n%s" % (run.returncode, run.stdout[-4000:], run.stderr[-4000:]))
            return 1
        merged = os.path.join(work, "guide.translated.qvr")
        run = subprocess.run([xliff2qvr, "--document", document, "-o", merged, translated],
                             capture_output=True, text=True)
        print(run.stdout + run.stderr)
        if run.returncode != 0:
            return 1
        with open(merged, "rb") as f:
            actual = f.read()
        with open(os.path.join(fixtures, "guide.omegat.merged.qvr"), "rb") as f:
            expected = f.read()
        if actual != expected:
            print("the merged document differs from guide.omegat.merged.qvr:")
            print(actual.decode("utf-8", "replace"))
            with open(translated, encoding="utf-8") as f:
                print("OmegaT wrote:\n" + f.read())
            return 1
        # Only the segment the TMX has no translation for is left out.
        if "1 left out: segment 7: no translation" not in run.stdout:
            print("unexpected report")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
