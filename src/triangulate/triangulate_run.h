#pragma once

#include "geometry/rule_cut.h"

#include <cstdio>
#include <string>

// The whole of zobrix-triangulate's run: the model read once for its
// vertices, then again chunk by chunk, the chunks rewritten on every
// thread and written in order, so the bytes are those of one thread.

struct triangulate_request {
    std::string model;    // as given: ".obj" is added when only that name exists
    std::string output;   // empty: the default name; "-": standard output
    bool only_cut;        // leave out the corners a cut leaves over
    face_rule rule;
};

// The default output name: the model's name without its ".obj", then
// "_tri.obj" (cow.obj gives cow_tri.obj).
std::string triangulate_default_output(const std::string& model);

// Runs it, telling on con (which may be null: silence); the exit status.
int triangulate_model(const triangulate_request* req, std::FILE* con);
