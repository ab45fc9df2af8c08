#!/usr/bin/env python3
"""Image chores of the reference run, with nothing beyond Python itself.

  pngtool.py recompress IN.png OUT.png     deflate a stored-block PNG
  pngtool.py xwd-crop IN.xwd X Y W H OUT.png   cut a rectangle out of an X
                                               window dump (24/32-bit TrueColor)
"""
import struct
import sys
import zlib


def read_png_rgb(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                raise SystemExit(f"{path}: only 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    rows = []
    for y in range(height):
        if raw[y * stride] != 0:
            raise SystemExit(f"{path}: filtered rows are not expected")
        rows.append(raw[y * stride + 1:(y + 1) * stride])
    return width, height, rows


def write_png_rgb(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    open(path, "wb").write(out)


def xwd_crop(path, x0, y0, w, h):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version, _fmt, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, line_bytes = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    step = bits_per_pixel // 8
    if version != 7 or depth not in (24, 32) or bits_per_pixel not in (24, 32) or step not in (3, 4):
        raise SystemExit(f"{path}: only 24/32-bit TrueColor dumps")
    pixels = data[header_size + ncolors * 12:]
    rows = []
    for y in range(y0, y0 + h):
        row = bytearray()
        for x in range(x0, x0 + w):
            if x < 0 or y < 0 or x >= width or y >= height:
                row += b"\x00\x00\x00"
                continue
            o = y * line_bytes + x * step
            b = pixels[o:o + step] + (b"\x00" if step == 3 else b"")
            (v,) = struct.unpack("<I" if byte_order == 0 else ">I", b if byte_order == 0 else b[-4:])
            row += bytes(((v >> 16) & 255, (v >> 8) & 255, v & 255))
        rows.append(row)
    return rows


def main(argv):
    if len(argv) == 4 and argv[1] == "recompress":
        width, height, rows = read_png_rgb(argv[2])
        write_png_rgb(argv[3], width, height, rows)
    elif len(argv) == 8 and argv[1] == "xwd-crop":
        x, y, w, h = map(int, argv[3:7])
        write_png_rgb(argv[7], w, h, xwd_crop(argv[2], x, y, w, h))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
