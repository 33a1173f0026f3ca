#!/bin/bash
# Draws the pictures compiled into the program: the thumbnail placeholder, the decorative
# satellite picture and the program's icon. Needs ImageMagick's convert and the DejaVu
# fonts (fonts-dejavu-core). Writes placeholder.jpg, satellite.jpg and icon.png beside
# this script.
set -euo pipefail

out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A DejaVu Sans face, e.g. "bold:oblique", and its file's usual name as a fallback.
font() {
    local path
    path=$(fc-match -f '%{file}' "DejaVu Sans:$1" 2>/dev/null || true)
    case "$path" in
    */DejaVuSans-*) ;;
    *) path="/usr/share/fonts/truetype/dejavu/$2" ;;
    esac
    [ -f "$path" ] || { echo "font $2 not found" >&2; exit 1; }
    echo "$path"
}
boldOblique=$(font bold:oblique DejaVuSans-BoldOblique.ttf)
bold=$(font bold DejaVuSans-Bold.ttf)

# Placeholder: the size of the preview area, three centred words about 30 px high.
convert -size 512x270 xc:'#d4d4d4' -font "$boldOblique" -pointsize 40 -fill '#0000ff' \
    -gravity center -annotate +0-44 'No' -annotate +0+0 'Thumbnail' -annotate +0+44 'Available' \
    -strip -sampling-factor 1x1 -quality 92 "$out/placeholder.jpg"

# The satellite, drawn once large enough for both pictures: two solar panels on struts, a
# gold body, a dish and an antenna with a red tip.
convert -size 140x80 xc:none \
    -fill '#1c2f6e' -stroke '#9aa8c8' -strokewidth 1 \
    -draw "rectangle 2,28 50,52" -draw "rectangle 90,28 138,52" \
    -stroke '#4a64a8' \
    -draw "line 14,28 14,52 line 26,28 26,52 line 38,28 38,52 line 2,40 50,40" \
    -draw "line 102,28 102,52 line 114,28 114,52 line 126,28 126,52 line 90,40 138,40" \
    -stroke '#c0c0c0' -strokewidth 2 -draw "line 50,40 58,40 line 82,40 90,40" \
    -stroke '#7a5a10' -strokewidth 1 -fill '#d8a830' -draw "rectangle 58,26 82,56" \
    -fill '#f0c850' -stroke none -draw "rectangle 60,28 70,54" \
    -stroke '#d0d0d0' -strokewidth 1 -fill '#e8e8e8' -draw "ellipse 70,20 9,4 0,360" \
    -draw "line 70,24 70,26 line 70,16 70,8" \
    -fill '#ff4040' -stroke none -draw "circle 70,7 70,9" \
    -background none -rotate -18 satellite.png

# A scene of width x height: dark space with the given stars, and the Earth, a disc of
# radius r centred at cx,cy below the picture, with its land, clouds and a glowing rim.
# Arguments: width height cx cy r glowWidth glowBlur stars land clouds oceanShift output
scene() {
    local w=$1 h=$2 cx=$3 cy=$4 r=$5 glowWidth=$6 glowBlur=$7 stars=$8 land=$9 clouds=${10}
    local shift=${11} output=${12}
    convert -size "${w}x${h}" gradient:'#01020a'-'#0c1a40' -draw "$stars" space.png
    convert -size "${w}x${h}" radial-gradient:'#3f8fe0'-'#0a2a6a' -distort SRT "$shift" \
        \( -size "${w}x${h}" xc:none -draw "$land" -blur 0x1.5 \) -compose Over -composite \
        \( -size "${w}x${h}" xc:none -fill '#ffffffb0' -draw "$clouds" -blur 0x2.5 \) \
        -compose Over -composite ocean.png
    convert -size "${w}x${h}" xc:black -fill white -draw "circle $cx,$cy $cx,$((cy - r))" mask.png
    convert ocean.png mask.png -alpha off -compose CopyOpacity -composite earth.png
    convert -size "${w}x${h}" xc:none -fill none -stroke '#8fd0ff' -strokewidth "$glowWidth" \
        -draw "circle $cx,$cy $cx,$((cy - r - 2))" -blur "0x$glowBlur" glow.png
    convert space.png glow.png -compose Screen -composite earth.png -compose Over -composite \
        "$output"
}

# Decorative picture of the main window.
scene 180 236 60 560 390 5 4 \
    "fill #ffffff circle 12,14 13,14 circle 71,9 72,9 circle 150,12 151,12 circle 8,104 9,104
     circle 160,92 161,92 circle 30,150 31,150
     fill #b8c4e0 point 40,30 point 103,22 point 166,40 point 131,52 point 22,61 point 55,118
     point 172,130 point 90,140 point 140,160 point 118,6 point 60,70 point 172,186 point 4,180" \
    "fill #3d7d3a
     polygon 0,201 9,196 22,194 31,197 42,196 50,201 53,208 47,214 44,221 33,224 24,222 14,226 0,224
     polygon 94,222 104,214 116,210 122,205 134,204 146,207 158,206 168,211 180,210 180,236 98,236 92,230
     fill #8a7a45 polygon 128,216 138,211 148,212 156,218 150,223 138,224" \
    "ellipse 70,198 26,4 0,360 ellipse 130,222 30,5 0,360 ellipse 20,214 16,3 0,360
     ellipse 160,200 14,3 0,360" \
    "0,0 1.0 0 -30,72" space-large.png
convert space-large.png satellite.png -geometry +12+40 -compose Over -composite \
    -strip -quality 92 "$out/satellite.jpg"

# The icon: the same scene small, with a band at its foot carrying the program's name.
scene 64 64 20 210 170 3 1.5 \
    "fill #ffffff point 6,6 point 27,4 point 55,9 point 4,24 point 59,30 point 40,14" \
    "fill #3d7d3a polygon 0,46 8,43 16,45 18,50 10,52 0,52 polygon 38,50 46,45 58,44 64,46 64,52 40,52" \
    "ellipse 28,47 8,1 0,360" \
    "0,0 1.6 0 -12,22" space-small.png
convert satellite.png -resize 54x satellite-small.png
convert space-small.png satellite-small.png -geometry +5+3 -compose Over -composite \
    -fill '#0a1a4a' -draw "rectangle 0,50 63,63" -fill '#6fa8ff' -draw "line 0,50 63,50" \
    -font "$bold" -pointsize 10 -fill white -gravity south -annotate +0+1 'Tavrel' \
    -alpha off -strip -type TrueColor -define png:color-type=2 "PNG24:$out/icon.png"
