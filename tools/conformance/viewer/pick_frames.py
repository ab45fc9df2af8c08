#!/usr/bin/env python3
"""Picks the reference frames of a viewer run on the platform.

    pick_frames.py FRAMES_DIR OUT_DIR WALK...

FRAMES_DIR holds every presented frame (frame-NNNNN.png from the capture
proxy), with F2 and then F3 sent during the run. A frame is blank when every
pixel has the clear colour (black): the character is unloaded. The F2 frame
is the first blank one, the F3 frame the first drawn one after it. Writes the
chosen frames (the first, the WALK indices, the frames on each side of each
key, and one ten frames after F3) recompressed into OUT_DIR, and prints the
manifest: the frames, and the ticks before which the keys came, in the
launcher's --input form. Present 0 comes from the first WM_SIZE and present
N from tick N; the launcher's "N:key=..." is handled just before tick N, so
a key whose first changed frame is present N came at tick N.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngtool  # noqa: E402


def blank(path):
    _, _, rows = pngtool.read_png_rgb(path)
    return all(not any(row) for row in rows)


def main(argv):
    if len(argv) < 3:
        print("usage: pick_frames.py FRAMES_DIR OUT_DIR WALK...", file=sys.stderr)
        return 2
    frames_dir, out_dir, walk = argv[1], argv[2], [int(a) for a in argv[3:]]
    names = sorted(n for n in os.listdir(frames_dir) if n.startswith("frame-") and n.endswith(".png"))
    count = len(names)
    if count == 0 or names[-1] != "frame-%05d.png" % (count - 1):
        print("pick_frames: the frames are not numbered 0 to N-1", file=sys.stderr)
        return 1
    path = lambda i: os.path.join(frames_dir, "frame-%05d.png" % i)  # noqa: E731
    start = max(walk) + 1 if walk else 1
    f2 = next((i for i in range(start, count) if blank(path(i))), None)
    f3 = next((i for i in range(f2 + 1, count) if not blank(path(i))), None) if f2 else None
    if f2 is None or f3 is None:
        print("pick_frames: no blank frame after F2, or no drawn one after F3", file=sys.stderr)
        return 1
    chosen = sorted({0, *walk, f2 - 1, f2, f3 - 1, f3, f3 + 10})
    if chosen[-1] >= count:
        print("pick_frames: the run stopped too soon after F3", file=sys.stderr)
        return 1
    os.makedirs(out_dir, exist_ok=True)
    for i in chosen:
        width, height, rows = pngtool.read_png_rgb(path(i))
        pngtool.write_png_rgb(os.path.join(out_dir, "frame-%05d.png" % i), width, height, rows)
    print("frames: " + " ".join(str(i) for i in chosen))
    print("input: %d:key=F2;%d:key=F3" % (f2, f3))
    print("ticks: %d" % chosen[-1])
    print("presents: %d" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
