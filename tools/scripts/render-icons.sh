#!/bin/bash
# Renders the scalable icon into the bitmaps the program carries and installs,
# one per size it offers (src/window/app/Tallybrook-SIZE.png). Run it after a
# change to the picture; the install checks compare each bitmap with the
# picture rendered at its size.
#
#   render-icons.sh
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "$0")/common.sh"

Sources=$(dirname "$0")/../..
readonly Sources
readonly Svg=$Sources/packaging/org.example.Tallybrook.svg
require_tools rsvg-convert
for Size in "${IconSizes[@]}"; do
    rsvg-convert -w "$Size" -h "$Size" "$Svg" -o "$Sources/src/window/app/Tallybrook-$Size.png"
done
echo "rendered ${IconSizes[*]}"
