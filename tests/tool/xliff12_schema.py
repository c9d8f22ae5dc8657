"""The XLIFF 1.2 file of each of the differential check's random documents
(qvr_documents.py: every encoding, damaged blocks, hostile texts, notes and
statuses), every other one with its sources copied into empty targets, must
be valid against the XLIFF 1.2 strict schema, by xmllint, with the schema's
import of xml.xsd read from the copy beside it (never the network).

usage: xliff12_schema.py QVR2XLIFF SCHEMA_FOLDER
MORBANEK_DIFF_SEED picks the seed (default 1). Exits 77 (skipped) when
xmllint is not installed."""

import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qvr_documents  # noqa: E402

COUNT = 100


def main():
    qvr2xliff, schemas = sys.argv[1:3]
    if shutil.which("xmllint") is None:
        print("xmllint is not installed (Debian package libxml2-utils)")
        return 77
    seed = os.environ.get("MORBANEK_DIFF_SEED", "1")
    rng = random.Random("xliff12-" + seed)
    folder = tempfile.mkdtemp(prefix="xliff12-schema.")
    try:
        plain, copied = [], []
        for d in range(COUNT):
            data, _ = qvr_documents.document(rng)
            path = os.path.join(folder, "d%03d.qvr" % d)
            with open(path, "wb") as f:
                f.write(data)
            (copied if d % 2 else plain).append(path)
        for paths, options in ((plain, []), (copied, ["--copy-source"])):
            # Status 1: documents with damaged segments, which are left out.
            done = subprocess.run([qvr2xliff, "--xliff", "1.2", *options, *paths], capture_output=True, text=True)
            if done.returncode not in (0, 1) or done.stdout.count("\n") != len(paths):
                print("qvr2xliff did not convert every document:\n" + done.stdout + done.stderr)
                return 1
        outputs = [p[:-3] + "xlf" for p in plain + copied]
        env = dict(os.environ, XML_CATALOG_FILES=os.path.join(schemas, "catalog.xml"))
        done = subprocess.run(["xmllint", "--nonet", "--noout", "--schema",
                               os.path.join(schemas, "xliff-core-1.2-strict.xsd"), *outputs],
                              capture_output=True, text=True, env=env)
        valid = done.stderr.count(" validates\n")
        print("seed %s: %d of %d XLIFF 1.2 files valid" % (seed, valid, len(outputs)))
        if done.returncode != 0 or valid != len(outputs):
            print("\n".join(line for line in done.stderr.splitlines() if not line.endswith(" validates")))
            return 1
        return 0
    finally:
        if os.environ.get("MORBANEK_DIFF_KEEP") == "1":
            print("files kept in " + folder)
        else:
            shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
