#!/usr/bin/env bash
# Runs the add-on's tests in Blender: run.sh headless|window COMMAND MODULE_DIR
#   headless  the cut, what is kept and the missing module, in a background Blender;
#   window    undo and the redo panel, which need a window: under a virtual X server.
# COMMAND is the built zobrix-triangulate, MODULE_DIR the folder of the built
# module (in the build folder, which is installed into a prefix of the test's own). Exit status 77 (skipped) where Blender, or for "window" Xvfb, is missing.
set -euo pipefail
mode=$1 command=$2 module_dir=$3
here=$(cd "$(dirname "$0")" && pwd)
addons=$(cd "$here/../../blender" && pwd)
if ! blender=$(command -v blender); then
  echo "skipped: blender is not installed (Debian: apt-get install blender)"
  exit 77
fi
if [ "$mode" = window ] && ! command -v xvfb-run >/dev/null; then
  echo "skipped: xvfb-run is not installed (Debian: apt-get install xvfb xauth)"
  exit 77
fi
# The module must be built for Blender's own Python.
suffix=$("$blender" --background --factory-startup --python-expr \
  "import importlib.machinery as m; print('SUFFIX=' + m.EXTENSION_SUFFIXES[0])" 2>/dev/null | sed -n 's/^SUFFIX=//p')
if [ ! -e "$module_dir/zobrix$suffix" ]; then
  echo "skipped: $module_dir has no zobrix$suffix: the module was built for another Python than Blender's" \
    "(configure with -DPython_EXECUTABLE=/usr/bin/python3)"
  exit 77
fi
tmp=$(mktemp -d)
mkdir -p "$tmp/home" "$tmp/config" "$tmp/scripts" "$tmp/main" "$tmp/missing" "$tmp/window"
# Blender's preferences and scripts of this run only, nothing of the user's;
# the module of this build only.
# No bytecode beside the sources either.
export HOME=$tmp/home BLENDER_USER_CONFIG=$tmp/config BLENDER_USER_SCRIPTS=$tmp/scripts PYTHONNOUSERSITE=1 \
  PYTHONDONTWRITEBYTECODE=1
unset BLENDER_SYSTEM_SCRIPTS BLENDER_USER_RESOURCES
status=0
background=("$blender" --background --factory-startup --python-exit-code 1)
case $mode in
  headless)
    # Each run, even after one that failed; the status says whether any did.
    ZOBRIX_MODULE_DIR=$module_dir PYTHONPATH=$module_dir \
      "${background[@]}" --python "$here/test_addon.py" -- "$command" "$addons" "$tmp/main" || status=1
    env -u PYTHONPATH "${background[@]}" --python "$here/test_addon.py" -- "$command" "$addons" "$tmp/missing" missing ||
      status=1
    # Installed as a user would: the zip, and the build's install into a prefix.
    bash "$here/../../tools/blender_zip.sh" "$tmp/zobrix_triangulate.zip" > /dev/null
    PYTHONPATH=$module_dir "${background[@]}" --python "$here/test_install.py" -- zip "$tmp/zobrix_triangulate.zip" ||
      status=1
    "${ZOBRIX_CMAKE:-cmake}" --install "$module_dir/.." --prefix "$tmp/prefix" --component python > /dev/null
    mkdir "$tmp/scripts-prefix"
    BLENDER_USER_SCRIPTS=$tmp/scripts-prefix PYTHONPATH=$module_dir \
      "${background[@]}" --python "$here/test_install.py" -- scripts "$tmp/prefix/share/blender/scripts" || status=1
    ;;
  window)
    PYTHONPATH=$module_dir xvfb-run -a -s "-screen 0 1280x1024x24" \
      "$blender" --factory-startup --python "$here/test_undo.py" -- "$command" "$addons" "$tmp/window" || status=1
    ;;
  *)
    echo "run.sh: no mode $mode" >&2
    exit 1
    ;;
esac
# A failure keeps the files, to be read.
if [ "$status" = 0 ]; then rm -rf "$tmp"; else echo "failed: the files are kept in $tmp"; fi
exit $status
