#!/usr/bin/env bash
# The four-lane ear clipping is built for AVX2 processors alone and called only
# on them. Were any other function of that object file shared with the rest
# of the program (an inline function of a header, made out of line there),
# the linker could keep that copy for callers that run on every processor,
# and an older processor would stop at its first AVX2 instruction. So the
# file's only shared function must be its entry.
#   wide_lanes_symbols.sh NM OBJECTS   (OBJECTS: the core's object files,
#                                        separated by ';')
set -euo pipefail
nm_tool=$1
IFS=';' read -r -a objects <<<"$2"
object=""
for o in "${objects[@]}"; do
    case $o in *ear_cut_avx2.cpp.o | *ear_cut_avx2.cpp.obj) object=$o ;; esac
done
[[ -n "$object" ]] || { echo "no object file of ear_cut_avx2.cpp among the core's"; exit 1; }
entry=$("$nm_tool" -g --defined-only "$object" | awk '$2 == "T" && $3 ~ /remove_triangle_avx2/' | wc -l)
[[ "$entry" -eq 1 ]] || { echo "the entry remove_triangle_avx2 is not defined in $object"; exit 1; }
# Shared functions: T (global), W (weak), i (indirect); data (V, u, D, R) may be shared.
others=$("$nm_tool" -g --defined-only -C "$object" | awk '($2 == "T" || $2 == "W" || $2 == "i") && $0 !~ /remove_triangle_avx2/')
if [[ -n "$others" ]]; then
    echo "functions of the AVX2 object that other code could share:"
    echo "$others"
    exit 1
fi
echo "only remove_triangle_avx2 is shared"
