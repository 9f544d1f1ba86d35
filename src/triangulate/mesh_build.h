#pragma once

#include "triangulate/block_list.h"
#include "triangulate/mesh_piece.h"
#include "triangulate/model_plan.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// A model's triangles gathered for a glTF output, chunk after chunk in the
// order of the file: one primitive for each group or object (a node), each
// material in it and each set of attributes its faces have, and within a
// primitive one vertex for each corner's vertex, texture coordinate and
// normal, shared by every corner that names the same three.

enum : unsigned char { has_uv = 1, has_normal = 2, has_colour = 4 };

struct mesh_primitive {
    std::uint32_t node;
    std::uint32_t material;               // into mesh_build::materials; no_attribute: none named
    unsigned char attributes;             // has_uv | has_normal | has_colour
    block_list<mesh_corner> vertices;     // its own, in the order of first use
    // Three a triangle, into vertices: in 16 bits while there are fewer
    // than 65,536 vertices, as most primitives have (half the memory), and
    // in 32 from then on, wide then holding all of them.
    block_list<std::uint16_t> narrow;
    block_list<std::uint32_t> wide;
    float low[3], high[3];                // the bounds of its positions
};

// The number of indices of the primitive.
std::size_t index_count(const mesh_primitive* p);

// A vertex of a primitive, found again from the model's vertex.
struct shared_corner {
    std::uint32_t primitive, index;
    std::uint32_t next;  // the next for the same model vertex; no_attribute: the last
};

struct mesh_build {
    std::vector<std::string> nodes;      // each group's or object's name, in order of its first triangle
    std::vector<std::string> materials;  // each "usemtl" name, in order of its first triangle
    std::vector<mesh_primitive> primitives;
    std::map<std::string, std::uint32_t> node_named, material_named;
    std::map<std::tuple<std::uint32_t, std::uint32_t, unsigned char>, std::uint32_t> primitive_of;
    std::vector<std::uint32_t> first;    // a model vertex's first shared corner; no_attribute: none yet
    block_list<shared_corner> shared;
    // What the text has said so far.
    std::string node_name, material_name;
    bool material_given;
    std::uint32_t node, material;        // no_attribute: not yet looked up since the last change
    std::uint32_t last_primitive;        // of the last triangle; no_attribute after a change
    unsigned char last_attributes;
    unsigned long long triangles;
    const vertex_table* positions;       // the model's, as its text gives them
};

// Starts a mesh of the model's triangles.
void mesh_start(mesh_build* m, const model_plan* plan);

// Adds a chunk's triangles, in the order of the file.
void mesh_add(mesh_build* m, const mesh_piece* piece);

// The shared corners are only needed while triangles are added.
void mesh_done(mesh_build* m);
