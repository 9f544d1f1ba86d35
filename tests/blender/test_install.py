"""The add-on as a user installs it, in a background Blender:
blender --background --factory-startup --python test_install.py -- zip FILE
blender --background --factory-startup --python test_install.py -- scripts FOLDER
"zip" installs FILE from Preferences > Add-ons > Install; "scripts" makes FOLDER
(a prefix's share/blender/scripts) the Preferences' scripts folder. Either way
the add-on must then be found, enabled and cut."""

import os
import sys

import addon_utils
import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixture  # noqa: E402

way, where = sys.argv[sys.argv.index("--") + 1:][:2]
if way == "zip":
    assert bpy.ops.preferences.addon_install(filepath=where) == {"FINISHED"}
    expected = os.path.join(bpy.utils.user_resource("SCRIPTS", path="addons"), "zobrix_triangulate")
else:
    bpy.context.preferences.filepaths.script_directory = where
    bpy.utils.refresh_script_paths()
    expected = os.path.join(where, "addons", "zobrix_triangulate")
addon_utils.modules_refresh()
assert bpy.ops.preferences.addon_enable(module="zobrix_triangulate") == {"FINISHED"}
module = sys.modules["zobrix_triangulate"]
assert os.path.dirname(module.__file__) == expected, (module.__file__, expected)
near, _ = fixture.build_scene()
count = len(near.data.polygons)
assert bpy.ops.object.zobrix_triangulate() == {"FINISHED"}
assert len(near.data.polygons) > count
assert all(len(p.vertices) == 3 for p in near.data.polygons)
print("ok   installed by %s: %s" % (way, module.__file__))
