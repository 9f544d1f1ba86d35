# Sourced by bench/triangulate.sh and bench/gltf.sh: the settings both take,
# their work folder, the tools both need, zobrix-triangulate built, and the
# generated standard model (cached between runs).
#
# Before sourcing: script (the caller's name, for messages), out_name (its
# output folder in the work folder) and missing (the Debian packages of
# its own tools that are not installed). Sets repo, RUNS, FACES, SEED,
# work, bin, out, logs, started, zobrix, model, corners, triangles,
# vertices and bytes, and defines compile SOURCE TARGET [FLAGS...].

repo=$(pwd)
if [[ ! -f "$repo/CMakeLists.txt" || ! -f "$repo/bench/make_model.cpp" ]]; then
    echo "run from the repository root: bash bench/$script" >&2
    exit 2
fi
RUNS=${RUNS:-3}
FACES=${FACES:-1000000}
SEED=${SEED:-1}
work=${BENCH_DIR:-/tmp/zobrix-bench}
for n in "$RUNS" "$FACES"; do
    if ! [[ "$n" =~ ^[1-9][0-9]*$ ]]; then
        echo "RUNS and FACES must be positive whole numbers" >&2
        exit 2
    fi
done
mkdir -p "$work"
work=$(cd "$work" && pwd -P)
case "$work/" in
    "$(cd "$repo" && pwd -P)/"*)
        echo "BENCH_DIR must lie outside the repository: $work" >&2
        exit 2
        ;;
esac
bin="$work/bin"
out="$work/$out_name"
logs="$work/logs"
mkdir -p "$bin" "$out" "$logs"
started=$(date +%s)

command -v g++ >/dev/null || missing+=(g++)
command -v cmake >/dev/null || missing+=(cmake)
command -v assimp >/dev/null || missing+=(assimp-utils)
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    echo "installing: ${missing[*]}"
    $sudo apt-get update
    $sudo apt-get install -y "${missing[@]}"
fi

# Rebuilds a helper only when its source is newer than the binary.
compile() {
    local source=$1 target=$2
    shift 2
    if [[ ! -x "$target" || "$source" -nt "$target" ]]; then
        g++ -std=c++20 -O2 -Wall -Wextra -Wshadow -ffp-contract=off "$source" -o "$target" "$@"
    fi
}
compile "$repo/bench/make_model.cpp" "$bin/make_model"

zobrix=${ZOBRIX_TRIANGULATE:-}
if [[ -z "$zobrix" ]]; then
    echo "building zobrix-triangulate (Release, build-bench) ..."
    cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS=OFF >"$logs/cmake.log" 2>&1
    cmake --build "$repo/build-bench" -j2 --target zobrix-triangulate >>"$logs/cmake.log" 2>&1
    zobrix="$repo/build-bench/zobrix-triangulate"
fi
zobrix=$(realpath "$zobrix")
[[ -x "$zobrix" ]] || { echo "not a command: $zobrix" >&2; exit 2; }

# ---- the model ---------------------------------------------------------------
model="$work/standard-$FACES.obj"
info="$work/standard-$FACES.info"
key="$FACES $SEED $(sha1sum <"$repo/bench/make_model.cpp" | cut -d' ' -f1)"
if [[ ! -f "$model" || ! -f "$info" || "$(sed -n 1p "$info")" != "$key" ]]; then
    echo "generating a standard model of $FACES faces ..."
    stats=$("$bin/make_model" "$model" "$FACES" 50 standard "$SEED")
    printf '%s\n%s\n' "$key" "$stats" >"$info"
fi
read -r _ _ _ corners _ triangles _ vertices _ <<<"$(sed -n 2p "$info")"
bytes=$(stat -c %s "$model")
sync
cat "$model" >/dev/null  # every tool starts from the same warm page cache
