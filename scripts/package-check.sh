#!/usr/bin/env bash
# The rig-adapter library as a lab consumes it: installed into a scratch prefix, the C example
# built against it by a fresh CMake project (find_package, shared and static) and by plain cc
# with pkg-config, the Python package installed by pip into a fresh virtual environment, and
# each adapter run against the installed pelvaro-run on the single-DOF example, whose files
# must equal those of the same run against subsim. Then the Python modules' folders for the
# /usr and /usr/local prefixes, and, in CI (as root), a real install into /usr/local imported by
# Debian's python3 without PYTHONPATH. Needs a built build/ (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

echo "== only the API is exported"
library="$prefix/lib/libquelvra_substructure.so"
exported=$(nm -D --defined-only "$library" | awk '{ print $3 }' | sort)
echo "$exported"
if grep -qv '^quelvra_' <<< "$exported"; then fail "symbols beyond the API"; fi
readelf -d "$library" | grep -q 'SONAME.*libquelvra_substructure\.so\.1\]' || fail "no SONAME .so.1"

echo "== a fresh CMake project with find_package"
consumer="$work/consumer"
mkdir -p "$consumer"
cp "$prefix/share/quelvra/adapters/spring_adapter.c" "$consumer/"
cat > "$consumer/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(spring LANGUAGES C)
find_package(quelvra_substructure 1.2 CONFIG REQUIRED)
add_executable(spring spring_adapter.c)
target_link_libraries(spring PRIVATE quelvra::substructure)
add_executable(spring-static spring_adapter.c)
target_link_libraries(spring-static PRIVATE quelvra::substructure_static)
EOF
cmake -S "$consumer" -B "$consumer/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > "$work/consumer.log"
cmake --build "$consumer/build" >> "$work/consumer.log"
ldd "$consumer/build/spring" | grep -q "$prefix/lib/libquelvra_substructure.so.1" ||
  fail "the CMake-built adapter does not find the installed library"
if ldd "$consumer/build/spring-static" | grep -q quelvra; then fail "spring-static links the .so"; fi

echo "== plain cc with pkg-config"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
version=$(sed -n 's/^#define QUELVRA_SUBSTRUCTURE_VERSION_STRING "\(.*\)"$/\1/p' "$prefix/include/quelvra_substructure.h")
[ "$(pkg-config --modversion quelvra_substructure)" = "$version" ] || fail "pkg-config's version is not $version"
pkg-config --static --libs quelvra_substructure | grep -q -- -lstdc++ || fail "no -lstdc++ for --static"
# shellcheck disable=SC2046
cc -o "$work/spring-pc" "$consumer/spring_adapter.c" $(pkg-config --cflags --libs quelvra_substructure) \
   -Wl,-rpath,"$(pkg-config --variable=libdir quelvra_substructure)"

echo "== pip install into a fresh virtual environment, offline"
/usr/bin/python3 -m venv "$work/venv"
# pip builds in the folder it is given: a copy keeps the sources clean.
cp -r "$root/adapter/python" "$work/python"
PIP_FIND_LINKS='' "$work/venv/bin/pip" install -q --no-index --find-links /usr/share/python-wheels \
  "$work/python"
"$work/venv/bin/python" - "$version" <<'EOF'
import sys
from importlib.metadata import version
import quelvra_results, quelvra_substructure
versions = {quelvra_substructure.__version__, quelvra_results.__version__, version("quelvra-substructure")}
assert versions == {sys.argv[1]}, "Python versions %s, the library's %s" % (versions, sys.argv[1])
EOF

# Runs the installed pelvaro-run on the single-DOF example in folder $1 with the controller
# command that follows ("PORT" stands for the runner's port); both must end with status 0.
run_example() {
  local folder="$work/runs/$1"
  shift
  mkdir -p "$folder"
  cp "$prefix/share/quelvra/examples/single-dof/"* "$folder/"
  (cd "$folder" && exec "$prefix/bin/pelvaro-run" single-dof.crd --port 0 --evaluate patterns.txt \
     --test > run.log 2>&1) &
  local runner=$!
  pids+=("$runner")
  local port=""
  for _ in $(seq 1 400); do
    port=$(sed -n 's/^Listening on port \([0-9]*\).*/\1/p' "$folder/run.log" 2>/dev/null)
    [ -n "$port" ] && break
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$port" ] || { cat "$folder/run.log"; fail "$(basename "$folder"): the runner did not listen"; }
  local command=("${@//PORT/$port}")
  local status=0
  "${command[@]}" > "$folder/adapter.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$folder/adapter.log"; fail "$(basename "$folder"): the adapter ended with $status"; }
  status=0
  wait "$runner" || status=$?
  [ "$status" -eq 0 ] || { cat "$folder/run.log"; fail "$(basename "$folder"): pelvaro-run ended with $status"; }
}

echo "== each adapter against pelvaro-run on the single-DOF example"
run_example subsim "$prefix/bin/subsim" --port PORT --k 200000 --keep
run_example cmake "$consumer/build/spring" PORT 200000
run_example cmake-static "$consumer/build/spring-static" PORT 200000
run_example pkg-config "$work/spring-pc" PORT 200000
run_example venv "$work/venv/bin/python" "$prefix/share/quelvra/adapters/spring_adapter.py" PORT 200000
for run in cmake cmake-static pkg-config venv; do
  for file in "$work/runs/subsim/"*.txt; do
    cmp -s "$file" "$work/runs/$run/$(basename "$file")" || fail "$run: $(basename "$file") differs from subsim's"
  done
  echo "$run: every file as with subsim"
done

echo "== the Python modules' folders for /usr and /usr/local"
python_version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
for case in "/usr:usr/lib/python3/dist-packages" "/usr/local:usr/local/lib/python$python_version/dist-packages"; do
  destdir="$work/destdir${case%%:*}"
  DESTDIR="$destdir" cmake --install "$build" --prefix "${case%%:*}" > /dev/null
  for module in quelvra_substructure quelvra_results; do
    [ -f "$destdir/${case#*:}/$module.py" ] || fail "no $module.py in ${case#*:}"
  done
  # The folder is one Debian's python3 searches.
  /usr/bin/python3 -c "import sys; assert '/${case#*:}' in sys.path, sys.path" ||
    fail "/${case#*:} is not on Debian's python3 path"
  echo "${case%%:*}: /${case#*:}"
done

if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
  echo "== installed into /usr/local, Debian's python3 imports the modules without PYTHONPATH"
  cmake --install "$build" --prefix /usr/local > /dev/null
  (cd / && env -u PYTHONPATH /usr/bin/python3 -c \
    'import quelvra_substructure, quelvra_results; print(quelvra_substructure.__file__)')
  (cd / && env -u PYTHONPATH /usr/bin/python3 -m quelvra_results summary "$work/runs/venv")
fi
echo "package-check: passed"
