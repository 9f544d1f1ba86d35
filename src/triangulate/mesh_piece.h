#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What one chunk of a model gives a mesh (a glTF output) in place of text:
// its triangles in the order of the file, each corner's vertex, texture
// coordinate and normal as indices from 0 into the model's tables, and
// where a group, object or material starts.

constexpr std::uint32_t no_attribute = 0xffffffffu;

struct mesh_corner {
    std::uint32_t vertex;
    std::uint32_t uv;      // no_attribute: the face has no usable texture coordinates
    std::uint32_t normal;  // no_attribute: no usable normals
};

enum class mesh_switch_kind : unsigned char { node, material };

struct mesh_switch {
    std::size_t triangles_before;  // of the chunk's
    mesh_switch_kind kind;
    std::string name;
};

struct mesh_piece {
    std::vector<mesh_corner> corners;      // three a triangle
    std::vector<unsigned char> coloured;   // a triangle: whether its corners have colours
    std::vector<mesh_switch> switches;
};
