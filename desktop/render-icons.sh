#!/usr/bin/env bash
# Renders the larger desktop icons from the program's 64x64 icon, resources/icon.png.
# Re-run it whenever that icon changes and commit the results; running it again on the same
# icon writes the same files. Needs ImageMagick.
#
#   desktop/render-icons.sh
#
# Writes desktop/icons/<size>x<size>/tavrel.png for each size below. The 64x64 icon itself is
# installed straight from resources/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$here/../resources/icon.png
sizes=(128 256)

if command -v magick >/dev/null; then
    convert=(magick)
else
    convert=(convert)
fi

for size in "${sizes[@]}"; do
    out=$here/icons/${size}x${size}/tavrel.png
    mkdir -p "$(dirname "$out")"
    # Whole-number steps with the point filter keep every pixel of the drawing sharp, the name
    # band included. No time stamps or profiles, so an unchanged icon gives unchanged bytes.
    "${convert[@]}" "$source" -filter point -resize "${size}x${size}" -strip \
        -define png:exclude-chunks=date,time "PNG32:$out"
done
