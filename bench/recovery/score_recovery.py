#!/usr/bin/env python3
"""Scores what a recovery run brought back against the manifest of the image.

  score_recovery.py MANIFEST --folder DIR
      every regular file below DIR is one recovered file
  score_recovery.py MANIFEST --ranges IMAGE FOUND
      FOUND holds the scanner's output; each "filefound" line names the start
      and length of one file on IMAGE (the device the scanner read)

Prints one line of counts, "key=value" separated by blanks:
  deleted_exact  deleted files of the manifest that came back byte for byte
  deleted        deleted files in the manifest
  all_exact      files of the manifest (kept or deleted) that came back byte for byte
  files          files in the manifest
  wrong_length   recovered files that begin like a file of the manifest (its
                 first 512 bytes) but are not it: cut short, run long or mixed
  false_finds    recovered files that are none of the above
  outputs        recovered files in all
and, with --missing, one more line per deleted file that did not come back.
"""
import hashlib
import os
import sys


def read_manifest(path):
    files = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            part, name, ext, size, sha, state, hint, head = line.rstrip("\n").split("\t")
            files.append({"part": part, "name": name, "size": int(size), "sha": sha, "state": state, "head": head})
    return files


def folder_outputs(folder):
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    yield f.read()


def range_outputs(image, found):
    with open(found, encoding="utf-8", errors="replace") as lines, open(image, "rb") as device:
        for line in lines:
            fields = line.strip().split(",")
            if len(fields) < 4 or fields[0] != "Delvemark" or fields[2].lower() != "filefound":
                continue
            device.seek(int(fields[1]))
            yield device.read(int(fields[3]))


def main(argv):
    if len(argv) < 4 or argv[2] not in ("--folder", "--ranges"):
        sys.exit(__doc__)
    files = read_manifest(argv[1])
    if argv[2] == "--folder":
        outputs = folder_outputs(argv[3])
        rest = argv[4:]
    else:
        outputs = range_outputs(argv[3], argv[4])
        rest = argv[5:]
    by_sha = {f["sha"]: f for f in files}
    heads = {f["head"] for f in files}
    matched = set()
    wrong_length = false_finds = count = 0
    for data in outputs:
        count += 1
        sha = hashlib.sha256(data).hexdigest()
        if sha in by_sha:
            matched.add(sha)
        elif len(data) >= 512 and hashlib.sha256(data[:512]).hexdigest() in heads:
            wrong_length += 1
        else:
            false_finds += 1
    deleted = [f for f in files if f["state"] == "deleted"]
    print(
        "deleted_exact=%d deleted=%d all_exact=%d files=%d wrong_length=%d false_finds=%d outputs=%d"
        % (
            sum(1 for f in deleted if f["sha"] in matched),
            len(deleted),
            len(matched),
            len(files),
            wrong_length,
            false_finds,
            count,
        )
    )
    if "--missing" in rest:
        for f in deleted:
            if f["sha"] not in matched:
                print("missing %s:%s (%d bytes)" % (f["part"], f["name"], f["size"]))


if __name__ == "__main__":
    main(sys.argv)
