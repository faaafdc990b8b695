#!/bin/bash
# The scalable icon is the same picture as each of the icon's bitmaps: rendered
# at a bitmap's size it differs from it at most in the anti-aliasing of a few
# corner pixels.
#
#   scalable-icon-test.sh SVG ICON_DIR
#
# ICON_DIR holds the bitmaps, Tallybrook-SIZE.png.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=install-lib.sh
source "$(dirname "$0")/install-lib.sh"

[[ $# -eq 2 ]] || fail "usage: $0 SVG ICON_DIR"
readonly Svg=$1 IconDir=$2
# Pixels may differ by this much in any channel and still count as the same,
readonly ChannelFuzz=5%
# and this many may differ by more.
readonly MaxDifferentPixels=4
skip_without rsvg-convert librsvg2-bin
skip_without compare imagemagick
skip_without identify imagemagick

make_work_dir icon

for Size in "${IconSizes[@]}"; do
    Bitmap="$IconDir/Tallybrook-$Size.png"
    [[ "$(identify -format '%wx%h' "$Bitmap")" == "${Size}x$Size" ]] ||
        fail "$(basename "$Bitmap") is not ${Size}x$Size"
    rsvg-convert -w "$Size" -h "$Size" "$Svg" -o "$WorkDir/svg.png" ||
        fail "rsvg-convert cannot render $Svg"
    Different=$(compare -metric AE -fuzz "$ChannelFuzz" "$WorkDir/svg.png" "$Bitmap" null: 2>&1) ||
        [[ $? -eq 1 ]] || fail "compare cannot read the icons: $Different"
    ((Different <= MaxDifferentPixels)) ||
        fail "$Different of the $((Size * Size)) pixels differ from $(basename "$Bitmap")"
    ok "rendered at ${Size}x$Size, $Different pixels differ from its bitmap"
done
