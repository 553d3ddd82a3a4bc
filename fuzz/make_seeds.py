#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (run from anywhere; the files are committed). The
real clip, resources/clip/1038.avi, is a further seed of fuzz_clip, read from where it lies.

fuzz_linkage reads its input through FuzzedDataProvider, which takes every value from the end of
the buffer; the seeds here spell out whole user stories in that encoding."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


class Provider:
    """Builds a buffer that FuzzedDataProvider reads back as the values given, in order."""

    def __init__(self):
        self.taken = []  # bytes in the order they are consumed

    def in_range(self, value, low, high):
        span = high - low
        count = 0
        while count < 8 and (span >> (8 * count)) > 0:
            count += 1
        self.taken += list((value - low).to_bytes(count, "big")) if count else []

    def int32(self, value):
        self.in_range(value, -(1 << 31), (1 << 31) - 1)

    def boolean(self, value):
        self.taken.append(1 if value else 0)

    def raw_double(self, value):
        self.in_range(0, 0, 3)  # the "raw bits" choice of anyDouble
        self.taken += list(struct.pack(">d", value))

    def data(self):
        return bytes(reversed(self.taken))


DEFAULTS = [2, 5, 2, 3, 3, 3, 0, 3, 3, 3, 1, 7, 2]  # a, Bx, f, g, h, i, By, c, b, d, e, Gx, Gy


def linkage(dims, clicks=(), height=300, step=50, scale=50, ticks=3, release_step=70,
            pan=(0, 0), zoom_pos=50):
    p = Provider()
    for value in dims:
        p.raw_double(float(value))
    p.in_range(len(clicks), 0, 8)
    full = list(clicks) + [(0, 0)] * (8 - len(clicks))
    for x, y in full:
        p.int32(x)
        p.int32(y)
    p.int32(240)  # inputAreaSize
    p.in_range(height, 1, 320)
    p.in_range(step, 0, 100)
    p.in_range(scale, 0, 100)
    p.in_range(ticks, 0, 6)
    p.in_range(0, 0, 31)  # a trackbar release, not a raw step angle
    p.in_range(release_step, 0, 100)
    p.int32(pan[0])
    p.int32(pan[1])
    p.boolean(True)
    p.in_range(zoom_pos, 0, 100)
    return p.data()


def main():
    numbers = ["0.5", "2", "0,5", " 1e3\t", "inf", "-nan", "-0", "0", "0x1p-3", "1e999",
               "", "abc", "40.5", "1e-300", "-1e300", "4.94065645841247e-324", "  7  "]
    for k, text in enumerate(numbers):
        write("number", "seed%02d" % k, text.encode())

    sketch = [(20, 200), (60, 170), (120, 120), (200, 200), (110, 60), (170, 50), (230, 150),
              (140, 20)]
    write("linkage", "defaults", linkage(DEFAULTS))
    write("linkage", "defaults-clicked", linkage(DEFAULTS, sketch))
    write("linkage", "fine-steps-panned", linkage(DEFAULTS, step=100, release_step=0,
                                                   pan=(-3000, 2500), zoom_pos=100))
    write("linkage", "one-pixel-clicks", linkage(DEFAULTS, [(5, 5)] * 8, zoom_pos=0))
    write("linkage", "all-zero", linkage([0] * 13))
    write("linkage", "infinite-crank", linkage([float("inf")] + DEFAULTS[1:]))
    write("linkage", "nan-ground", linkage(DEFAULTS[:11] + [float("nan"), 2]))
    write("linkage", "huge", linkage([1e300] * 13))

    # Points files as users and spreadsheets write them, and the ones the reader must refuse.
    points = {
        "free": b"x,y\n0,0\n1,0\n1,1\n0.5,1.5\n",
        "timed-crlf": b"x,y,crank_deg\r\n0,0,0\r\n\r\n 1 , 0 ,90\r\n1,1,+180\r\n0,0,360\r\n",
        "byte-order-mark": b"\xef\xbb\xbfx,y\r\n20,20\r\n20,25\r\n20,30\r\n",
        "one-angle-two-places": b"x,y,crank_deg\n0,0,0\n1,0,90\n1,1,-270\n",
        "tiny-span": b"x,y\n0,0\n1e-300,0\n1e-300,1e-300\n",
        "subnormal-span": b"x,y\n0,0\n1e-320,0\n1e-320,1e-320\n",
        "huge-span": b"x,y\n-1e308,0\n1e308,0\n0,1\n",
        "long-line": b"x,y\n0,0\n" + b"1," * 2000 + b"\n1,1\n",
        "binary": b"\x7fELF\x02\x01\x01\x00" + bytes(range(256)),
        "bad-utf8": b"x,y\n0,0\n1,\xc0\xaf\xe2\x80\xae\xff\n1,1\n",
    }
    for name, text in points.items():
        write("target_points", name, text)

    with open(os.path.join(ROOT, "resources", "clip", "1038.avi"), "rb") as f:
        clip = f.read()
    # The first 64 KiB: the headers whole, the frame chunks cut short.
    write("clip", "1038-truncated", clip[:65536])
    write("clip", "rle8-frame", bytes([8, 4, 3, 7, 0, 0, 4, 1, 0, 2, 1, 1, 2, 5, 0, 1]))


if __name__ == "__main__":
    main()
