# Sourced by scripts/run and scripts/test from the tree's top: what their builds share.
#  - cmake_options: the options every build folder is configured with. ccache finds a compilation made
#    in another clone of the tree: it rewrites the paths under CCACHE_BASEDIR (the real path of the top,
#    as the compiler's working folder is real) to relative ones, and with -fdebug-prefix-map mapping the
#    top to "." the debug information names no clone, so the build folder is not part of the key.
#  - step COMMAND...: runs a build step with its output held back; when the step fails, the output is
#    shown and the script ends with the step's exit code.
#  - progress_step COMMAND...: the same for a build, which also says how far it has got: a line for
#    every 5 % of its steps, read from ninja's "[DONE/TOTAL]" status, once it has 20 steps or more (a
#    first build runs for many minutes); a build with little or nothing to do stays quiet.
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

progress_step() {
  local log status code
  log=$(mktemp)
  status=$(mktemp)
  { code=0; NINJA_STATUS='[%f/%t] ' "$@" 2>&1 || code=$?; echo "$code" >"$status"; } | tee "$log" | build_progress
  code=$(cat "$status")
  if [ "$code" -ne 0 ]; then
    cat "$log" >&2
    echo "scripts/$(basename "$0"): this step failed with exit code $code: $*" >&2
  fi
  rm -f "$log" "$status"
  [ "$code" -eq 0 ] || exit "$code"
}

# The lines of progress_step from the build's output. A new total (the build tool run again after a
# regeneration) counts from where that run stands.
build_progress() {
  awk -v name="scripts/$(basename "$0")" '
    /^\[[0-9]+\/[0-9]+\] / {
      split(substr($0, 2, index($0, "]") - 2), n, "/")
      done = n[1] + 0; total = n[2] + 0
      if (total != seen) { seen = total; shown = int(done * 20 / total) }
      if (total < 20) next
      part = int(done * 20 / total)
      if (part > shown) {
        shown = part
        printf "%s: built %d%% (%d of %d steps)\n", name, part * 5, done, total
        fflush()
      }
    }'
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
