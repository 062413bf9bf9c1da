#!/bin/sh
# Renders the application icon from icons/prayer_bible.svg:
#   frontend/public/prayer_bible.png  1024 x 1024, 8-bit RGB (sidebar logo)
#   frontend/public/prayer_bible.ico  and icons/icon.ico: seven PNG images,
#                                     16 to 256 px, 32 bits per pixel
# Needs rsvg-convert, ImageMagick's convert and python3 (standard library).
# The outputs are committed; run this only after changing the drawing.
set -eu
cd "$(dirname "$0")/.."
svg=icons/prayer_bible.svg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$work/$size.png"
done

rsvg-convert -w 1024 -h 1024 "$svg" -o "$work/1024.png"
convert "$work/1024.png" -background white -alpha remove -alpha off -strip \
    -define png:color-type=2 -define png:bit-depth=8 -define png:exclude-chunks=date,time \
    frontend/public/prayer_bible.png

python3 - "$work" frontend/public/prayer_bible.ico <<'PY'
import struct, sys, zlib
work, out = sys.argv[1], sys.argv[2]
sizes = [16, 24, 32, 48, 64, 128, 256]
images = []
for n in sizes:
    data = open(f"{work}/{n}.png", "rb").read()
    w, h, depth, ctype = struct.unpack(">IIBB", data[16:26])
    if (w, h, depth, ctype) != (n, n, 8, 6):
        sys.exit(f"{n}.png: expected {n}x{n} 8-bit RGBA, got {w}x{h} depth {depth} type {ctype}")
    images.append(data)
header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries = b""
for n, data in zip(sizes, images):
    dim = 0 if n == 256 else n
    entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(out, "wb") as f:
    f.write(header + entries + b"".join(images))
PY
cp frontend/public/prayer_bible.ico icons/icon.ico
echo "icons written"
