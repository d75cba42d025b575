# Sourced by scripts/run and scripts/test from the tree's top: what their builds share.
#  - cmake_options: the options every build folder is configured with. ccache finds a compilation made
#    in another clone of the tree: it rewrites the paths under CCACHE_BASEDIR (the real path of the top,
#    as the compiler's working folder is real) to relative ones, and with -fdebug-prefix-map mapping the
#    top to "." the debug information names no clone, so the build folder is not part of the key.
#  - step COMMAND...: runs a build step with its output held back; when the step fails, the output is
#    shown and the script ends with the step's exit code.
top=$(pwd -P)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}
cmake_options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=${CXXFLAGS:-} -fdebug-prefix-map=$top=.")

step() {
  local log code=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || code=$?
  if [ "$code" -ne 0 ]; then
    cat "$log" >&2
    echo "scripts/$(basename "$0"): this step failed with exit code $code: $*" >&2
  fi
  rm -f "$log"
  [ "$code" -eq 0 ] || exit "$code"
}

# XDG_RUNTIME_DIR for Qt when the session has none: a folder of the user's own (Qt wants mode 0700),
# so that Qt does not warn on every start.
runtime_dir() {
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -p "$1"
    chmod 700 "$1"
    export XDG_RUNTIME_DIR=$top/$1
  fi
}
