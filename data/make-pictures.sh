#!/bin/sh
# Recreates the window icon and the two logo pictures the program expects in
# its working directory. Needs ImageMagick 6 (convert) and the DejaVu fonts.
set -eu
cd "$(dirname "$0")"

dark='#1f2a44'
light='#f2f4f7'
accent='#d9822b'
font=DejaVu-Sans-Bold
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The mark: a dark rounded square with a light "V" and an orange base line.
mark() {
    size=$1
    convert -size "${size}x${size}" xc:none \
        -fill "$dark" -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $((size / 6)),$((size / 6))" \
        -fill "$accent" -draw "rectangle $((size / 5)),$((size * 4 / 5)) $((size * 4 / 5)),$((size * 4 / 5 + size / 12))" \
        -fill "$light" -font "$font" -pointsize $((size * 3 / 4)) -gravity center -annotate +0-$((size / 16)) V \
        "$2"
}

# logo WIDTH HEIGHT MARK-SIZE OUTPUT: the mark at the left, the name fitted
# into the room beside it.
logo() {
    mark "$3" "$tmp/mark.png"
    room=$(($1 - $3 - 3 * $2 / 10))
    convert -background none -fill "$dark" -font "$font" -size "${room}x$(($3 * 3 / 5))" -gravity west \
        label:VANTREL "$tmp/name.png"
    convert -size "${1}x${2}" "xc:$light" \
        "$tmp/mark.png" -gravity west -geometry +$(($2 / 10))+0 -composite \
        "$tmp/name.png" -gravity west -geometry +$(($3 + 2 * $2 / 10))+0 -composite \
        -depth 8 -strip -define png:exclude-chunk=date,time "$4"
}

logo 200 80 52 gif:vantrel_full_dark_logo_small.gif
logo 300 110 76 png:vantrel_full_dark_logo_small.png

mark 32 "$tmp/icon32.png"
mark 16 "$tmp/icon16.png"
convert "$tmp/icon32.png" "$tmp/icon16.png" -strip vantrel_icon.ico
