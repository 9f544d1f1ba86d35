// A mesh's faces cut for callers, face blocks shared out among threads.

#include <zobrix/zobrix.h>

#include "app/thread_count.h"
#include "geometry/arithmetic_check.h"
#include "geometry/float_environment.h"
#include "geometry/rule_cut.h"
#include "library/rule_names.h"
#include "text/decimal_text.h"
#include "text/obj_statement.h"

#include <atomic>
#include <climits>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace {

// A block of faces a thread cuts at a time: large enough that taking one
// costs nothing beside the cutting, small enough to share the work out. A
// stop is seen between blocks, and within a face cut by the exact rule.
constexpr std::size_t block_corners = 1 << 14;

struct mesh_job {
    std::span<const zobrix::point> vertices;
    std::span<const int> sizes;
    std::span<const int> corners;
    bool fan;
    bool as_command;
    face_rule rule;
    const std::atomic<bool>* stop;          // the caller's, or null
    std::vector<std::size_t> block_face;    // block k: faces [block_face[k], block_face[k + 1])
    std::vector<std::size_t> face_corner;   // face f's corners start at face_corner[f]
    std::vector<std::vector<zobrix::triangle>> cut;  // per block
    std::atomic<std::size_t> next_block;
    std::exception_ptr failure;             // the first thing a thread could not do
    std::atomic<bool> failed;
    std::atomic<bool> stopped;              // a block was left uncut for *stop
};

// What a thread keeps from face to face.
struct block_scratch {
    std::vector<Vector> poly;
    std::vector<Vector> given;  // the corners as given, where poly holds them rounded
    rule_scratch rule;
    std::vector<int> tri;
};

void cut_block(mesh_job* job, std::size_t k, block_scratch* s)
{
    std::vector<zobrix::triangle>& out = job->cut[k];
    std::vector<int>* tri = &s->tri;
    for (std::size_t f = job->block_face[k]; f < job->block_face[k + 1]; ++f) {
        const std::size_t first = job->face_corner[f];
        const int n = job->sizes[f];
        const std::size_t corners = static_cast<std::size_t>(n);
        s->poly.resize(corners);
        for (std::size_t i = 0; i < corners; ++i) {
            const zobrix::point& p = job->vertices[static_cast<std::size_t>(job->corners[first + i])];
            s->poly[i] = Vector{p.x, p.y, p.z};
        }
        // As zobrix-triangulate cuts: the rules on each corner as the
        // polygon file's text reads back, validity and the robust cut on the
        // floats the model's text reads as, which are those given.
        const Vector* judged = nullptr;
        if (job->as_command) {
            s->given = s->poly;
            for (Vector& v : s->poly)
                v = read_back(v.x, v.y, v.z);
            judged = s->given.data();
        }
        tri->clear();
        cut_face_by_rule(job->rule, s->poly.data(), judged, n, job->fan, tri, &s->rule, job->stop);
        // A large face's cut ends part way once the flag is set: that face,
        // like every block left, is not given.
        if (job->stop && job->stop->load(std::memory_order_relaxed)) {
            job->stopped.store(true);
            return;
        }
        const int base = static_cast<int>(first);
        for (std::size_t t = 0; t + 2 < tri->size(); t += 3)
            out.push_back(zobrix::triangle{base + (*tri)[t], base + (*tri)[t + 1], base + (*tri)[t + 2]});
    }
}

// Takes blocks until none is left, in the default floating-point
// environment: a new thread starts with its creator's, which may be the
// caller's own.
void cut_blocks(mesh_job* job)
{
    float_environment caller;
    enter_default_float_environment(&caller);
    try {
        block_scratch scratch;
        for (;;) {
            const std::size_t k = job->next_block.fetch_add(1);
            if (k + 1 >= job->block_face.size() || job->failed.load())
                break;
            if (job->stop && job->stop->load(std::memory_order_relaxed)) {
                job->stopped.store(true);
                break;
            }
            cut_block(job, k, &scratch);
        }
    } catch (...) {
        if (!job->failed.exchange(true))
            job->failure = std::current_exception();
    }
    leave_default_float_environment(&caller);
}

std::string number_text(long long n)
{
    return decimal(n).text;
}

// The faces' starts, checked: every size from 0 up, all of them adding up
// to the corners given, every corner a vertex's number.
void check_mesh(mesh_job* job)
{
    // A triangle numbers its corners with ints.
    if (job->corners.size() > static_cast<std::size_t>(INT_MAX))
        throw std::invalid_argument("more corners than an int can number");
    const std::size_t faces = job->sizes.size();
    job->face_corner.resize(faces + 1);
    std::size_t at = 0;
    for (std::size_t f = 0; f < faces; ++f) {
        const int n = job->sizes[f];
        if (n < 0)
            throw std::invalid_argument("face " + number_text(static_cast<long long>(f)) + " has " +
                                        number_text(n) + " corners");
        job->face_corner[f] = at;
        at += static_cast<std::size_t>(n);
        if (at > job->corners.size())
            break;
    }
    if (at != job->corners.size())
        throw std::invalid_argument("the face sizes add up to " + number_text(static_cast<long long>(at)) +
                                    (at > job->corners.size() ? " or more" : "") + " corners, but " +
                                    number_text(static_cast<long long>(job->corners.size())) +
                                    " corners are given");
    job->face_corner[faces] = at;
    const long long vertices = static_cast<long long>(job->vertices.size());
    for (std::size_t i = 0; i < job->corners.size(); ++i)
        if (job->corners[i] < 0 || job->corners[i] >= vertices)
            throw std::invalid_argument("corner " + number_text(static_cast<long long>(i)) + " names vertex " +
                                        number_text(job->corners[i]) + ", but there are " +
                                        number_text(vertices) + " vertices");
}

void plan_blocks(mesh_job* job)
{
    job->block_face.assign(1, 0);
    std::size_t corners = 0;
    for (std::size_t f = 0; f < job->sizes.size(); ++f) {
        corners += static_cast<std::size_t>(job->sizes[f]);
        if (corners >= block_corners) {
            job->block_face.push_back(f + 1);
            corners = 0;
        }
    }
    if (job->block_face.back() != job->sizes.size())
        job->block_face.push_back(job->sizes.size());
    job->cut.resize(job->block_face.size() - 1);
}

}  // namespace

namespace zobrix {

std::vector<triangle> cut_faces(std::span<const point> vertices, std::span<const int> face_sizes,
                                std::span<const int> corners, bool fan_leftovers)
{
    return cut_faces(vertices, face_sizes, corners, cut_rule::valid, fan_leftovers);
}

std::vector<triangle> cut_faces(std::span<const point> vertices, std::span<const int> face_sizes,
                                std::span<const int> corners, cut_rule rule, bool fan_leftovers)
{
    cut_options options;
    options.rule = rule;
    options.fan_leftovers = fan_leftovers;
    return cut_faces(vertices, face_sizes, corners, options);
}

std::vector<triangle> cut_faces(std::span<const point> vertices, std::span<const int> face_sizes,
                                std::span<const int> corners, const cut_options& options)
{
    if (const char* failure = arithmetic_check_failure())
        throw std::runtime_error(failure);
    mesh_job job;
    job.rule = face_rule_of(options.rule);
    job.vertices = vertices;
    job.sizes = face_sizes;
    job.corners = corners;
    job.fan = options.fan_leftovers;
    job.as_command = options.as_command;
    job.stop = options.stop;
    job.next_block = 0;
    job.failed = false;
    job.stopped = false;
    check_mesh(&job);
    plan_blocks(&job);

    // About the text a corner takes in a model file, for the same rule on
    // when threads are worth starting.
    const std::size_t blocks = job.cut.size();
    std::size_t threads = static_cast<std::size_t>(thread_count(corners.size() * 32));
    if (threads > blocks)
        threads = blocks;
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(cut_blocks, &job);
        } catch (const std::system_error&) {
            break;  // those that started, and this thread, do the work
        }
    }
    cut_blocks(&job);
    for (std::thread& w : workers)
        w.join();
    if (job.failure)
        std::rethrow_exception(job.failure);
    // Blocks left uncut: the caller who stopped the cut knows why.
    if (job.stopped)
        return std::vector<triangle>{};

    std::size_t total = 0;
    for (const std::vector<triangle>& c : job.cut)
        total += c.size();
    std::vector<triangle> cut;
    cut.reserve(total);
    for (std::vector<triangle>& c : job.cut) {
        cut.insert(cut.end(), c.begin(), c.end());
        c = std::vector<triangle>{};
    }
    return cut;
}

}  // namespace zobrix
