#!/usr/bin/env bash
# Draws the wallet's mark (a gold V on a dark rounded square) and writes the two image assets:
#   ../vrnt.png              256 x 256 logo
#   ../tray/tray_icon.ico    16, 32 and 48 px, 32 bits per pixel
# The mark is drawn once at 1024 px and scaled down, so every size comes from the same geometry.
# Needs ImageMagick 6 (`convert`). Run from anywhere: ./assets/src/make_icons.sh
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
assets="$(dirname "$here")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

dark='#0A0A0A'
gold_light='#F0D77A'
gold='#D4AF37'
gold_deep='#B8960C'

# Geometry in a 256-unit box, scaled by 4 for the master image.
s=4
p() { echo "$(($1 * s)),$(($2 * s))"; }

# The V: two slanted strokes meeting in a flat foot.
v_shape="polygon $(p 50 62) $(p 98 62) $(p 128 158) $(p 158 62) $(p 206 62) $(p 152 202) $(p 104 202)"

# Gold with a soft vertical sheen, cut to the V's outline.
convert -size $((256 * s))x$((256 * s)) gradient:"$gold_light"-"$gold_deep" \
    \( -size $((256 * s))x$((256 * s)) xc:black -fill white -draw "$v_shape" \) \
    -alpha off -compose CopyOpacity -composite "$work/v.png"

# Dark rounded square with a thin gold rim, then the V on top.
convert -size $((256 * s))x$((256 * s)) xc:none \
    -fill "$dark" -stroke "$gold" -strokewidth $((6 * s)) \
    -draw "roundrectangle $(p 8 8) $(p 247 247) $((48 * s)),$((48 * s))" \
    "$work/v.png" -compose Over -composite "$work/master.png"

convert "$work/master.png" -filter Lanczos -resize 256x256 -strip PNG32:"$assets/vrnt.png"

# The tray sizes drop the rim: at 16 px it would only blur the edge of the square.
convert -size $((256 * s))x$((256 * s)) xc:none -fill "$dark" \
    -draw "roundrectangle $(p 0 0) $(p 255 255) $((56 * s)),$((56 * s))" \
    "$work/v.png" -compose Over -composite "$work/tray_master.png"
for size in 16 32 48; do
    convert "$work/tray_master.png" -filter Box -resize ${size}x${size} -strip PNG32:"$work/tray_$size.png"
done
mkdir -p "$assets/tray"
convert "$work/tray_16.png" "$work/tray_32.png" "$work/tray_48.png" \
    "$assets/tray/tray_icon.ico"
echo "wrote $assets/vrnt.png and $assets/tray/tray_icon.ico"
