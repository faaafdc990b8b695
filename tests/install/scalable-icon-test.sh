#!/bin/bash
# The scalable icon is the same picture as the 32x32 MAINICON: rendered at
# 32x32 it differs from it only in the anti-aliasing of a few corner pixels.
#
#   scalable-icon-test.sh SVG MAINICON
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=install-lib.sh
source "$(dirname "$0")/install-lib.sh"

[[ $# -eq 2 ]] || fail "usage: $0 SVG MAINICON"
readonly Svg=$1 MainIcon=$2
readonly IconSize=32
# Pixels may differ by this much in any channel and still count as the same,
readonly ChannelFuzz=5%
# and this many may differ by more.
readonly MaxDifferentPixels=4
skip_without rsvg-convert librsvg2-bin
skip_without compare imagemagick

make_work_dir icon

rsvg-convert -w "$IconSize" -h "$IconSize" "$Svg" -o "$WorkDir/svg.png" ||
    fail "rsvg-convert cannot render $Svg"
Different=$(compare -metric AE -fuzz "$ChannelFuzz" "$WorkDir/svg.png" "$MainIcon" null: 2>&1) ||
    [[ $? -eq 1 ]] || fail "compare cannot read the icons: $Different"
((Different <= MaxDifferentPixels)) ||
    fail "$Different of the $((IconSize * IconSize)) pixels differ from the MAINICON"
ok "rendered at ${IconSize}x$IconSize, $Different pixels differ from the MAINICON"
