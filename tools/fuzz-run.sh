#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz for the given seconds (default 60) and fails on the
# first crash, leak or time-out, naming the input that reproduces it.
# A target fuzz_<name> is built from <folder>/fuzz/<name>.cpp; its seeds, when there are
# any, are in <folder>/fuzz/<name>_seeds/ and its dictionary in <folder>/fuzz/<name>.dict.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bin=build/fuzz/fuzz
work=build/fuzz/runs
mkdir -p "$work"
failed=0
for target in "$bin"/fuzz_*; do
  [ -x "$target" ] || continue
  name="${target##*/fuzz_}"
  source=$(ls -- */fuzz/"$name".cpp */*/fuzz/"$name".cpp 2>/dev/null | head -n 1 || true)
  folder="${source%/*}"
  corpus="$work/$name/corpus"
  mkdir -p "$corpus" "$work/$name/artifacts"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$work/$name/artifacts/" "$corpus")
  [ -n "$folder" ] && [ -d "$folder/${name}_seeds" ] && args+=("$folder/${name}_seeds")
  [ -n "$folder" ] && [ -f "$folder/$name.dict" ] && args+=(-dict="$folder/$name.dict")
  printf '%-24s ' "$name"
  if "$target" "${args[@]}" >"$work/$name/log.txt" 2>&1; then
    grep -m1 'stat::number_of_executed_units' "$work/$name/log.txt" | awk '{print $2 " runs"}'
  else
    failed=1
    echo "FAILED — reproducer: $(ls -t "$work/$name/artifacts/"* 2>/dev/null | head -n 1)"
    echo "  log: $work/$name/log.txt"
  fi
done
exit "$failed"
