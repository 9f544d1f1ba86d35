#!/usr/bin/env bash
# Whole-command benchmark: ZOBRIX next to what a user would pick instead,
# timed side by side in one run on the same generated models.
#
#   bash bench/run.sh            (from the repository root)
#
# Settings, all from the environment:
#   RUNS=3            timed runs of each tool on each model; the median counts
#   QUICK=1           small models, to try the script itself in a minute
#   BENCH_DIR=DIR     work folder (default /tmp/zobrix-bench); models are
#                     cached there between runs and must stay outside the
#                     repository
#   SEED=1            seed of the generated models
#   ZOBRIX=PATH       time this command instead of building build-bench/zobrix
#   BASELINE=PATH     also time this other zobrix build (the main branch's,
#                     say) on every model, side by side, and give ZOBRIX over
#                     it as paired medians: what a change costs or saves
#   ASSIMP_ON_ALL=1   also run assimp on the 1- and 1000-group models (it is
#                     the slowest peer, so by default it runs on two models)
#
# The machine is shared, so besides the wall time the table shows the CPU
# time (user + system) and the spread of the wall times (slowest over
# fastest run): a large spread means other work got in the way, and the CPU
# figures are then the steadier ones.
#
# Tools: ZOBRIX end to end (model file to triangle file) on every core, and
# on one thread (ZOBRIX_THREADS=1), a tinyobjloader harness printing the same
# triangle file, assimp exporting ASCII STL with triangulation, and cat
# copying the model and ZOBRIX's two outputs into one file: the floor of
# reading and writing that many bytes. Wall time is taken around each command; peak memory is the maximum
# resident set size from /usr/bin/time -v. Every tool's triangle count is
# checked against the number the generator computed. A model of awkward
# faces (tools/odd_model.sh) is timed against the mixed one, per face; and
# in the first round ZOBRIX also runs on seven threads, untimed, to check
# that every thread count writes the same files. Last, the peak memory of
# ZOBRIX (and of BASELINE, side by side) at 1, 2, 4, 8 threads and on every
# core, on the two larger mixed models.
set -euo pipefail
export LC_ALL=C

repo=$(pwd)
if [[ ! -f "$repo/CMakeLists.txt" || ! -f "$repo/bench/make_model.cpp" ]]; then
    echo "run from the repository root: bash bench/run.sh" >&2
    exit 2
fi

RUNS=${RUNS:-3}
QUICK=${QUICK:-0}
SEED=${SEED:-1}
ASSIMP_ON_ALL=${ASSIMP_ON_ALL:-0}
work=${BENCH_DIR:-/tmp/zobrix-bench}
if ! [[ "$RUNS" =~ ^[1-9][0-9]*$ ]]; then
    echo "RUNS must be a positive whole number" >&2
    exit 2
fi
mkdir -p "$work"
work=$(cd "$work" && pwd -P)
case "$work/" in
    "$(cd "$repo" && pwd -P)/"*)
        echo "BENCH_DIR must lie outside the repository: $work" >&2
        exit 2
        ;;
esac
bin="$work/bin"
models="$work/models"
out="$work/out"
logs="$work/logs"
mkdir -p "$bin" "$models" "$out" "$logs"
started=$(date +%s)

# ---- what the run needs --------------------------------------------------
missing=()
command -v g++ >/dev/null || missing+=(g++)
command -v cmake >/dev/null || missing+=(cmake)
command -v assimp >/dev/null || missing+=(assimp-utils)
[[ -f /usr/include/tiny_obj_loader.h ]] || missing+=(libtinyobjloader-dev)
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    echo "installing: ${missing[*]}"
    $sudo apt-get update
    $sudo apt-get install -y "${missing[@]}"
fi

# ---- builds ----------------------------------------------------------------
# Rebuild a helper only when its source is newer than the binary.
compile() {
    local source=$1 target=$2
    shift 2
    if [[ ! -x "$target" || "$source" -nt "$target" ]]; then
        g++ -std=c++20 -O2 -Wall -Wextra -Wshadow -ffp-contract=off "$source" -o "$target" "$@"
    fi
}
compile "$repo/bench/make_model.cpp" "$bin/make_model"
compile "$repo/bench/tinyobj_convert.cpp" "$bin/tinyobj_convert" -ltinyobjloader

zobrix=${ZOBRIX:-}
if [[ -z "$zobrix" ]]; then
    echo "building ZOBRIX (Release, build-bench) ..."
    if cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS=OFF \
            >"$logs/cmake.log" 2>&1 &&
        cmake --build "$repo/build-bench" -j2 --target zobrix >>"$logs/cmake.log" 2>&1; then
        zobrix="$repo/build-bench/zobrix"
    else
        echo "ZOBRIX did not build (see $logs/cmake.log): its rows are skipped"
    fi
fi
if [[ -n "$zobrix" ]]; then
    zobrix=$(realpath "$zobrix")
    [[ -x "$zobrix" ]] || { echo "not a command: $zobrix" >&2; exit 2; }
fi
baseline=${BASELINE:-}
if [[ -n "$baseline" ]]; then
    baseline=$(realpath "$baseline")
    [[ -x "$baseline" && -n "$zobrix" ]] || { echo "not a command, or no ZOBRIX to compare: $baseline" >&2; exit 2; }
fi

# ---- models ----------------------------------------------------------------
# name faces groups mix tools
if [[ "$QUICK" == 1 ]]; then
    model_table="mixed_g50 50000 50 mixed all
mixed_g1 50000 1 mixed all
mixed_g1000 50000 1000 mixed all
triangles_g50 100000 50 triangles all
mixed8x_g50 400000 50 mixed large
odd 20000 1 odd odd"
    tag=quick
else
    model_table="mixed_g50 1000000 50 mixed all
mixed_g1 1000000 1 mixed group
mixed_g1000 1000000 1000 mixed group
triangles_g50 2000000 50 triangles all
mixed8x_g50 8000000 50 mixed large
odd 200000 1 odd odd"
    tag=full
fi

generator_sum=$(cat "$repo/bench/make_model.cpp" "$repo/tools/odd_model.sh" | sha1sum | cut -d' ' -f1)
model_list="$work/models.$tag.txt"  # name bytes expected_triangles groups faces
: >"$model_list"
while read -r name faces groups mix _; do
    base="$models/$tag-$name"
    key="$faces $groups $mix $SEED $generator_sum"
    # Generated once; made again only when the settings or the generator change.
    if [[ ! -f "$base.obj" || ! -f "$base.info" || "$(sed -n 1p "$base.info")" != "$key" ]]; then
        echo "generating $tag-$name ($faces faces, $groups groups, $mix) ..."
        if [[ $mix == odd ]]; then
            # Awkward faces (tools/odd_model.sh): the triangles are not known
            # in advance, so their count is not checked (0 below).
            bash "$repo/tools/odd_model.sh" "$faces" "$SEED" >"$base.obj"
            stats="faces $faces corners - triangles 0 vertices - groups $(grep -c '^g ' "$base.obj")"
        else
            stats=$("$bin/make_model" "$base.obj" "$faces" "$groups" "$mix" "$SEED")
        fi
        printf '%s\n%s\n' "$key" "$stats" >"$base.info"
    fi
    stats=$(sed -n 2p "$base.info")
    read -r _ _ _ _ _ triangles _ _ _ seen <<<"$stats"
    echo "$name $(stat -c %s "$base.obj") $triangles $seen $faces" >>"$model_list"
done <<<"$model_table"

# Freshly written models go to disk first, then every model is read once so
# that all tools start from the same warm page cache.
sync
while read -r name _; do
    cat "$models/$tag-$name.obj" >/dev/null
done <<<"$model_table"

# ---- timing ----------------------------------------------------------------
results="$work/results.$tag.txt"  # tool model run wall_us rss_kb status cpu_s
checks="$work/checks.$tag.txt"    # tool model triangles group_lines
: >"$results"
: >"$checks"
rm -f "$checks.differ" "$out"/*.pol "$out"/*.raw

# measure TOOL MODEL RUN DIR COMMAND...: runs the command in DIR under
# /usr/bin/time -v and records its wall time, peak memory and exit status.
measure() {
    local tool=$1 model=$2 run=$3 dir=$4
    shift 4
    local t0 t1 rc=0 rss
    # The shell's own clock, in microseconds: calling date would add a
    # process start to every figure.
    t0=${EPOCHREALTIME/[.,]/}
    (cd "$dir" && exec /usr/bin/time -v -o "$work/time.txt" "$@" \
        >"$logs/$tool.$model.out" 2>"$logs/$tool.$model.err") || rc=$?
    t1=${EPOCHREALTIME/[.,]/}
    read -r cpu rss < <(awk -F': ' '/User time|System time/ {cpu += $2}
        /Maximum resident set size/ {rss = $2} END {print cpu + 0, rss + 0}' "$work/time.txt")
    echo "$tool $model $run $((10#$t1 - 10#$t0)) $rss $rc $cpu" >>"$results"
    return "$rc"
}

# Triangle lines are the lines of nine fields; one-field lines are group names.
count_raw() {
    awk 'NF == 9 {t++} NF == 1 {g++} END {print t + 0, g + 0}' "$1"
}

declare -A skip  # tool:model pairs that failed or gave no output
note_skip() {
    skip[$1:$2]=1
    echo "  $1 on $2: $3; its remaining runs are skipped"
}

run_tool() {
    local tool=$1 name=$2 run=$3
    local obj="$models/$tag-$name.obj"
    [[ -z "${skip[$tool:$name]:-}" ]] || return 0
    case $tool in
        zobrix | zobrix1 | zobrix7 | baseline)
            local raw="$models/$tag-$name.raw" threads="" command=$zobrix
            [[ $tool != zobrix1 ]] || threads=1
            [[ $tool != zobrix7 ]] || threads=7
            [[ $tool != baseline ]] || command=$baseline
            rm -f "$raw" "$models/$tag-$name.pol"
            if ! ZOBRIX_THREADS=$threads measure "$tool" "$name" "$run" "$models" "$command" "$tag-$name"; then
                note_skip "$tool" "$name" "exit status $(tail -n1 "$results" | cut -d' ' -f6)"
            elif [[ ! -s "$raw" ]]; then
                note_skip "$tool" "$name" "no $tag-$name.raw written"
                sed -i '$d' "$results"
            elif ((run == 1)); then
                echo "$tool $name $(count_raw "$raw")" >>"$checks"
                # Both outputs, kept for the copy floor; every thread count
                # (and the baseline build) must write the same bytes.
                for ext in pol raw; do
                    if [[ -f "$out/$name.$ext" ]] && ! cmp -s "$models/$tag-$name.$ext" "$out/$name.$ext"; then
                        echo "  $tool on $name: the .$ext file differs from the one the run before wrote" >&2
                        echo "$tool $name differs" >>"$checks.differ"
                    fi
                    mv "$models/$tag-$name.$ext" "$out/$name.$ext"
                done
            fi
            rm -f "$raw" "$models/$tag-$name.pol"
            ;;
        tinyobj)
            rm -f "$out/tinyobj.raw"
            if ! measure tinyobj "$name" "$run" "$out" "$bin/tinyobj_convert" "$obj" "$out/tinyobj.raw"; then
                note_skip tinyobj "$name" "failed"
            elif ((run == 1)); then
                echo "tinyobj $name $(count_raw "$out/tinyobj.raw")" >>"$checks"
            fi
            rm -f "$out/tinyobj.raw"
            ;;
        assimp)
            rm -f "$out/assimp.stl"
            if ! measure assimp "$name" "$run" "$out" assimp export "$obj" "$out/assimp.stl" -fstl -tri; then
                note_skip assimp "$name" "failed"
            elif ((run == 1)); then
                echo "assimp $name $(grep -c '^ *facet normal' "$out/assimp.stl" || true) -" >>"$checks"
            fi
            rm -f "$out/assimp.stl"
            ;;
        cat)
            if [[ ! -f "$out/$name.raw" ]]; then
                note_skip cat "$name" "no ZOBRIX outputs to copy"
                return 0
            fi
            measure cat "$name" "$run" "$out" sh -c 'cat "$1" "$2" "$3" >copy.txt' sh \
                "$obj" "$out/$name.pol" "$out/$name.raw" || note_skip cat "$name" "failed"
            rm -f "$out/copy.txt"
            ;;
    esac
}

# Each round runs every tool once on every model, so slow drift of the
# machine spreads over all tools alike.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((run = 1; run <= RUNS; run++)); do
    echo "round $run of $RUNS ..."
    while read -r name _ _ _ which; do
        case $which in
            all) tools="zobrix zobrix1 tinyobj assimp cat" ;;
            large) tools="zobrix zobrix1 cat" ;;
            odd) tools="zobrix zobrix1" ;;
            *) tools="zobrix tinyobj cat"
               [[ "$ASSIMP_ON_ALL" == 1 ]] && tools="zobrix tinyobj assimp cat" ;;
        esac
        # The baseline runs just before ZOBRIX in every other round, so
        # that neither gains from its place (the other's files just freed).
        if [[ -n "$baseline" ]]; then
            if ((run % 2)); then tools=${tools/zobrix /zobrix baseline }; else tools=${tools/zobrix /baseline zobrix }; fi
        fi
        # Seven threads, on more than this machine has, in the first round
        # only: not timed, but its files must be the same.
        ((run > 1)) || tools="$tools zobrix7"
        for tool in $tools; do
            [[ "$tool" != zobrix* || -n "$zobrix" ]] || continue
            run_tool "$tool" "$name" "$run"
        done
    done <<<"$model_table"
done

# ---- peak memory by thread count ------------------------------------------
# One run of ZOBRIX (and of the baseline build) on each of the two larger
# mixed models at 1, 2, 4 and 8 threads and on every core: the peak memory
# less the model must stay within 64 MiB whatever the threads. Memory does
# not drift with the load of the machine, so one run each tells it. Every
# thread count must write the files the timed runs wrote.
memory="$work/memory.$tag.txt"  # tool model threads rss_kb status
: >"$memory"
thread_counts=$(printf '%s\n' 1 2 4 8 "$(nproc)" | sort -n -u | tr '\n' ' ')
memory_tools=""
[[ -z "$zobrix" ]] || memory_tools="zobrix"
[[ -z "$baseline" ]] || memory_tools="$memory_tools baseline"
if [[ -n "$memory_tools" ]]; then
    echo "peak memory at $thread_counts threads ..."
fi
for name in mixed_g50 mixed8x_g50; do
    for tool in $memory_tools; do
        command=$zobrix
        [[ $tool != baseline ]] || command=$baseline
        for threads in $thread_counts; do
            raw="$models/$tag-$name.raw"
            rm -f "$raw" "$models/$tag-$name.pol"
            rc=0
            (cd "$models" && ZOBRIX_THREADS=$threads exec /usr/bin/time -v -o "$work/time.txt" "$command" "$tag-$name" \
                >"$logs/memory.$tool.$name.out" 2>"$logs/memory.$tool.$name.err") || rc=$?
            rss=$(awk -F': ' '/Maximum resident set size/ {print $2 + 0}' "$work/time.txt")
            echo "$tool $name $threads ${rss:-0} $rc" >>"$memory"
            for ext in pol raw; do
                if ((rc == 0)) && [[ -f "$out/$name.$ext" ]] && ! cmp -s "$models/$tag-$name.$ext" "$out/$name.$ext"; then
                    echo "  $tool on $name, $threads threads: the .$ext file differs" >&2
                    echo "$tool-memory-$threads $name differs" >>"$checks.differ"
                fi
            done
            rm -f "$raw" "$models/$tag-$name.pol"
        done
    done
done

# ---- report ----------------------------------------------------------------
echo
echo "ZOBRIX whole-command benchmark ($tag models, median of $RUNS runs, seed $SEED)"
echo "zobrix: ${zobrix:-not built}; hardware threads: $(nproc)"
[[ -z "$baseline" ]] || echo "baseline: $baseline"
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v order="zobrix baseline zobrix1 tinyobj assimp cat" -v runs="$RUNS" '
    FILENAME == ARGV[1] { bytes[$1] = $2; expected[$1] = $3; groups[$1] = $4; faces[$1] = $5; models[++nm] = $1; next }
    FILENAME == ARGV[2] { got[$1, $2] = $3; glines[$1, $2] = $4; next }
    $6 == 0 {
        key = $1 SUBSEP $2
        n[key]++; wall[key, n[key]] = $4 / 1e6; cpu[key, n[key]] = $7
        by_run[key, $3] = $4 / 1e6
        if ($5 > rss[key]) rss[key] = $5
    }
    function median_of(v, k,    i, j, t) {
        for (i = 2; i <= k; i++)
            for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    }
    # The median of the ratios of wall times taken in the same round: the
    # slow drift of the machine touches both alike. 0 when no round has both.
    function paired(a, b, model) { return paired_models(a, model, b, model) }
    function paired_models(a, ma, b, mb,    r, k, v) {
        k = 0
        for (r = 1; r <= runs; r++)
            if (((a, ma, r) in by_run) && ((b, mb, r) in by_run) && by_run[b, mb, r] > 0)
                v[++k] = by_run[a, ma, r] / by_run[b, mb, r]
        return k ? median_of(v, k) : 0
    }
    function target(figure, value, limit, unit) {
        if (value <= 0) { printf "| %s | not measured | %s%s | |\n", figure, unit, limit; return }
        printf "| %s | %s%.3f | %s%s | %s |\n", figure, unit, value, unit, limit, value <= limit ? "met" : "NOT MET"
    }
    # Median of the wall times, or of the CPU times when of_cpu is set.
    function median(key, of_cpu,    i, j, k, t, v) {
        k = n[key]
        for (i = 1; i <= k; i++) v[i] = of_cpu ? cpu[key, i] : wall[key, i]
        for (i = 2; i <= k; i++)
            for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    }
    function spread(key,    i, lo, hi) {
        lo = hi = wall[key, 1]
        for (i = 2; i <= n[key]; i++) {
            if (wall[key, i] < lo) lo = wall[key, i]
            if (wall[key, i] > hi) hi = wall[key, i]
        }
        return lo > 0 ? hi / lo : 0
    }
    function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
    END {
        nt = split(order, tools, " ")
        printf "\n%-13s %-8s %7s %6s %7s %7s %8s %9s %6s %6s %6s  %s\n", "model", "tool", "wall s",
               "spread", "cpu s", "MB/s", "peak MiB", "-file MiB", "Z/t w", "Z/t c", "Z/t m", "triangles"
        for (m = 1; m <= nm; m++) {
            name = models[m]
            mb = bytes[name] / 1e6
            zk = "zobrix" SUBSEP name
            zwall = n[zk] ? median(zk, 0) : 0
            zcpu = n[zk] ? median(zk, 1) : 0
            for (t = 1; t <= nt; t++) {
                tool = tools[t]; key = tool SUBSEP name
                if (!n[key]) continue
                w = median(key, 0); c = median(key, 1); peak = rss[key] / 1024
                if (tool == "cat") tri = "-"
                else if (((tool, name) in got) && expected[name] == 0) tri = got[tool, name] " (not known in advance)"
                else if ((tool, name) in got) {
                    g = got[tool, name]; e = expected[name]
                    tri = g "/" e (g < e ? " SHORT" : g > e ? " OVER" : " ok")
                } else tri = "?"
                zt = (tool != "zobrix" && zwall > 0) ? ratio(zwall, w) : "-"
                # /usr/bin/time counts CPU in hundredths: below a tenth of a
                # second a ratio would be mostly rounding.
                zc = (tool != "zobrix" && zwall > 0 && c >= 0.1) ? ratio(zcpu, c) : "-"
                zm = (tool != "zobrix" && zwall > 0) ? ratio(rss[zk], rss[key]) : "-"
                printf "%-13s %-8s %7.3f %6.2f %7.3f %7.1f %8.1f %9.1f %6s %6s %6s  %s\n", name, tool, w,
                       spread(key), c, (w > 0 ? mb / w : 0), peak, peak - bytes[name] / 1048576,
                       zt, zc, zm, tri
            }
            printf "%-13s model file %.1f MB, %d groups\n", "", mb, groups[name]
        }

        print ""
        print "| figure (paired medians of wall times) | measured | target | |"
        print "|---|---|---|---|"
        target("ZOBRIX / tinyobjloader harness", paired("zobrix", "tinyobj", "mixed_g50"), 0.125, "")
        target("ZOBRIX / assimp to ASCII STL", paired("zobrix", "assimp", "mixed_g50"), 0.025, "")
        target("ZOBRIX / cat of model and both outputs, mixed_g50", paired("zobrix", "cat", "mixed_g50"), 1.5, "")
        target("ZOBRIX / cat of model and both outputs, mixed8x_g50", paired("zobrix", "cat", "mixed8x_g50"), 1.5, "")
        target("1,000 groups / 1 group", paired_models("zobrix", "mixed_g1000", "zobrix", "mixed_g1"), 1.1, "")
        for (m = 1; m <= nm; m++) {
            name = models[m]
            if (name != "mixed_g50" && name != "mixed8x_g50") continue
            zk = "zobrix" SUBSEP name
            target(sprintf("peak memory less the model, %s (MiB)", name),
                   n[zk] ? rss[zk] / 1024 - bytes[name] / 1048576 : 0, 64, "")
        }
        target("2 threads / 1 thread", paired("zobrix", "zobrix1", "mixed_g50"), 0.6, "")
        # The awkward model against the normal one, wall time per face, both
        # on every core and on one thread.
        if (faces["odd"] > 0 && faces["mixed_g50"] > 0) {
            per = faces["mixed_g50"] / faces["odd"]
            target("odd model / mixed_g50, time per face", paired_models("zobrix", "odd", "zobrix", "mixed_g50") * per, 1.5, "")
            target("odd model / mixed_g50, time per face, 1 thread",
                   paired_models("zobrix1", "odd", "zobrix1", "mixed_g50") * per, 1.5, "")
        }
        for (m = 1; m <= nm; m++)
            if (n["baseline" SUBSEP models[m]])
                target(sprintf("ZOBRIX / baseline build, %s", models[m]), paired("zobrix", "baseline", models[m]), 1.03, "")
        print ""
        a = "zobrix" SUBSEP "mixed_g1000"; b = "zobrix" SUBSEP "mixed_g1"
        if (n[a] && n[b])
            printf "ZOBRIX 1000 groups / 1 group: wall %.2f, cpu %.2f, peak memory %.2f\n",
                   median(a, 0) / median(b, 0), median(a, 1) / median(b, 1), rss[a] / rss[b]
        else
            print "ZOBRIX 1000 groups / 1 group: not measured"

        # Where a tool falls short (or over), and whether the group lines match.
        bad = 0
        for (m = 1; m <= nm; m++) {
            name = models[m]
            for (t = 1; t <= nt; t++) {
                tool = tools[t]
                if (!((tool, name) in got)) continue
                g = got[tool, name]; e = expected[name]
                if (e > 0 && g != e) {
                    bad = 1
                    printf "%s on %s: %d of %d triangles (%s by %d, %.1f%%)\n", tool, name, g, e,
                           g < e ? "short" : "over", g < e ? e - g : g - e, 100 * (g - e) / e
                }
                if (glines[tool, name] != "-" && glines[tool, name] != groups[name]) {
                    bad = 1
                    printf "%s on %s: %d group name lines, %d groups in the model\n", tool, name,
                           glines[tool, name], groups[name]
                }
            }
        }
        if (!bad) print "every tool gave the expected triangles"
    }
' "$model_list" "$checks" "$results"
if [[ -s "$memory" ]]; then
    echo
    echo "Peak memory by thread count (MiB; one run each; the target is the model + 64 MiB)"
    awk -v with_baseline="${baseline:+1}" '
        FILENAME == ARGV[1] { bytes[$1] = $2; next }
        {
            key = $2 SUBSEP $3
            if (!(key in seen)) { seen[key] = 1; order[++n] = key }
            rss[$1, key] = $4 / 1024; status[$1, key] = $5
        }
        function cell(tool, key) {
            if (!((tool, key) in rss)) return sprintf("%8s %9s", "-", "-")
            if (status[tool, key] != 0) return sprintf("%8s %9s", "failed", "-")
            split(key, part, SUBSEP)
            return sprintf("%8.1f %9.1f", rss[tool, key], rss[tool, key] - bytes[part[1]] / 1048576)
        }
        END {
            printf "%-13s %7s %8s %9s", "model", "threads", "peak", "-file"
            if (with_baseline) printf " %8s %9s %6s", "base", "-file", "Z/b m"
            printf "  %s\n", "within model + 64 MiB"
            for (i = 1; i <= n; i++) {
                key = order[i]; split(key, part, SUBSEP)
                printf "%-13s %7s %s", part[1], part[2], cell("zobrix", key)
                if (with_baseline) {
                    r = sprintf("%6s", "-")
                    if ((("baseline", key) in rss) && rss["baseline", key] > 0 && status["zobrix", key] == 0 && status["baseline", key] == 0)
                        r = sprintf("%6.2f", rss["zobrix", key] / rss["baseline", key])
                    printf " %s %s", cell("baseline", key), r
                }
                over = status["zobrix", key] == 0 ? rss["zobrix", key] - bytes[part[1]] / 1048576 : -1
                printf "  %s\n", over < 0 ? "-" : over <= 64 ? "met" : "NOT MET"
            }
        }
    ' "$model_list" "$memory"
fi
if [[ -f "$checks.differ" ]]; then
    echo "OUTPUTS DIFFER between thread counts (or builds):"
    cat "$checks.differ"
else
    echo "every thread count wrote the same files"
fi
echo
echo "total time of this run: $(($(date +%s) - started)) s (raw figures in $results)"
