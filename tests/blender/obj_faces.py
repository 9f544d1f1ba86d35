"""Reads the faces of an OBJ file as Blender's exporter writes it: each face as
its corners' texts (position, texture coordinate), per object and material."""


def read_faces(path):
    """[(object, material, ((v text, vt text), ...)), ...] in the file's order."""
    v, vt = [], []
    faces = []
    obj = mat = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            key = words[0]
            if key == "v":
                v.append(" ".join(words[1:4]))
            elif key == "vt":
                vt.append(" ".join(words[1:3]))
            elif key == "o":
                obj = words[1]
            elif key == "usemtl":
                mat = words[1]
            elif key == "f":
                corners = []
                for entry in words[1:]:
                    parts = entry.split("/")
                    uv = vt[int(parts[1]) - 1] if len(parts) > 1 and parts[1] else ""
                    corners.append((v[int(parts[0]) - 1], uv))
                faces.append((obj, mat, tuple(corners)))
    return faces
