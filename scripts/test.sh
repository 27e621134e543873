#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test:
# the fuzz targets for a bounded time first, then the whole CTest suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh" test

# Layering first: an include that climbs a floor or a library cycle fails
# before anything is built.
python3 "$root/scripts/layers.py" "$root"
# Every C++ file as .clang-format has it.
bash "$root/scripts/format.sh" --check
# No word or menu item answers that it is not built.
bash "$root/scripts/unbuilt.sh"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

fuzz_seconds="${VEMBA_FUZZ_SECONDS:-30}"
bash "$root/scripts/build.sh" "$root/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMBA_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++
for target in "$root"/build/fuzz/tests/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$root/build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/tests/fuzz/seeds/${name%_fuzz}"
  echo "fuzz: $name for ${fuzz_seconds}s"
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | tail -n 3
  test "${PIPESTATUS[0]}" -eq 0
done

bash "$root/scripts/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DVEMBA_SANITIZE=ON -DVEMBA_WERROR=ON
cd "$root/build/test"
ctest --output-on-failure -j "$(nproc)" --timeout 600
