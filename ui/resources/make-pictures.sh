#!/usr/bin/env bash
# Draws the window's pictures with ImageMagick; the PNGs beside this script are its
# output and go into the program through dorvek.qrc, the desktop's icons into
# dist/icons/. Run it again after a change.
set -euo pipefail
cd "$(dirname "$0")"
IM=/usr/bin/convert
FONT=Liberation-Sans-Bold

# The program's icon: a table whose rows go out as a sheet. Drawn on a 32 x 32
# grid; icon SIZE gives the drawing at SIZE x SIZE pixels.
icon() {
  local size=$1 s
  s="$(awk -v n="$1" 'BEGIN { printf "scale %g,%g ", n / 32, n / 32 }')"
  [ "$size" -eq 32 ] && s=""
  $IM -size "${size}x${size}" xc:none \
    -fill '#FFFFFF' -stroke '#000080' -draw "${s}rectangle 2,3 22,25" \
    -fill '#000080' -stroke none -draw "${s}rectangle 3,4 21,8" \
    -stroke '#808080' -draw "${s}line 3,13 21,13" -draw "${s}line 3,18 21,18" \
    -draw "${s}line 9,9 9,24" -draw "${s}line 15,9 15,24" \
    -fill '#008000' -stroke '#004000' -draw "${s}polygon 17,19 24,19 24,15 31,22 24,29 24,25 17,25" \
    "${@:2}"
}
# The window's, 32 x 32 in 16 colours; the desktop's, for menus and file managers.
icon 32 -colors 16 PNG8:icon.png
for size in 48 128 256; do
  mkdir -p "../../dist/icons/${size}x${size}"
  icon "$size" PNG32:"../../dist/icons/${size}x${size}/dorvek.png"
done

# The Start button's picture, 32 x 32: a database drum, an arrow, a sheet.
$IM -size 32x32 xc:none \
  -fill '#C08000' -stroke '#603000' -draw 'rectangle 1,7 12,24' \
  -draw 'ellipse 6.5,24 5.5,2.5 0,180' -fill '#F0C040' -draw 'ellipse 6.5,7 5.5,2.5 0,360' \
  -stroke '#603000' -draw 'line 1,13 12,13' -draw 'line 1,19 12,19' \
  -fill '#00A000' -stroke '#005000' -draw 'polygon 13,13 18,13 18,10 23,15.5 18,21 18,18 13,18' \
  -fill '#FFFFFF' -stroke '#006000' -draw 'rectangle 22,4 31,27' \
  -stroke '#00A000' -draw 'line 23,9 30,9' -draw 'line 23,14 30,14' -draw 'line 23,19 30,19' -draw 'line 23,24 30,24' \
  -draw 'line 26,5 26,26' \
  PNG32:start.png

# The logo, 55 x 210 in 256 colours: the name upright on a deep blue band.
$IM -size 55x210 gradient:'#0A1E6E'-'#0F7F8F' \
  -fill '#F0C040' -stroke '#603000' -draw 'rectangle 16,14 38,36' \
  -draw 'ellipse 27,36 11,4 0,180' -fill '#FFE080' -draw 'ellipse 27,14 11,4 0,360' \
  -stroke '#603000' -draw 'line 16,22 38,22' -draw 'line 16,29 38,29' \
  \( -size 150x40 xc:none -font $FONT -pointsize 30 -fill '#FFFFFF' -stroke '#001040' -strokewidth 1 \
     -gravity center -annotate +0+0 'DORVEK' -rotate -90 \) -gravity north -geometry +0+50 -composite \
  -font $FONT -pointsize 13 -fill '#B0F0E0' -stroke none -gravity south -annotate +0+10 'v1.0' \
  -colors 256 PNG8:logo.png

ls -l icon.png start.png logo.png ../../dist/icons/*/dorvek.png
