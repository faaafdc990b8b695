#!/bin/sh
# Placeholder until the window lands: say how to try the sample service.
set -eu
build="${1:-build}"
echo "Built into $build. Start the sample hiscore service with:"
echo "  $build/tools/sample-server/tallybrook-sample-server 127.0.0.1:8080"
