#pragma once

#include "io/output.h"
#include "triangulate/material_library.h"
#include "triangulate/mesh_build.h"
#include "triangulate/model_plan.h"

#include <string>

// A mesh written as glTF 2.0: a node and a mesh for each group or object, a
// primitive for each of its materials, the vertices' positions as the
// text's floats (with their bounds), their normals made of unit length,
// their texture coordinates with v turned to count from the top, as glTF
// counts it, and their colours; each primitive's indices of the smallest
// type that holds them. The binary data is written as it is made, from the
// mesh and the model's tables.

struct gltf_target {
    std::string name;      // the output as named, for messages
    output* json;          // the JSON, or with bin null the whole binary glTF (".glb")
    output* bin;           // the buffer beside a ".gltf", or null
    std::string bin_uri;   // the buffer's name as the JSON gives it
    std::string folder;    // the output's folder ("" or ends in '/'), which texture names are relative to
};

// The largest a binary glTF may be: its header gives its length in 32 bits.
constexpr unsigned long long glb_limit = 0xffffffffull;

// Writes it. False when a binary glTF would pass glb_limit (nothing is then
// written).
bool gltf_write(const mesh_build* m, const model_plan* plan, const material_reading* materials,
                const gltf_target* to);
