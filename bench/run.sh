#!/usr/bin/env bash
# Runs the book benchmarks and, in the same run, cat and dd on the same 1,000,000-card book file:
# seven pairs of cat and a load taken in turn, with the median ratio load/cat and the slowest load
# beside the median; the growth of the load from 10,000 to 1,000,000 cards; and save/dd.
# Builds nothing: bench/run.sh [BUILD_DIR] (build/).
set -euo pipefail
build=$(realpath "${1:-build}")
bench=$build/bench/vab_bench_book
generate=$build/bench/vab_generate_book
for program in "$bench" "$generate"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build the benchmarks first (ninja -C $build vab_bench_book vab_generate_book)" >&2
    exit 1
  fi
done

# On the build tree's file system, so that cat, dd and the save share a disk.
data=$(mktemp -d "$build/bench-data.XXXXXX")
trap 'rm -rf "$data"' EXIT
book=$data/cards-1000000.abk
"$generate" 1000000 "$book"
echo "book file: $(stat -c %s "$book") bytes, 1000000 cards"

now() { date +%s%N; }
# Milliseconds of the fastest of N runs of a command.
fastest() {
  local runs=$1 best=
  shift
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(now)
    "$@"
    end=$(now)
    local ms=$(((end - start) / 1000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}
read_book() { cat "$book" >/dev/null; }
copy_book() { dd if="$book" of="$data/copy" bs=1M conv=fsync status=none; }
for count in 10000 100000; do "$generate" "$count" "$data/cards-$count.abk"; done

cat "$book" >/dev/null  # into the page cache, as the load will find it
dd_ms=$(fastest 5 copy_book)
rm -f "$data/copy"

# One load of a book, in milliseconds (the benchmark's own clock, so that starting it is not counted).
load_once() {
  VAB_BENCH_DIR=$data "$bench" --benchmark_filter="BM_LoadBook/$1/" --benchmark_min_time=0.000001 \
    --benchmark_format=csv 2>/dev/null | awk -F, '/BM_LoadBook/ { print $3 }'
}
# Seven pairs, cat then load, taken in turn so that both see the same machine.
pairs=()
for ((i = 0; i < 7; i++)); do
  cat_ms=$(fastest 1 read_book)
  load_ms=$(load_once 1000000)
  pairs+=("$cat_ms $load_ms")
done
# Growth: the fastest of five loads at each size.
fastest_load() {
  local best=
  for ((i = 0; i < 5; i++)); do
    local ms
    ms=$(load_once "$1")
    if [ -z "$best" ] || awk -v a="$ms" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$ms; fi
  done
  echo "$best"
}
load10k=$(fastest_load 10000)
load100k=$(fastest_load 100000)
load1m=$(fastest_load 1000000)

# Five repetitions of the save, so that it is taken as dd is: the fastest.
VAB_BENCH_DIR=$data "$bench" --benchmark_filter='BM_SaveBook/1000000' --benchmark_repetitions=5 \
  --benchmark_out="$data/results.csv" --benchmark_out_format=csv >/dev/null
save_ms=$(awk -F, '$1 == "\"BM_SaveBook/1000000/real_time\"" && (best == "" || $3 < best) { best = $3 } END { print best }' \
  "$data/results.csv")

echo
for ((i = 0; i < ${#pairs[@]}; i++)); do
  awk -v n=$((i + 1)) -v pair="${pairs[$i]}" 'BEGIN { split(pair, p, " ")
    printf "pair %d: cat %7.1f ms   load 1,000,000 cards %7.1f ms   load/cat %5.2f\n", n, p[1], p[2], p[2] / p[1] }'
done
# The middle value of a list of numbers, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio_median=$(printf '%s\n' "${pairs[@]}" | awk '{ print $2 / $1 }' | median)
load_median=$(printf '%s\n' "${pairs[@]}" | awk '{ print $2 }' | median)
load_slowest=$(printf '%s\n' "${pairs[@]}" | awk '{ print $2 }' | sort -g | tail -1)
awk -v r="$ratio_median" -v m="$load_median" -v w="$load_slowest" -v save="$save_ms" -v dd_ms="$dd_ms" \
    -v l10k="$load10k" -v l100k="$load100k" -v l1m="$load1m" 'BEGIN {
  printf "load/cat, median of 7 pairs       %5.2f (target 1.5)\n", r
  printf "slowest load / median load        %5.2f (target 2)\n", w / m
  printf "load 10,000 / 100,000 / 1,000,000 cards (fastest of 5): %.2f / %.2f / %.2f ms, x%.1f and x%.1f for x10 the cards\n", \
    l10k, l100k, l1m, l100k / l10k, l1m / l100k
  printf "dd bs=1M conv=fsync           %8.1f ms\n", dd_ms
  printf "save 1,000,000 cards          %8.1f ms   save/dd  %5.2f (target 2)\n", save, save / dd_ms
}'
