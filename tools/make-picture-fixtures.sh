#!/usr/bin/env bash
# Makes the picture loader's test fixtures in tests/fixtures/pictures/: a few
# tiny valid pictures from ImageMagick, and damaged ones made from them by byte
# surgery, each named after the fault it reproduces. The results are
# committed; run this again only to change them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/tests/fixtures/pictures"
mkdir -p "$out"
cd "$out"
export LC_ALL=C

# Byte offset of the first occurrence of a marker given as \xNN\xNN.
offset_of() {
  grep -obUaP "$1" "$2" | head -n 1 | cut -d: -f1
}
# Writes the bytes of a printf format at an offset, in place.
poke() {
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
# Bytes [from, to) of a file.
slice() {
  tail -c +$(($2 + 1)) "$1" | head -c $(($3 - $2))
}

# Valid pictures.
# Two-tone pictures split on an 8-row boundary, so that even a 1/8 decode keeps
# pure colours in its first and last rows.
convert -size 64x24 xc:red -size 64x24 xc:blue -append -strip -quality 90 -sampling-factor 2x2 baseline-64x48.jpg
convert -size 160x120 gradient:yellow-navy -strip -quality 90 -interlace JPEG progressive-160x120.jpg
convert -size 40x16 xc:white -size 40x14 xc:black -append -strip -colorspace Gray -quality 90 grayscale-40x30.jpg
convert -size 24x16 xc:red -strip -colorspace CMYK -quality 95 cmyk-adobe-red-24x16.jpg
convert -size 40x30 gradient:'#00ff00-#000080' -strip BMP3:bitmap-40x30.bmp
convert -size 16x16 xc:'#0000ff' -strip icon-16x16.ico
cp baseline-64x48.jpg upper-case-extension.JPG
cp baseline-64x48.jpg jpeg-with-png-extension.png

# Not pictures at all.
printf 'This is not a picture.\n' > text-named-jpg.jpg
printf 'This is not a picture.\n' > text-named-bmp.bmp
: > empty.jpg

# Cut after the frame header: libjpeg finds no scan before the file ends.
sof=$(offset_of '\xff\xc0' baseline-64x48.jpg)
head -c $((sof + 2 + 17)) baseline-64x48.jpg > truncated-after-sof.jpg

# Cut in the middle of the compressed data.
sos=$(offset_of '\xff\xda' baseline-64x48.jpg)
size=$(stat -c %s baseline-64x48.jpg)
head -c $(((sos + size) / 2)) baseline-64x48.jpg > truncated-in-scan.jpg

# All of the picture but the two bytes of the end marker.
head -c $((size - 2)) baseline-64x48.jpg > missing-end-marker.jpg

# A frame header of height 0 (which only a DNL marker could complete).
cp baseline-64x48.jpg zero-height-in-sof.jpg
poke zero-height-in-sof.jpg $((sof + 5)) '\x00\x00'

# A frame header claiming 65000 x 65000 over the 64 x 48 picture's data.
cp baseline-64x48.jpg huge-header-65000x65000.jpg
poke huge-header-65000x65000.jpg $((sof + 5)) '\xfd\xe8\xfd\xe8'

# A progressive file claiming 30000 x 30000: even decoded at 1/8 its
# coefficients alone (two bytes a sample at full size) would take gigabytes.
cp progressive-160x120.jpg huge-progressive-30000x30000.jpg
sof2=$(offset_of '\xff\xc2' progressive-160x120.jpg)
poke huge-progressive-30000x30000.jpg $((sof2 + 5)) '\x75\x30\x75\x30'

# A progressive file whose first scan is repeated 150 times: libjpeg only warns
# about the odd progression and would go on reading scans.
convert -size 16x16 gradient:red-blue -strip -quality 90 -interlace JPEG progressive-16x16.jpg
first=$(offset_of '\xff\xda' progressive-16x16.jpg)
second=$(tail -c +$((first + 3)) progressive-16x16.jpg | grep -obUaP '\xff\xda' | head -n 1 | cut -d: -f1)
second=$((first + 2 + second))
{
  head -c "$first" progressive-16x16.jpg
  for _ in $(seq 150); do slice progressive-16x16.jpg "$first" "$second"; done
  tail -c +$((first + 1)) progressive-16x16.jpg
} > endless-progressive-scans.jpg
rm progressive-16x16.jpg

# A bitmap whose pixel rows stop halfway.
bmpsize=$(stat -c %s bitmap-40x30.bmp)
head -c $((bmpsize / 2)) bitmap-40x30.bmp > truncated-rows.bmp

# A phone photo stored sideways for each EXIF orientation: the upright picture
# is 64 x 32 with red, green, blue and yellow quadrants (top left, top right,
# bottom left, bottom right); each file stores it so that a viewer applying
# the orientation shows it upright again.
convert \( -size 32x16 xc:red -size 32x16 xc:lime +append \) \
  \( -size 32x16 xc:blue -size 32x16 xc:yellow +append \) -append upright.png
stored_ops=("" "" "-flop" "-rotate 180" "-flip" "-transpose" "-rotate -90" "-transverse" "-rotate 90")
for o in 1 2 3 4 5 6 7 8; do
  # shellcheck disable=SC2086
  convert upright.png ${stored_ops[$o]} -strip -quality 95 -sampling-factor 1x1 "exif-orientation-$o.jpg"
  exiftool -q -overwrite_original -n -Orientation="$o" "exif-orientation-$o.jpg"
done
rm upright.png

ls -l "$out"
