#!/usr/bin/env bash
# Makes the Blender add-on's zip for Preferences > Add-ons > Install:
# tools/blender_zip.sh [out.zip] (default: zobrix_triangulate.zip here).
# The zip holds the folder zobrix_triangulate/ with its Python files only,
# each with the same fixed time, so that the same sources give the same bytes.
set -euo pipefail
out=${1:-zobrix_triangulate.zip}
source_dir=$(cd "$(dirname "$0")/../blender" && pwd)
python=$(command -v python3 || echo /usr/bin/python3)
"$python" - "$source_dir" "$out" <<'PY'
import os, sys, zipfile
source, out = sys.argv[1:3]
names = sorted(n for n in os.listdir(os.path.join(source, "zobrix_triangulate")) if n.endswith(".py"))
part = out + ".part"
with zipfile.ZipFile(part, "w", zipfile.ZIP_DEFLATED) as z:
    for name in names:
        info = zipfile.ZipInfo("zobrix_triangulate/" + name, date_time=(2020, 1, 1, 0, 0, 0))
        info.external_attr = 0o644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(source, "zobrix_triangulate", name), "rb") as f:
            z.writestr(info, f.read())
os.replace(part, out)
print("wrote %s: %s" % (out, ", ".join(names)))
PY
