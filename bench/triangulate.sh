#!/usr/bin/env bash
# zobrix-triangulate next to what a user would pick instead, timed side by
# side in one run on one generated standard OBJ model: a million faces
# (triangles, quads and concave polygons of 5 to 15 corners, with "vt" and
# "vn" lines and v/vt/vn entries).
#
#   bash bench/triangulate.sh      (from the repository root)
#
# Settings, all from the environment:
#   RUNS=3            timed rounds; each tool runs once a round, the median counts
#   FACES=1000000     faces of the model (vertices: one per face)
#   BENCH_DIR=DIR     work folder (default /tmp/zobrix-bench); the model is
#                     cached there between runs and must stay outside the
#                     repository
#   SEED=1            seed of the generated model
#   ZOBRIX_TRIANGULATE=PATH  time this command instead of building
#                     build-bench/zobrix-triangulate
#
# Tools: zobrix-triangulate on every core and on one thread
# (ZOBRIX_THREADS=1); assimp exporting OBJ with its triangulation (-tri);
# and the floor of reading and writing that many bytes: cat copying the
# model, plus cat copying zobrix-triangulate's output, timed apart and
# added. Wall time is taken around each command; peak memory is the maximum
# resident set size from /usr/bin/time -v. Every tool's triangle count is
# checked against the number the generator computed, and both thread
# counts must write the same file.
set -euo pipefail
export LC_ALL=C

script=triangulate.sh
out_name=tri-out
missing=()
source "$(dirname "$0")/standard_model.sh"

# ---- timing ------------------------------------------------------------------
results="$work/triangulate-results.txt"  # tool run wall_us rss_kb status cpu_s
: >"$results"
measure() {
    local tool=$1 run=$2
    shift 2
    local t0 t1 rc=0 cpu rss
    t0=${EPOCHREALTIME/[.,]/}
    (cd "$out" && exec /usr/bin/time -v -o "$work/time.txt" "$@" >"$logs/$tool.out" 2>"$logs/$tool.err") || rc=$?
    t1=${EPOCHREALTIME/[.,]/}
    read -r cpu rss < <(awk -F': ' '/User time|System time/ {cpu += $2}
        /Maximum resident set size/ {rss = $2} END {print cpu + 0, rss + 0}' "$work/time.txt")
    echo "$tool $run $((10#$t1 - 10#$t0)) $rss $rc $cpu" >>"$results"
    if ((rc != 0)); then
        echo "$tool failed with status $rc (see $logs/$tool.err)" >&2
        exit 1
    fi
}

# Face lines with exactly three corners; any other face line is counted apart.
count_faces() {
    awk '$1 == "f" { if (NF == 4) t++; else other++ } END { print t + 0, other + 0 }' "$1"
}

check() {
    local tool=$1 file=$2 got other
    read -r got other < <(count_faces "$file")
    if [[ "$got" != "$triangles" || "$other" != 0 ]]; then
        echo "$tool: $got triangles and $other other faces, $triangles triangles expected" >&2
        exit 1
    fi
}

for ((run = 1; run <= RUNS; run++)); do
    echo "round $run of $RUNS ..."
    rm -f "$out"/*
    measure zobrix "$run" "$zobrix" "$model" tri.obj
    measure cat_model "$run" sh -c 'cat "$1" >copy.obj' sh "$model"
    measure cat_output "$run" sh -c 'cat tri.obj >copy2.obj'
    measure zobrix1 "$run" env ZOBRIX_THREADS=1 "$zobrix" "$model" tri1.obj
    measure assimp "$run" assimp export "$model" assimp.obj -tri
    if ((run == 1)); then
        check zobrix-triangulate "$out/tri.obj"
        cmp -s "$out/tri.obj" "$out/tri1.obj" || { echo "one thread and every core wrote different files" >&2; exit 1; }
        check assimp "$out/assimp.obj"
    fi
done
rm -f "$out"/*

# ---- report ------------------------------------------------------------------
echo
echo "zobrix-triangulate benchmark: a standard OBJ of $FACES faces ($corners corners, $vertices vertices,"
echo "$triangles triangles, $((bytes / 1000000)) MB), median of $RUNS rounds, seed $SEED"
echo "command: $zobrix; hardware threads: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v vertices="$vertices" -v runs="$RUNS" '
    {
        wall[$1, $2] = $3 / 1e6; cpu[$1, $2] = $6
        if ($4 > rss[$1]) rss[$1] = $4
    }
    function median(tool, of_cpu,    i, j, t, v) {
        for (i = 1; i <= runs; i++) v[i] = of_cpu ? cpu[tool, i] : wall[tool, i]
        for (i = 2; i <= runs; i++)
            for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return runs % 2 ? v[(runs + 1) / 2] : (v[runs / 2] + v[runs / 2 + 1]) / 2
    }
    # The median over the rounds of a ratio of times taken in the same round.
    function paired(a, b,    i, j, t, v) {
        for (i = 1; i <= runs; i++) v[i] = wall[a, i] / (b == "cat" ? wall["cat_model", i] + wall["cat_output", i] : wall[b, i])
        for (i = 2; i <= runs; i++)
            for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return runs % 2 ? v[(runs + 1) / 2] : (v[runs / 2] + v[runs / 2 + 1]) / 2
    }
    function target(figure, value, limit) {
        printf "| %s | %.3f | %s | %s |\n", figure, value, limit, value <= limit ? "met" : "NOT MET"
    }
    END {
        printf "\n%-28s %8s %8s %9s\n", "tool", "wall s", "cpu s", "peak MiB"
        n = split("zobrix zobrix1 assimp cat_model cat_output", tools, " ")
        name["zobrix"] = "zobrix-triangulate"; name["zobrix1"] = "zobrix-triangulate, 1 thread"
        name["assimp"] = "assimp export -tri"; name["cat_model"] = "cat of the model"
        name["cat_output"] = "cat of the output"
        for (i = 1; i <= n; i++)
            printf "%-28s %8.3f %8.3f %9.1f\n", name[tools[i]], median(tools[i], 0), median(tools[i], 1), rss[tools[i]] / 1024
        budget = vertices * 12 / 1048576 + 64
        print ""
        print "| figure (paired medians of wall times) | measured | target | |"
        print "|---|---|---|---|"
        target("zobrix-triangulate / assimp", paired("zobrix", "assimp"), 0.05)
        target("zobrix-triangulate / cat floor, every core", paired("zobrix", "cat"), 2)
        target("zobrix-triangulate / cat floor, 1 thread", paired("zobrix1", "cat"), 2)
        target(sprintf("peak MiB, every core (vertices x 12 + 64 MiB = %.1f)", budget), rss["zobrix"] / 1024, budget)
        target(sprintf("peak MiB, 1 thread (vertices x 12 + 64 MiB = %.1f)", budget), rss["zobrix1"] / 1024, budget)
        # On a busy machine the wall times wait for the processor; the CPU
        # times (user + system) say what each tool itself costs.
        copying = median("cat_model", 1) + median("cat_output", 1)
        printf "\nCPU time, medians: zobrix-triangulate / assimp %.3f, / cat floor %s\n",
               median("zobrix", 1) / median("assimp", 1),
               (copying >= 0.1 ? sprintf("%.1f", median("zobrix", 1) / copying) : "- (cat under 0.1 s)")
    }
' "$results"
echo "every tool gave the $triangles triangles; both thread counts wrote the same file"
echo "total time of this run: $(($(date +%s) - started)) s (raw figures in $results)"
