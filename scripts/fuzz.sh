#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, seeds each target's corpus from the project's model
# files and runs every target for the given time, one process each, side by side.
#
#   bash scripts/fuzz.sh 3600                 # every target for an hour
#   bash scripts/fuzz.sh 600 query text_model # two targets for ten minutes
#
# Each target stops after its time or MAX_RUNS executions (10 million unless set). Logs and the
# corpora grown are in build-fuzz/fuzz/<target>/; every input that crashed, hung or leaked is in
# build-fuzz/fuzz/<target>/findings/. Copy those worth keeping into tests/fuzz/regressions/<target>/,
# where the ordinary test build replays them.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] &&
  targets=(xml_model text_model query symbolic_state command_loop command_loop_small)
max_runs=${MAX_RUNS:-10000000}

KORVEL_FUZZ=ON bash scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/korvel-ccache} CCACHE_BASEDIR=$PWD
CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"${JOBS:-4}" --target "${targets[@]/#/fuzz_}"

work=build-fuzz/fuzz
rm -rf "$work/seeds"
python3 tests/fuzz/make_seeds.py . "$work/seeds"

pids=()
for target in "${targets[@]}"; do
  dir=$work/$target
  mkdir -p "$dir/corpus" "$dir/findings"
  [ -d "tests/fuzz/regressions/$target" ] || mkdir -p "tests/fuzz/regressions/$target"
  max_len=65536
  extra=()
  sanitizer=${ASAN_OPTIONS:-}
  if [ "$target" = command_loop_small ]; then
    # The cheap mode of the command loop serves nothing longer than 4 KiB: longer inputs are waste.
    max_len=4096
    # Its corpus holds about a hundred thousand features, and the entropic schedule's count of
    # them after every input cost more than serving the input (see tests/fuzz/README.md).
    extra=(-entropic=0)
    # Shorter allocation stacks, and no fake frames for returned stack memory: together the
    # sanitizer's largest costs per input of this target (see tests/fuzz/README.md).
    sanitizer=malloc_context_size=5:detect_stack_use_after_return=0${sanitizer:+:$sanitizer}
  fi
  # Fork mode keeps a target running after a finding, so one run collects all of them.
  ASAN_OPTIONS=$sanitizer nice -n 10 "build-fuzz/tests/fuzz/fuzz_$target" \
    "$dir/corpus" "$work/seeds/$target" "tests/fuzz/regressions/$target" \
    -dict=tests/fuzz/model.dict -max_total_time="$seconds" -runs="$max_runs" \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$dir/findings/" ${extra[@]+"${extra[@]}"} >"$dir/log" 2>&1 &
  pids+=($!)
  echo "fuzz_$target: pid $!, log $dir/log"
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
