#!/usr/bin/env bash
# Builds the wire-format fuzzers natively (clang, libFuzzer, ASan, UBSan) in
# build/fuzz and runs them.
#   --short  replays the committed corpus and regression inputs, then fuzzes
#            each target from seed 1 for a fixed number of runs (well under a
#            minute in all); the test command uses it.
#   --long   the same, then fuzzes each target for LONG_SECONDS (default 300).
# Fails on any crash, sanitizer report or broken property. A crashing input
# is left in build/fuzz/artifacts/; once the fault is mended, keep it as a
# regression case by copying it to fuzz/regressions/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
mode=${1:---short}
case "$mode" in
  --short|--long) ;;
  *) echo "usage: $0 [--short|--long]" >&2; exit 2 ;;
esac

targets=(option_value text_answer switch_halves host_parsers round_trip)
# Runs per target in --short: fixed, so that a run is the same on every machine.
short_runs=${SHORT_RUNS:-400000}
long_seconds=${LONG_SECONDS:-300}

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
. "$root/scripts/lib/parallel.sh"
cmake --build "$build" -j"$(cpu_count)" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/artifacts"

fail=0
for t in "${targets[@]}"; do
  exe=$build/fuzz_$t
  seeds=()
  for dir in "$root/fuzz/corpus/$t" "$root/fuzz/regressions/$t"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done

  # Every committed input once, exactly as it is.
  mapfile -t files < <(find "${seeds[@]}" -type f ! -name '.*' 2>/dev/null | sort)
  if [ ${#files[@]} -gt 0 ] && ! "$exe" -artifact_prefix="$build/artifacts/$t-" "${files[@]}" \
         >"$build/$t.replay.log" 2>&1; then
    echo "fuzz: $t fails on a committed input:" >&2; tail -n 30 "$build/$t.replay.log" >&2; fail=1; continue
  fi

  # New inputs go to a scratch corpus, never into the committed one.
  work=$build/work/$t
  [ "$mode" = --short ] && rm -rf "$work"
  mkdir -p "$work"
  args=(-seed=1 -max_len=4200 -artifact_prefix="$build/artifacts/$t-" -print_final_stats=1)
  if [ "$mode" = --short ]; then
    args+=(-runs="$short_runs" -max_total_time=30)
  else
    args+=(-max_total_time="$long_seconds")
  fi
  start=$SECONDS
  if "$exe" "${args[@]}" "$work" "${seeds[@]}" >"$build/$t.log" 2>&1; then
    echo "fuzz: $t ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$') runs, $((SECONDS - start)) s)"
  else
    echo "fuzz: $t FAILED:" >&2; tail -n 40 "$build/$t.log" >&2; fail=1
  fi
done
exit $fail
