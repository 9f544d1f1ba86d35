"""Which triangles each face becomes: the faces as Blender's OBJ exporter writes
them, cut as zobrix-triangulate cuts that file, mapped back to the mesh's corners."""

import numpy as np


def exported_positions(co, matrix_world):
    """The vertices as the OBJ exporter's defaults write them, read back as floats.

    The exporter moves each vertex to world space and turns Blender's Z-up,
    -Y-forward axes into Y-up, -Z-forward: (x, y, z) becomes (x, z, -y), each
    coordinate one float32 row of the matrix (the axis swap itself is exact),
    summed in the exporter's order. It writes six decimals, which is what
    the polygon file's rounding gives back."""
    m = np.array(matrix_world, dtype=np.float32)
    rows = (m[0], m[2], -m[1])
    x, y, z = co[:, 0], co[:, 1], co[:, 2]
    out = np.empty_like(co)
    for i, r in enumerate(rows):
        out[:, i] = ((x * r[0] + y * r[1]) + z * r[2]) + r[3]
    return out


def is_mirrored(matrix_world):
    return np.linalg.det(np.array(matrix_world, dtype=np.float64)[:3, :3]) < 0


def corners_of(loop_start, loop_total, faces):
    """Every corner (loop) number of the faces given, face after face."""
    sizes = loop_total[faces]
    offsets = np.repeat(loop_start[faces] - np.cumsum(sizes) + sizes, sizes)
    return offsets + np.arange(int(sizes.sum()), dtype=np.int64), sizes


def file_order(sizes, mirrored):
    """For each corner of the flat list, its position in its face as the file
    lists it. A mirroring matrix would turn the faces inside out, so the
    exporter keeps each face's first corner and writes the others backwards."""
    firsts = np.repeat(np.cumsum(sizes) - sizes, sizes)
    local = np.arange(int(sizes.sum()), dtype=np.int64) - firsts
    if mirrored:
        sizes_each = np.repeat(sizes, sizes)
        local = np.where(local == 0, 0, sizes_each - local)
    return firsts + local


def plan_cut(zobrix, co, loop_vertex, loop_start, loop_total, faces, matrix_world, rule):
    """The triangles of the faces given (4 corners or more), as an (t, 3) array
    of loop numbers in the order Blender's face must have them, and for each
    triangle the face it comes from."""
    loops, sizes = corners_of(loop_start, loop_total, faces)
    mirrored = is_mirrored(matrix_world)
    in_file = loops[file_order(sizes, mirrored)]
    points = zobrix.round_as_polygon_file(exported_positions(co, matrix_world))
    cut = zobrix.cut_faces(points, sizes.astype(np.int32), loop_vertex[in_file].astype(np.int32),
                           rule=rule, as_command=True)
    triangles = in_file[cut]
    if mirrored:
        # Written back, a face's corners after the first come out reversed.
        triangles = triangles[:, [0, 2, 1]]
    face_of_corner = np.repeat(faces, sizes)
    return triangles, face_of_corner[cut[:, 0]]
