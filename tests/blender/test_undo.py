"""Undo and the redo panel, which need a window: run in a Blender that has one
(under a virtual X server), from a timer once the window is up.
blender --factory-startup --python test_undo.py -- COMMAND ADDONS TMP"""

import os
import sys
import traceback

import addon_utils
import bmesh
import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixture  # noqa: E402
from runner import run_tests  # noqa: E402
from obj_faces import read_faces  # noqa: E402

COMMAND, ADDONS, TMP = sys.argv[sys.argv.index("--") + 1:][:3]
sys.path.insert(0, ADDONS)


def export(name):
    path = os.path.join(TMP, name)
    bpy.ops.wm.obj_export(filepath=path)
    return sorted(read_faces(path))


def command_cut(name, rule):
    import subprocess
    model = os.path.join(TMP, name)
    bpy.ops.wm.obj_export(filepath=model)
    out = model[:-4] + "_tri.obj"
    run = subprocess.run([COMMAND, "--rule", rule, model, out], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return sorted(read_faces(out))


def in_window():
    # Reading a file makes new windows: the override takes the one of now.
    return bpy.context.temp_override(window=bpy.context.window_manager.windows[0])


def test_object_mode_undo_redo_and_the_redo_panel():
    fixture.build_scene()
    with in_window():
        object_mode_steps()


def object_mode_steps():
    bpy.ops.ed.undo_push(message="fixture")
    whole = export("whole.obj")
    robust = command_cut("robust.obj", "robust")
    # As a menu entry calls it: with an undo step of its own.
    assert bpy.ops.object.zobrix_triangulate("EXEC_DEFAULT", True) == {"FINISHED"}
    valid = export("valid.obj")
    assert valid != whole
    # The redo panel: the last operator's rule changed, its step done again.
    last = bpy.context.window_manager.operators[-1]
    assert last.bl_idname == "OBJECT_OT_zobrix_triangulate", last.bl_idname
    last.properties.rule = "robust"
    bpy.ops.ed.undo_redo("EXEC_DEFAULT", True)
    assert export("robust_panel.obj") == robust, "the redo panel's rule was not the one cut"
    assert robust != valid, "the fixture does not tell the two rules apart"
    bpy.ops.ed.undo()
    undone = export("undone.obj")
    assert undone == whole, "undo did not give the mesh back"
    bpy.ops.ed.redo()
    assert export("redone.obj") == robust, "redo did not cut again"


def test_edit_mode_undo():
    near, _ = fixture.build_scene()
    with in_window():
        edit_mode_steps(near)


def edit_mode_steps(near):
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.select_all(action="SELECT")
    bpy.ops.ed.undo_push(message="selected")
    count = len(bmesh.from_edit_mesh(near.data).faces)
    assert bpy.ops.mesh.zobrix_triangulate("EXEC_DEFAULT", True) == {"FINISHED"}
    near = bpy.data.objects["Near"]
    cut = len(bmesh.from_edit_mesh(near.data).faces)
    assert cut > count
    # The redo panel in Edit mode: the step done again by another rule, in Edit mode still.
    last = bpy.context.window_manager.operators[-1]
    assert last.bl_idname == "MESH_OT_zobrix_triangulate", last.bl_idname
    last.properties.rule = "delaunay"
    bpy.ops.ed.undo_redo("EXEC_DEFAULT", True)
    near = bpy.data.objects["Near"]
    assert bpy.context.mode == "EDIT_MESH"
    assert len(bmesh.from_edit_mesh(near.data).faces) == cut
    bpy.ops.ed.undo()
    near = bpy.data.objects["Near"]
    assert bpy.context.mode == "EDIT_MESH"
    assert len(bmesh.from_edit_mesh(near.data).faces) == count, "undo in Edit mode did not give the faces back"


def main():
    failed = []
    try:
        addon_utils.enable("zobrix_triangulate", default_set=True, handle_error=None)
        failed += run_tests((test_object_mode_undo_redo_and_the_redo_panel, test_edit_mode_undo))
    except Exception:
        failed.append("setting up")
        traceback.print_exc()
    sys.stdout.flush()
    sys.stderr.flush()
    # Leaving from a timer through Blender's own quit crashes 3.4 here.
    os._exit(1 if failed else 0)


bpy.app.timers.register(main, first_interval=0.5)
