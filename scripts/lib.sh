# The scripts' shared helpers; sourced, not run. Before sourcing, a script
# sets `ob_name`, the prefix of its messages ("scripts/release"); `log` names
# the file that run writes to, `times` the one that timed adds to.
#   say TEXT...             a message on standard error
#   fail TEXT...            the message, then exit 1
#   run COMMAND...          output to $log; on failure its last lines, then exit 1
#   timed LABEL COMMAND...  runs it and adds how long it took to $times
#   configure_build PRESET [CMAKE ARGUMENTS...]
#                           configures the preset's build folder (CMakePresets.json)
# shellcheck shell=bash

ob_root="$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)"

say() { echo "${ob_name:-${0##*/}}: $*" >&2; }
fail() {
  say "$*"
  exit 1
}

run() {
  if ! "$@" </dev/null >>"$log" 2>&1; then
    say "'$*' failed; the last lines of $log:"
    tail -n 40 "$log" >&2
    exit 1
  fi
}

timed() {
  local label="$1" start=$SECONDS
  shift
  "$@"
  local s=$((SECONDS - start))
  printf '%-28s %3dm%02ds\n' "$label" $((s / 60)) $((s % 60)) | tee -a "$times" >&2
}

# A field ("binaryDir", "generator") of a preset of CMakePresets.json, which
# writes one member per line.
preset_field() {  # preset field
  awk -v name="\"$1\"" -v field="\"$2\"" '
    $1 == "\"name\":" { gsub(/[",]/, "", $2); current = "\"" $2 "\"" }
    current == name && $1 == field ":" { sub(/^[^:]*: *"/, ""); sub(/",? *$/, ""); print; exit }
  ' "$ob_root/CMakePresets.json"
}

# The one rule for reusing a build folder: it is reused when its cache was
# made from this source folder by its preset's generator; otherwise (moved
# clone, a folder made by hand with another generator) its cache is cleared
# and it is configured afresh. The build's own files stay, so that a cleared
# folder rebuilds only what changed.
configure_build() {  # preset [cmake arguments...]
  local preset="$1" dir generator cache
  shift
  dir="$(preset_field "$preset" binaryDir)"
  dir="${dir//\$\{sourceDir\}/$ob_root}"
  generator="$(preset_field "$preset" generator)"
  cache="$dir/CMakeCache.txt"
  if [ -f "$cache" ] && ! { grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$ob_root" "$cache" &&
                            grep -qxF "CMAKE_GENERATOR:INTERNAL=$generator" "$cache"; }; then
    rm -rf "$cache" "$dir/CMakeFiles"
  fi
  (cd "$ob_root" && cmake --preset "$preset" "$@") </dev/null
}
