#!/usr/bin/env bash
# Times the whole vorudizo-cli run against another command on the same
# images, with repeated runs: through hyperfine when it is installed (Debian
# package hyperfine), otherwise with a loop of its own.
#
# Usage: bench/compare_cli.sh [-r RUNS] [-b BUILD_DIR] 'OTHER COMMAND' [IMAGE...]
#   OTHER COMMAND   run through the shell; {images} in it stands for the image
#                   list, which is appended when {images} is absent
#   IMAGE...        default: samples/*.png
#   -r RUNS         timed runs of each command (default 10), after one warm-up
#   -b BUILD_DIR    where vorudizo-cli was built (default build)
# Example: compare this build with an older one
#   bench/compare_cli.sh 'build-old/tools/vorudizo-cli --quiet --out /tmp/old'
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10
build=build
usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; }
while getopts "r:b:h" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    h) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [[ $# -lt 1 ]]; then
  echo "compare_cli.sh: no command to compare with (see -h)" >&2
  exit 2
fi
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "compare_cli.sh: -r needs a whole number of runs, got '$runs'" >&2
  exit 2
fi
other=$1
shift
images=("$@")
[[ ${#images[@]} -eq 0 ]] && images=(samples/*.png)

cli=$build/tools/vorudizo-cli
if [[ ! -x $cli ]]; then
  echo "compare_cli.sh: $cli not found; build first (bash scripts/demo.sh builds into build/)" >&2
  exit 2
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
quoted_images=$(printf '%q ' "${images[@]}")
ours="$(printf '%q' "$cli") --quiet --out $(printf '%q' "$scratch") $quoted_images"
if [[ $other == *"{images}"* ]]; then
  theirs=${other//\{images\}/$quoted_images}
else
  theirs="$other $quoted_images"
fi

echo "images: ${#images[@]}, runs: $runs"
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --warmup 1 --runs "$runs" --command-name vorudizo-cli "$ours" --command-name other "$theirs"
  exit 0
fi

# Milliseconds of wall time of every run of one command, one per line.
time_runs() {
  local command=$1 i start end
  bash -c "$command" >/dev/null 2>&1 || { echo "compare_cli.sh: failed: $command" >&2; return 1; }
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    bash -c "$command" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done
}

# "mean min max" in milliseconds from microsecond samples.
summarise() {
  awk '{ s += $1; if (NR == 1 || $1 < lo) lo = $1; if ($1 > hi) hi = $1 }
       END { printf "%.2f %.2f %.2f\n", s / NR / 1000, lo / 1000, hi / 1000 }'
}

read -r ours_mean ours_min ours_max < <(time_runs "$ours" | summarise)
read -r theirs_mean theirs_min theirs_max < <(time_runs "$theirs" | summarise)
printf '%-14s mean %9.2f ms   min %9.2f ms   max %9.2f ms\n' vorudizo-cli "$ours_mean" "$ours_min" "$ours_max"
printf '%-14s mean %9.2f ms   min %9.2f ms   max %9.2f ms\n' other "$theirs_mean" "$theirs_min" "$theirs_max"
awk -v a="$ours_mean" -v b="$theirs_mean" 'BEGIN { if (a > 0) printf "other / vorudizo-cli = %.2f\n", b / a }'
