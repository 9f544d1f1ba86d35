#!/usr/bin/env bash
# zobrix-triangulate's binary glTF output, timed side by side in one run
# with its OBJ output and with assimp exporting the same model as .glb, on
# one generated standard OBJ model: a million faces (triangles, quads and
# concave polygons of 5 to 15 corners, with "vt" and "vn" lines and v/vt/vn
# entries).
#
#   bash bench/gltf.sh      (from the repository root)
#
# Settings, all from the environment:
#   RUNS=3            timed runs of each command (assimp takes minutes a run)
#   FACES=1000000     faces of the model (vertices: one per face)
#   BENCH_DIR=DIR     work folder (default /tmp/zobrix-bench); the model is
#                     cached there between runs (shared with
#                     bench/triangulate.sh) and must stay outside the
#                     repository
#   SEED=1            seed of the generated model
#   ZOBRIX_TRIANGULATE=PATH  time this command instead of building
#                     build-bench/zobrix-triangulate
#   WRITER_FUNCTION=gltf_write  the function of zobrix-triangulate that
#                     writes the glTF, where the timing of its writer starts
#
# hyperfine times the three commands; each runs under /usr/bin/time -v as
# well (a millisecond of its own in each time), whose maximum resident set
# size is the peak memory. The memory
# budget of the .glb run is its vertex table (unique vertices times the
# bytes of their attributes) plus its index buffer plus 64 MiB, both read
# from the accessors in the .glb's own JSON. Every output's triangle count
# is checked against the number the generator computed.
#
# Then tinygltf (Debian's libtinygltf-dev), the library a user would write
# glTF with instead: bench/tinygltf_write.cpp loads zobrix-triangulate's .glb
# and times writing the same content back as .glb, with the memory the
# write adds. Set against it, zobrix-triangulate's own writer, timed under
# gdb from the call of its writing function to the rename of the finished
# file into place.
set -euo pipefail
export LC_ALL=C

script=gltf.sh
out_name=gltf-out
missing=()
command -v python3 >/dev/null || missing+=(python3)
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v gdb >/dev/null || missing+=(gdb)
[[ -f /usr/include/tiny_gltf.h ]] || missing+=(libtinygltf-dev)
source "$(dirname "$0")/standard_model.sh"
# Debian builds tinygltf's code into a shared library, with its JSON library.
compile "$repo/bench/tinygltf_write.cpp" "$bin/tinygltf_write" -ltinygltf

# glb_figures FILE: "vertices V vertex_bytes B index_bytes I triangles T"
# from the accessors of a binary glTF's JSON chunk (count x component size x
# components), each accessor counted once however many primitives use it.
glb_figures() {
    PYTHONNOUSERSITE=1 python3 -s - "$1" <<'EOF'
import json, struct, sys
data = open(sys.argv[1], "rb").read()
magic, version, length = struct.unpack_from("<III", data, 0)
chunk, kind = struct.unpack_from("<II", data, 12)
if magic != 0x46546C67 or version != 2 or length != len(data) or kind != 0x4E4F534A:
    sys.exit(sys.argv[1] + ": not a binary glTF 2.0 file")
gltf = json.loads(data[20:20 + chunk])
accessors = gltf["accessors"]
size = {5120: 1, 5121: 1, 5122: 2, 5123: 2, 5125: 4, 5126: 4}
parts = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT2": 4, "MAT3": 9, "MAT4": 16}
def nbytes(i):
    a = accessors[i]
    return a["count"] * size[a["componentType"]] * parts[a["type"]]
attributes, positions, indices = set(), set(), set()
for mesh in gltf["meshes"]:
    for p in mesh["primitives"]:
        if p.get("mode", 4) != 4 or "indices" not in p:
            sys.exit(sys.argv[1] + ": a primitive that is not indexed triangles")
        attributes.update(p["attributes"].values())
        positions.add(p["attributes"]["POSITION"])
        indices.add(p["indices"])
print("vertices", sum(accessors[i]["count"] for i in positions),
      "vertex_bytes", sum(nbytes(i) for i in attributes),
      "index_bytes", sum(nbytes(i) for i in indices),
      "triangles", sum(accessors[i]["count"] for i in indices) // 3)
EOF
}

check_triangles() {
    local tool=$1 got=$2
    if [[ "$got" != "$triangles" ]]; then
        echo "$tool: $got triangles, $triangles expected" >&2
        exit 1
    fi
}

# ---- timing ------------------------------------------------------------------
rm -f "$out"/* "$work"/gltf-memory.*.txt
memory_log() { echo "$work/gltf-memory.$1.txt"; }
q() { printf '%q' "$1"; }
(cd "$out" && hyperfine -N --runs "$RUNS" --style basic --export-json "$work/gltf-hyperfine.json" \
    -n obj "/usr/bin/time -v -a -o $(q "$(memory_log obj)") $(q "$zobrix") $(q "$model") $(q "$out/out.obj")" \
    -n glb "/usr/bin/time -v -a -o $(q "$(memory_log glb)") $(q "$zobrix") $(q "$model") $(q "$out/out.glb")" \
    -n assimp "/usr/bin/time -v -a -o $(q "$(memory_log assimp)") assimp export $(q "$model") $(q "$out/assimp.glb")") \
    2>&1 | tee "$logs/gltf-hyperfine.txt"

# Face lines of exactly three corners; a face line of any other count fails.
check_triangles "zobrix-triangulate .obj" "$(awk '$1 == "f" { if (NF == 4) t++; else other++ } END { print other ? "some not" : t + 0 }' "$out/out.obj")"
read -r _ glb_vertices _ vertex_bytes _ index_bytes _ glb_triangles <<<"$(glb_figures "$out/out.glb")"
check_triangles "zobrix-triangulate .glb" "$glb_triangles"
read -r _ _ _ _ _ _ _ assimp_triangles <<<"$(glb_figures "$out/assimp.glb")"
check_triangles "assimp .glb" "$assimp_triangles"
glb_bytes=$(stat -c %s "$out/out.glb")

# ---- the writers ---------------------------------------------------------------
# tinygltf writing the same content as the .glb above; and zobrix-triangulate's
# own writer, timed under gdb from the call of its writing function
# (WRITER_FUNCTION, default gltf_write) to the rename of the finished file
# into place, so that both include opening, writing and closing the file.
# gdb stops the command only there, twice.
cat >"$bin/writer_time.py" <<'EOF'
import gdb, os, time
gdb.execute("set pagination off")
gdb.execute("set print thread-events off")
gdb.execute("set breakpoint pending on")
# Both set before the start, so that gdb does no work between the two stops.
gdb.execute("break " + os.environ.get("WRITER_FUNCTION", "gltf_write"), to_string=True)
gdb.execute("break rename", to_string=True)
t0 = None
gdb.execute("run", to_string=True)
while True:
    now = time.perf_counter()
    at_rename = (gdb.selected_frame().name() or "").startswith("rename")
    if t0 is None and not at_rename:
        t0 = now
    elif t0 is not None and at_rename:
        t1 = now
        break
    gdb.execute("continue", to_string=True)
gdb.execute("delete")
gdb.execute("continue", to_string=True)
print("writer_s %.6f" % (t1 - t0))
EOF
# gdb's own share: the same two stops around a function that does nothing.
cat >"$bin/gdb_floor.cpp" <<'EOF'
#include <cstdio>
extern "C" __attribute__((noinline)) void gltf_write() { asm volatile(""); }
int main()
{
    std::FILE* f = std::fopen(".gdb_floor.tmp", "w");
    std::fclose(f);
    gltf_write();
    return std::rename(".gdb_floor.tmp", "gdb_floor.out") != 0;
}
EOF
compile "$bin/gdb_floor.cpp" "$bin/gdb_floor"
writers="$work/gltf-writers.txt"  # tinygltf run write_s extra_kib bytes; zobrix run write_s; floor run s
: >"$writers"
for ((run = 1; run <= RUNS; run++)); do
    rm -f "$out/tinygltf.glb" "$out/traced.glb"
    line=$("$bin/tinygltf_write" "$out/out.glb" "$out/tinygltf.glb")
    read -r _ s _ _ _ _ _ extra _ b <<<"$line"
    echo "tinygltf $run $s $extra $b" >>"$writers"
    (cd "$out" && gdb -q -batch -nx -x "$bin/writer_time.py" --args "$zobrix" "$model" traced.glb) \
        >"$logs/gltf-gdb.txt" 2>&1 || true
    line=$(grep '^writer_s ' "$logs/gltf-gdb.txt" || true)
    if [[ -z "$line" ]] || ! cmp -s "$out/traced.glb" "$out/out.glb"; then
        echo "the writer could not be timed under gdb, or wrote another .glb (see $logs/gltf-gdb.txt)" >&2
        exit 1
    fi
    echo "zobrix $run ${line#writer_s }" >>"$writers"
    line=$(cd "$out" && WRITER_FUNCTION=gltf_write gdb -q -batch -nx -x "$bin/writer_time.py" "$bin/gdb_floor" 2>&1 |
        grep '^writer_s ' || true)
    [[ -n "$line" ]] || { echo "gdb could not time its own floor" >&2; exit 1; }
    echo "floor $run ${line#writer_s }" >>"$writers"
done
rm -f "$out"/*

# ---- report ------------------------------------------------------------------
echo
echo "glTF benchmark: a standard OBJ of $FACES faces ($corners corners, $vertices vertices,"
echo "$triangles triangles, $((bytes / 1000000)) MB), $RUNS runs each, seed $SEED"
echo "its .glb: $glb_vertices unique vertices, $vertex_bytes bytes of vertex table, $index_bytes bytes of indices, $glb_bytes bytes"
echo "command: $zobrix; hardware threads: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
PYTHONNOUSERSITE=1 python3 -s - "$work" "$vertex_bytes" "$index_bytes" "$writers" <<'EOF'
import json, re, statistics, sys
work, vertex_bytes, index_bytes, writers = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
results = {r["command"]: r for r in json.load(open(work + "/gltf-hyperfine.json"))["results"]}
def peak_mib(name):
    text = open("%s/gltf-memory.%s.txt" % (work, name)).read()
    return max(int(k) for k in re.findall(r"Maximum resident set size \(kbytes\): (\d+)", text)) / 1024
names = {"obj": "zobrix-triangulate to .obj", "glb": "zobrix-triangulate to .glb", "assimp": "assimp export to .glb"}
print("\n| command | median wall s | min-max s | cpu s (mean) | peak MiB |")
print("|---|---|---|---|---|")
for key, name in names.items():
    r = results[key]
    print("| %s | %.3f | %.3f-%.3f | %.3f | %.1f |" % (name, r["median"], r["min"], r["max"],
          r["user"] + r["system"], peak_mib(key)))
budget = (vertex_bytes + index_bytes) / 1048576 + 64
def target(figure, value, limit, shown):
    print("| %s | %.3f | %s | %s |" % (figure, value, shown, "met" if value <= limit else "NOT MET"))
print("\n| figure (medians of wall times) | measured | target | |")
print("|---|---|---|---|")
glb, obj, assimp = results["glb"]["median"], results["obj"]["median"], results["assimp"]["median"]
target(".glb time / .obj time", glb / obj, 1.5, "1.5")
target(".glb time / assimp time", glb / assimp, 1 / 20, "1/20 = 0.05")
target("peak MiB of the .glb run (vertex table %.1f + indices %.1f + 64 MiB = %.1f)"
       % (vertex_bytes / 1048576, index_bytes / 1048576, budget), peak_mib("glb"), budget, "%.1f" % budget)
# On a busy machine the wall times wait for the processor; the CPU times
# (user + system, means) say what each command itself costs.
cpu = {k: results[k]["user"] + results[k]["system"] for k in names}
print("\nCPU time: .glb / .obj %.3f, .glb / assimp %.4f" % (cpu["glb"] / cpu["obj"], cpu["glb"] / cpu["assimp"]))
rows = [line.split() for line in open(writers)]
tiny = [float(r[2]) for r in rows if r[0] == "tinygltf"]
extra = max(int(r[3]) for r in rows if r[0] == "tinygltf") / 1024
own = [float(r[2]) for r in rows if r[0] == "zobrix"]
print("\nwriting the same .glb content (medians of %d runs):" % len(tiny))
print("  tinygltf WriteGltfSceneToFile, the write alone: %.3f s, adding %.1f MiB to the loaded model (%s bytes written)"
      % (statistics.median(tiny), extra, rows[0][4]))
floor = [float(r[2]) for r in rows if r[0] == "floor"]
print("  zobrix-triangulate's writer, its call to the rename of the .glb (gdb): %.3f s, of which gdb's own stops %.3f s"
      % (statistics.median(own), statistics.median(floor)))
print("  zobrix-triangulate, the whole .glb run (hyperfine above): %.3f s" % glb)
EOF
echo "every output gave the $triangles triangles"
echo "total time of this run: $(($(date +%s) - started)) s (raw figures in $work/gltf-hyperfine.json, $writers)"
