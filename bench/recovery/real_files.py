#!/usr/bin/env python3
"""The files of a real-files image: which of this machine's files go on it, and
where each one lies on the image afterwards (real-files-image.sh runs it).

  real_files.py choose --seed N --fill BYTES --later BYTES [--roots DIR:DIR...] [--kinds KIND,KIND...]
      a seeded choice of files found under the roots (HTML API and manual
      pages, PNG pictures, gzip files, ELF shared objects, PDF, zip/jar/wheel
      archives, sound), one line each, in the order they are to be written:
        name  kind  path  phase  state
      name is the file's name on the volume; phase 1 files fill about --fill
      bytes and half of them are deleted afterwards (state "deleted", else
      "kept"); phase 2 files (about --later bytes, all kept) are written after
      the deletions, into the space those left. --kinds takes only files of
      those kinds (html, png, gz, elf, pdf, zip, sound).
  real_files.py locate IMAGE LIST PHASE
      for each file of the list of that phase, the byte offset where the whole
      file lies on the image, "whole"; else where its longest first piece lies
      (a file split into pieces), "piece"; "-" where not even its first 512
      bytes lie anywhere: "name<TAB>offset<TAB>whole|piece" lines.
  real_files.py manifest IMAGE LIST OFFSETS
      the manifest that score_recovery.py reads, with each file's offset as a
      ninth field and the path it was copied from as a tenth; a deleted file
      whose bytes on the image are no longer its own is "overwritten", and a
      file that does not lie in one piece is "fragmented" (its offset is that
      of its first piece, or "-").

Every file is one a program of this machine wrote; only its kind is checked by
its first bytes (a page that has an html tag, a PNG signature, ...), so every
chosen file is of a kind the scanner knows. Files with the same bytes are
taken once.
"""
import hashlib
import os
import random
import sys

DEFAULT_ROOTS = "/usr/share:/usr/lib:/usr/local:/root/.pyenv/versions"

# kind: (extensions, share of the files, largest file, check of the first bytes)
def _page(head):
    if b"\0" in head:
        return False  # UTF-16 and UTF-32 pages are another matter
    text = head.lower()
    return b"<!doctype html" in text or b"<html" in text


KINDS = {
    "html": ((".html", ".htm"), 36, 1 << 20, _page),
    "png": ((".png",), 18, 1 << 20, lambda h: h.startswith(b"\x89PNG\r\n\x1a\n")),
    "gz": ((".gz",), 18, 1 << 20, lambda h: h.startswith(b"\x1f\x8b\x08")),
    "elf": ((".so",), 9, 4 << 20, lambda h: h.startswith(b"\x7fELF")),
    "pdf": ((".pdf",), 2, 8 << 20, lambda h: h.startswith(b"%PDF-")),
    "zip": ((".zip", ".jar", ".whl"), 9, 4 << 20, lambda h: h.startswith(b"PK\x03\x04")),
    "sound": ((".wav", ".mp3", ".flac", ".ogg", ".oga"), 8, 4 << 20,
              lambda h: h[:4] in (b"RIFF", b"fLaC", b"OggS") or h.startswith(b"ID3") or h[:2] in (b"\xff\xfb", b"\xff\xf3")),
}
SMALLEST = 64  # a file is found on the image by its first bytes


def kind_of(name):
    low = name.lower()
    for kind, (exts, _, _, _) in KINDS.items():
        if low.endswith(exts) or (kind == "elf" and ".so." in low):
            return kind
    return None


def pools(roots):
    found = {kind: [] for kind in KINDS}
    for root in roots:
        for folder, dirs, names in os.walk(root):
            dirs.sort()
            for name in names:
                kind = kind_of(name)
                if kind:
                    path = os.path.join(folder, name)
                    if os.path.isfile(path) and not os.path.islink(path):
                        found[kind].append(path)
    for paths in found.values():
        paths.sort()
    return found


def choose(seed, fill, later, roots, kinds):
    rng = random.Random(seed)
    found = pools(r for r in roots.split(":") if os.path.isdir(r))
    for paths in found.values():
        rng.shuffle(paths)
    taken_shas = set()
    cursor = {kind: 0 for kind in KINDS}

    def next_file(kind):
        exts, _, largest, looks_right = KINDS[kind]
        paths = found[kind]
        while cursor[kind] < len(paths):
            path = paths[cursor[kind]]
            cursor[kind] += 1
            try:
                size = os.path.getsize(path)
                if size < SMALLEST or size > largest:
                    continue
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                continue
            if not looks_right(data[:2048]):
                continue
            sha = hashlib.sha256(data).hexdigest()
            if sha in taken_shas:
                continue
            taken_shas.add(sha)
            return path, size
        return None

    # Kinds in turn by their shares, until the bytes are there.
    deck = [kind for kind, (_, share, _, _) in KINDS.items() for _ in range(share) if kind in kinds]
    if not deck:
        sys.exit("no kinds to choose from: " + ",".join(sorted(kinds)))
    chosen = []
    number = 0
    for phase, budget in ((1, fill), (2, later)):
        total = 0
        dry = set()
        while total < budget and len(dry) < len(set(deck)):
            kind = rng.choice(deck)
            if kind in dry:
                continue
            got = next_file(kind)
            if got is None:
                dry.add(kind)
                continue
            path, size = got
            number += 1
            ext = os.path.splitext(path)[1].lower() or ".so"
            if kind == "elf":
                ext = ".so"
            name = "f%04d%s" % (number, ext)
            chosen.append([name, kind, path, phase, "kept"])
            total += size
    first = [c for c in chosen if c[3] == 1]
    for c in rng.sample(first, len(first) // 2):
        c[4] = "deleted"
    for name, kind, path, phase, state in chosen:
        print("%s\t%s\t%s\t%d\t%s" % (name, kind, path, phase, state))


def read_list(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            name, kind, source, phase, state = line.rstrip("\n").split("\t")
            rows.append({"name": name, "kind": kind, "path": source, "phase": int(phase), "state": state})
    return rows


def common_prefix(a, b):
    n = 0
    step = 4096
    while n < len(a) and a[n:n + step] == b[n:n + step]:
        n += step
    while n < len(a) and n < len(b) and a[n] == b[n]:
        n += 1
    return n


def locate(image, rows):
    """name -> (offset, whole): where the whole file lies on the image (512-byte
    aligned), or else where the longest first piece of it does; None where
    not even its first 512 bytes lie anywhere."""
    with open(image, "rb") as f:
        disk = f.read()
    by_head = {}
    contents = {}
    for r in rows:
        with open(r["path"], "rb") as f:
            contents[r["name"]] = f.read()
        by_head.setdefault(contents[r["name"]][:SMALLEST], []).append(r["name"])
    where = {}
    piece = {}  # name -> (length, offset) of the longest first piece
    for at in range(0, len(disk) - SMALLEST + 1, 512):
        names = by_head.get(disk[at:at + SMALLEST])
        if not names:
            continue
        # The longest first: a file may begin with the whole of another.
        for name in sorted(names, key=lambda n: -len(contents[n])):
            data = contents[name]
            if name in where:
                continue
            if disk[at:at + len(data)] == data:
                where[name] = (at, True)
                break
            n = common_prefix(data, disk[at:at + len(data)])
            if n >= 512 and n > piece.get(name, (0, 0))[0]:
                piece[name] = (n, at)
    for name, (_, at) in piece.items():
        where.setdefault(name, (at, False))
    return {r["name"]: where.get(r["name"]) for r in rows}


def main(argv):
    if len(argv) >= 2 and argv[1] == "choose":
        opts = dict(zip(argv[2::2], argv[3::2]))
        kinds = set(opts.get("--kinds", ",".join(KINDS)).split(","))
        choose(int(opts["--seed"]), int(opts["--fill"]), int(opts["--later"]), opts.get("--roots", DEFAULT_ROOTS), kinds)
    elif len(argv) == 5 and argv[1] == "locate":
        rows = [r for r in read_list(argv[3]) if r["phase"] == int(argv[4])]
        for name, found in locate(argv[2], rows).items():
            print("%s\t%s\t%s" % (name, "-" if found is None else found[0], "whole" if found and found[1] else "piece"))
    elif len(argv) == 5 and argv[1] == "manifest":
        rows = read_list(argv[3])
        offsets = {}
        with open(argv[4], encoding="utf-8") as f:
            for line in f:
                name, at, how = line.rstrip("\n").split("\t")
                offsets[name] = (None if at == "-" else int(at), how == "whole")
        with open(argv[2], "rb") as f:
            disk = f.read()
        print("# image %d" % len(disk))
        for r in rows:
            with open(r["path"], "rb") as f:
                data = f.read()
            at, whole = offsets.get(r["name"], (None, False))
            state = r["state"]
            if not whole:
                state = "fragmented"
            elif state == "deleted" and disk[at:at + len(data)] != data:
                state = "overwritten"
            print("\t".join([
                "1", r["name"], os.path.splitext(r["name"])[1][1:], str(len(data)), hashlib.sha256(data).hexdigest(),
                state, "-", hashlib.sha256(data[:512]).hexdigest(), "-" if at is None else str(at), r["path"]]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
