#!/usr/bin/env python3
"""Scores what a recovery run brought back against the manifest of the image.

  score_recovery.py MANIFEST --folder DIR
      every regular file below DIR is one recovered file; where DIR holds a
      carver's report of where each file began on the device (PhotoRec's
      report.xml, foremost's audit.txt), its place is known too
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
and, where the manifest gives each file's offset on the image (a ninth field)
and the places of the recovered files are known, the same by place:
  deleted_wrong  deleted files whose first find began inside them but was not them
  deleted_missed deleted files no find began inside
  found_twice    finds that began inside a file an earlier find began inside
  remnants       first finds inside files that cannot come back whole (below)
and wrong_length and false_finds count by place too: a find that begins inside
a file and is not it is of the wrong length, one that begins inside no file is
false. A manifest state other than "kept" and "deleted" (overwritten,
fragmented) is a file that cannot come back whole: a first find inside one
is a remnant.
With --missing, one more line per deleted file that did not come back.
"""
import bisect
import hashlib
import os
import re
import sys


def read_manifest(path):
    files = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            part, name, ext, size, sha, state, hint, head = fields[:8]
            at = int(fields[8]) if len(fields) > 8 and fields[8] != "-" else None
            files.append({"part": part, "name": name, "size": int(size), "sha": sha, "state": state, "head": head,
                          "offset": at})
    return files


def carver_places(folder):
    """File name -> where the carver says the file began on the device."""
    places = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if name == "report.xml":  # PhotoRec
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for obj in re.finditer(r"<fileobject>(.*?)</fileobject>", text, re.S):
                    fname = re.search(r"<filename>(.*?)</filename>", obj.group(1))
                    run = re.search(r"img_offset='(\d+)'", obj.group(1))
                    if fname and run:
                        places[os.path.basename(fname.group(1))] = int(run.group(1))
            elif name == "audit.txt":  # foremost
                with open(path, encoding="utf-8", errors="replace") as f:
                    # "number:", name, size, offset, comment; separated by tabs
                    for line in f:
                        fields = [x.strip() for x in line.split("\t")]
                        if len(fields) >= 4 and re.fullmatch(r"\d+:", fields[0]) and fields[3].isdigit():
                            places[fields[1]] = int(fields[3])
    return places


def folder_outputs(folder):
    places = carver_places(folder)
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if name in ("report.xml", "audit.txt", "photorec.log"):
                continue
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    yield f.read(), places.get(name)


def range_outputs(image, found):
    with open(found, encoding="utf-8", errors="replace") as lines, open(image, "rb") as device:
        for line in lines:
            fields = line.strip().split(",")
            if len(fields) < 4 or fields[0] != "Delvemark" or fields[2].lower() != "filefound":
                continue
            device.seek(int(fields[1]))
            yield device.read(int(fields[3])), int(fields[1])


def file_at(placed, starts, at):
    """The file a find that begins at `at` began inside: the one that lies
    there now, else one that lay there before later files took its place."""
    best = None
    i = bisect.bisect_right(starts, at) - 1
    # Only an overwritten or fragmented file overlaps another: look back past
    # the files that end before `at` as far as the largest file reaches.
    reach = max((f["size"] for f in placed), default=0)
    while i >= 0 and placed[i]["offset"] + reach > at:
        f = placed[i]
        if at < f["offset"] + f["size"]:
            if f["state"] in ("kept", "deleted"):
                return f
            best = best or f
        i -= 1
    return best


def main(argv):
    if len(argv) < 4 or argv[2] not in ("--folder", "--ranges"):
        sys.exit(__doc__)
    files = read_manifest(argv[1])
    if argv[2] == "--folder":
        outputs = list(folder_outputs(argv[3]))
        rest = argv[4:]
    else:
        outputs = list(range_outputs(argv[3], argv[4]))
        rest = argv[5:]
    by_sha = {f["sha"]: f for f in files}
    heads = {f["head"] for f in files}
    deleted = [f for f in files if f["state"] == "deleted"]
    placed = sorted((f for f in files if f["offset"] is not None), key=lambda f: f["offset"])
    by_place = len(placed) > 0 and all(at is not None for _, at in outputs)

    matched = set()
    wrong_length = false_finds = found_twice = remnants = 0
    first_find = {}  # file name -> "exact" or "wrong", by place
    starts = [f["offset"] for f in placed]
    for data, at in sorted(outputs, key=lambda o: -1 if o[1] is None else o[1]):
        sha = hashlib.sha256(data).hexdigest()
        if sha in by_sha:
            matched.add(sha)
        if not by_place:
            if sha in by_sha:
                pass
            elif len(data) >= 512 and hashlib.sha256(data[:512]).hexdigest() in heads:
                wrong_length += 1
            else:
                false_finds += 1
            continue
        inside = file_at(placed, starts, at)
        if inside is None:
            false_finds += 1
        elif inside["name"] in first_find:
            found_twice += 1
        elif at == inside["offset"] and sha == inside["sha"]:
            first_find[inside["name"]] = "exact"
        elif inside["state"] in ("kept", "deleted"):
            first_find[inside["name"]] = "wrong"
            wrong_length += 1
        else:
            first_find[inside["name"]] = "remnant"
            remnants += 1

    counts = [
        ("deleted_exact", sum(1 for f in deleted if f["sha"] in matched)),
        ("deleted", len(deleted)),
        ("all_exact", len(matched)),
        ("files", len(files)),
        ("wrong_length", wrong_length),
        ("false_finds", false_finds),
        ("outputs", len(outputs)),
    ]
    if by_place:
        counts += [
            ("deleted_wrong", sum(1 for f in deleted if first_find.get(f["name"]) == "wrong")),
            ("deleted_missed", sum(1 for f in deleted if f["name"] not in first_find)),
            ("found_twice", found_twice),
            ("remnants", remnants),
        ]
    print(" ".join("%s=%d" % kv for kv in counts))
    if "--missing" in rest:
        for f in deleted:
            if f["sha"] not in matched:
                how = first_find.get(f["name"], "missed") if by_place else "missing"
                print("%s %s:%s (%d bytes)%s" % ("missing" if how == "missing" else how, f["part"], f["name"], f["size"],
                                                  "" if f["offset"] is None else " at %d" % f["offset"]))


if __name__ == "__main__":
    main(sys.argv)
