"""Triangulate (ZOBRIX): cuts a mesh's faces as zobrix-triangulate cuts the OBJ
that Blender's own exporter writes for it, keeping what the faces carry."""

bl_info = {
    "name": "Triangulate (ZOBRIX)",
    "author": "ZOBRIX developers",
    "version": (1, 0, 0),
    "blender": (3, 4, 0),
    "location": "Edit Mode > Face > Triangulate (ZOBRIX); Object > Triangulate (ZOBRIX)",
    "description": "Cuts faces into the triangles zobrix-triangulate writes for Blender's OBJ export",
    "category": "Mesh",
}

import bpy

from . import module_check

RULES = (
    ("valid", "Valid", "The command's cut wherever it is a valid triangulation, else the robust cut"),
    ("exact", "Exact", "The command's cut, as zobrix writes it"),
    ("robust", "Robust", "Ear clipping decided by exact predicates"),
    ("delaunay", "Delaunay", "The robust cut flipped to the constrained Delaunay triangulation"),
)


def faces_told(n):
    return "%d face%s" % (n, "" if n == 1 else "s")


def run(operator, objects, only_selected):
    zobrix, message = module_check.load_zobrix()
    if zobrix is None:
        operator.report({"ERROR"}, message)
        return {"CANCELLED"}
    from . import mesh_cut

    done = set()
    cut = kept = 0
    for ob in objects:
        if ob.type != "MESH" or ob.data in done or ob.data.library is not None:
            continue
        me = ob.data
        # A mesh that several objects share is cut as the first of them is exported.
        done.add(me)
        try:
            c, k = mesh_cut.cut_mesh(zobrix, me, ob.matrix_world, operator.rule, only_selected)
        except ValueError as error:
            # The meshes cut already stay cut, within this one undo step.
            operator.report({"ERROR"}, "Triangulate (ZOBRIX): %s: %s" % (ob.name, error))
            continue
        cut += c
        kept += k
    if kept:
        operator.report({"WARNING"}, "%s cut, %s left whole: a triangle of its cut is a face already"
                        % (faces_told(cut), faces_told(kept)))
    else:
        operator.report({"INFO"}, "%s cut" % faces_told(cut))
    return {"FINISHED"}


class MESH_OT_zobrix_triangulate(bpy.types.Operator):
    """Cut the selected faces into the triangles zobrix-triangulate writes for the exported OBJ"""

    bl_idname = "mesh.zobrix_triangulate"
    bl_label = "Triangulate (ZOBRIX)"
    bl_options = {"REGISTER", "UNDO"}

    rule: bpy.props.EnumProperty(name="Rule", items=RULES, default="valid")

    @classmethod
    def poll(cls, context):
        return context.mode == "EDIT_MESH"

    def execute(self, context):
        objects = list(context.objects_in_mode_unique_data)
        # The mesh's own data is what is cut: the edit mesh is written back
        # first and read again after.
        bpy.ops.object.mode_set(mode="OBJECT")
        try:
            return run(self, objects, True)
        finally:
            bpy.ops.object.mode_set(mode="EDIT")


class OBJECT_OT_zobrix_triangulate(bpy.types.Operator):
    """Cut every face of the selected meshes into the triangles zobrix-triangulate writes for the exported OBJ"""

    bl_idname = "object.zobrix_triangulate"
    bl_label = "Triangulate (ZOBRIX)"
    bl_options = {"REGISTER", "UNDO"}

    rule: bpy.props.EnumProperty(name="Rule", items=RULES, default="valid")

    @classmethod
    def poll(cls, context):
        return context.mode == "OBJECT" and any(ob.type == "MESH" for ob in context.selected_objects)

    def execute(self, context):
        return run(self, list(context.selected_objects), False)


def edit_menu(self, context):
    self.layout.operator(MESH_OT_zobrix_triangulate.bl_idname)


def object_menu(self, context):
    self.layout.operator(OBJECT_OT_zobrix_triangulate.bl_idname)


CLASSES = (MESH_OT_zobrix_triangulate, OBJECT_OT_zobrix_triangulate)


def register():
    for c in CLASSES:
        bpy.utils.register_class(c)
    bpy.types.VIEW3D_MT_edit_mesh_faces.append(edit_menu)
    bpy.types.VIEW3D_MT_object.append(object_menu)


def unregister():
    bpy.types.VIEW3D_MT_object.remove(object_menu)
    bpy.types.VIEW3D_MT_edit_mesh_faces.remove(edit_menu)
    for c in reversed(CLASSES):
        bpy.utils.unregister_class(c)
