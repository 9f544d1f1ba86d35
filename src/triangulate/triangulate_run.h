#pragma once

#include "geometry/rule_cut.h"

#include <atomic>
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
    // A caller's (the library's): once it turns true the run stops at the
    // next chunk with status 1, adding nothing to the console text and
    // putting no file in place.
    const std::atomic<bool>* stop = nullptr;
    // Status 1, the output still written, when the summary tells of a face
    // copied, left over, folded or not simple in its plane, or a triangle
    // of no area.
    bool strict = false;
};

// The default output name: the model's name without its ".obj", then
// "_tri.obj" (cow.obj gives cow_tri.obj).
std::string triangulate_default_output(const std::string& model);

// Runs it, telling the summary on con and what went wrong on err (either
// may be null: silence); the exit status.
int triangulate_model(const triangulate_request* req, std::FILE* con, std::FILE* err);
// The same, everything told on con.
int triangulate_model(const triangulate_request* req, std::FILE* con);
