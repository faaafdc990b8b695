# shellcheck shell=bash
# Shared by the benchmark scripts: the shared library, the repository's top
# folder SourceDir, and the build that a script measures.

# shellcheck source-path=SCRIPTDIR source=../tools/scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tools/scripts/common.sh"

SourceDir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly SourceDir

# Sets BuildDir to the script's BUILD_DIR argument Dir: "build" when empty,
# relative to the repository unless absolute.
set_build_dir() {
    BuildDir=${1:-build}
    [[ $BuildDir == /* ]] || BuildDir=$SourceDir/$BuildDir
}

# Loads the build's figures of the scripts (load_script_values), from BuildDir
# unless TALLYBROOK_SCRIPT_VALUES names another file.
load_build_values() {
    TALLYBROOK_SCRIPT_VALUES=${TALLYBROOK_SCRIPT_VALUES:-$BuildDir/tests/lib/script-values.sh}
    load_script_values
}

# Sets BuildDir in a private network namespace (tools/scripts/netns-enter.sh)
# where the script runs again from the top: called with the script's
# arguments, from outside it re-runs the script there, and there it takes the
# build folder that it passed on.
#   enter_private_network "$@"
enter_private_network() {
    if [[ "${1:-}" != --inside ]]; then
        set_build_dir "${1:-}"
        exec "$SourceDir/tools/scripts/netns-enter.sh" bash "$0" --inside "$BuildDir"
    fi
    BuildDir=$2
}
