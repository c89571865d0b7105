#!/usr/bin/env bash
# Runs fuzz targets of build/fuzz for the given seconds (default 60) and fails on any
# crash, leak or time-out, naming the input that reproduces it. Names after the seconds
# pick targets (xmpp_stream host_frames …); without them every target runs. FUZZ_TIMEOUT
# (seconds, default 10) is the time one input may take: raise it on a machine busy with
# other work, where a starved run would be reported as a time-out.
# A target fuzz_<name> is built from <folder>/fuzz/<name>.cpp; its seeds, when there are
# any, are in <folder>/fuzz/<name>_seeds/ and its dictionary in <folder>/fuzz/<name>.dict.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
bin=build/fuzz/fuzz
work=build/fuzz/runs
mkdir -p "$work"
failed=0
if [ "$#" -gt 0 ]; then
  targets=("${@/#/$bin/fuzz_}")
else
  targets=("$bin"/fuzz_*)
fi
for target in "${targets[@]}"; do
  if [ ! -x "$target" ]; then
    echo "no fuzz target $target" >&2
    failed=1
    continue
  fi
  name="${target##*/fuzz_}"
  source=$(ls -- */fuzz/"$name".cpp */*/fuzz/"$name".cpp 2>/dev/null | head -n 1 || true)
  folder="${source%/*}"
  corpus="$work/$name/corpus"
  mkdir -p "$corpus" "$work/$name/artifacts"
  args=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" "$corpus")
  [ -n "$folder" ] && [ -d "$folder/${name}_seeds" ] && args+=("$folder/${name}_seeds")
  [ -n "$folder" ] && [ -f "$folder/$name.dict" ] && args+=(-dict="$folder/$name.dict")
  printf '%-24s ' "$name"
  if "$target" "${args[@]}" >"$work/$name/log.txt" 2>&1; then
    grep -a -m1 'stat::number_of_executed_units' "$work/$name/log.txt" | awk '{print $2 " runs"}'
  else
    failed=1
    echo "FAILED — reproducer: $(ls -t "$work/$name/artifacts/"* 2>/dev/null | head -n 1)"
    echo "  log: $work/$name/log.txt"
  fi
done
exit "$failed"
