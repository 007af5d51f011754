#!/usr/bin/env bash
# Makes the seed corpus that real tools write: make-seeds.sh OUT_DIR, one
# folder per fuzz target. Small files, so that the fuzzer mutates them fast;
# the committed seeds in fuzz/seeds/ are the texts we wrote ourselves.
set -euo pipefail
out=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$out"
mkdir -p "$out"/{png,jpeg,bmp,tga,zip,sevenzip,inflate,ips,ups,bps,command_line,module,wav}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Pictures: a gradient with a transparent corner, in the forms each decoder
# reads.
convert -size 13x7 gradient:red-blue -alpha set -region 4x3+0+0 -alpha transparent pic.png
convert pic.png -alpha off pic.ppm
convert pic.png -colorspace gray -alpha off gray.pgm
p=0
png() { convert pic.png "$@" "$out/png/$((p += 1)).png"; }
png
png -alpha off
png -define png:color-type=0 -colorspace gray -alpha off
png -define png:color-type=4 -colorspace gray
png -define png:color-type=3 -colors 16
png -define png:bit-depth=16
png -interlace PNG
png -define png:color-type=0 -define png:bit-depth=1 -colorspace gray -alpha off -threshold 50%
png -colors 4 -interlace PNG
j=0
for opts in "" "-progressive" "-grayscale" "-sample 1x1" "-sample 2x1" "-restart 1" "-optimize" "-arithmetic" "-quality 5" \
            "-progressive -sample 1x1" "-dct float -quality 100"; do
  j=$((j + 1))
  # shellcheck disable=SC2086
  cjpeg $opts pic.ppm > "$out/jpeg/$j.jpg" 2>/dev/null
done
cjpeg gray.pgm > "$out/jpeg/gray.jpg"
# An AC table of all 256 symbols, the last one with a short code.
python3 "$here/../tests/fixtures/jpeg_full_huffman.py" "$out/jpeg/gray.jpg" "$out/jpeg/full_huffman_table.jpg"
b=0
bmp() { local format=$1; shift; convert pic.png "$@" "$format:$out/bmp/$((b += 1)).bmp"; }
bmp BMP
bmp BMP -alpha off
bmp BMP3 -alpha off -type TrueColor
bmp BMP3 -type Palette -colors 16
bmp BMP3 -type Palette -colors 200 -compress RLE
bmp BMP3 -type Palette -colors 12 -depth 4 -compress RLE
bmp BMP3 -type Bilevel
bmp BMP -define bmp:subtype=RGB565
bmp BMP2 -alpha off -flip
t=0
tga() { convert pic.png "$@" "$out/tga/$((t += 1)).tga"; }
tga
tga -alpha off
tga -compress RLE
tga -alpha off -compress RLE
tga -colorspace gray -alpha off
tga -type Palette -colors 16
tga -type Palette -colors 16 -compress RLE
tga -flip

# Archives: a few small members, stored and compressed, and a folder.
mkdir -p tree/dir
seq 1 60 > tree/a.txt
head -c 300 /dev/zero | tr '\0' 'x' > tree/dir/b.bin
printf 'short\n' > tree/c.dat
(cd tree && zip -q -X -0 "$out/zip/stored.zip" a.txt c.dat)
(cd tree && zip -q -X -9 -r "$out/zip/deflated.zip" a.txt dir c.dat)
(cd tree && zip -q -X -r "$out/zip/comment.zip" c.dat && printf 'a comment\n' | zip -q -z "$out/zip/comment.zip")
for m in "-m0=LZMA" "-m0=LZMA2 -ms=on" "-m0=PPMd" "-m0=Copy" "-mf=BCJ -m0=LZMA" "-mf=BCJ2" "-mf=Delta:4" "-mf=ARM64"; do
  n=$(echo "$m" | tr -c 'a-zA-Z0-9' '_')
  # shellcheck disable=SC2086
  (cd tree && 7zz a -bd -bso0 -bsp0 $m "$out/sevenzip/$n.7z" a.txt dir c.dat)
done
(cd tree && 7zz a -bd -bso0 -bsp0 -mhc=off "$out/sevenzip/plain_header.7z" a.txt c.dat)

# Deflate streams: gzip's own, zlib-wrapped and raw; the first byte picks
# the wrapper and the output piece (see fuzz/targets/inflate.cpp).
seq 1 400 > text
{ printf '\002'; gzip -9 -c text; } > "$out/inflate/gzip"
{ printf '\006'; gzip -1 -c text; } > "$out/inflate/gzip_small_pieces"
python3 - "$out/inflate" text <<'PY'
import sys, zlib
out, text = sys.argv[1], open(sys.argv[2], 'rb').read()
def raw(level):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(text) + c.flush()
open(out + '/zlib', 'wb').write(b'\x00' + zlib.compress(text, 9))
open(out + '/zlib_stored', 'wb').write(b'\x04' + zlib.compress(text[:100], 0))
open(out + '/raw', 'wb').write(b'\x01' + raw(6))
open(out + '/raw_fixed', 'wb').write(b'\x05' + raw(1)[:60])
PY

# Soft patches, made by our own writer of the three formats.
python3 "$here/make_patches.py" "$out"

# What netplay peers send: handshakes and commands, by our own writer of
# the wire protocol.
python3 "$here/make_netplay_seeds.py" "$out"

# Argument vectors, words separated by zero bytes.
words() { printf '%s\0' "$@" | head -c -1; }
words -L core.dll game.bin > "$out/command_line/core_and_content"
words --menu -v > "$out/command_line/menu"
words -c my.cfg --appendconfig 'a.cfg|b.cfg' -s saves -S states game.zip > "$out/command_line/config"
words -N 1 -A 2 -d 3:5 --port 0x10 --nick pat --check-frames 012 --stateless > "$out/command_line/netplay_ports"
words -C host.example --port 55435 --nick somebody > "$out/command_line/connect"
words --subsystem sgb a.gb b.sgb --max-frames 100 --max-frames-ss --max-frames-ss-path shot.png > "$out/command_line/subsystem"
words -P movie.bsv --eof-exit -M noload-nosave --ups fix.ups --bps fix.bps --ips fix.ips --no-patch g.bin > "$out/command_line/movie_patch"
words -r out.mkv --recordconfig rec.cfg --size 640x480 -f --sram-mode noload-save x.bin > "$out/command_line/record"
words -H --bsvrecord m.bsv -F x --kelora > "$out/command_line/bad"

# Tracker modules: the test fixtures, from our own writer of the formats.
python3 "$here/../tests/fixtures/make_modules.py" "$work/modules"
cp "$work/modules"/*.xm "$work/modules"/*.s3m "$work/modules"/*.mod "$out/module/"

# WAV files as sox writes them: the canonical forms and the extended ones.
for form in "-c 1 -b 8 -e unsigned-integer" "-c 2 -b 16" "-c 1 -b 16 -r 22050" "-c 2 -b 24" "-c 1 -b 32 -e float" \
            "-c 3 -b 16"; do
  # shellcheck disable=SC2086
  sox -D -n -r 8000 $form "$out/wav/$(echo "$form" | tr -c 'a-z0-9' '_').wav" synth 0.01 sine 440
done
