// The tinyobjloader peer of the whole-command benchmark: what a user gets by
// loading the model with the library's own triangulation and printing the
// triangles the way our command does.
//
//   tinyobj_convert IN.obj OUT.raw
//
// OUT.raw holds, for each group name in first-seen order, the name on a line
// of its own, then one line per triangle: nine "%f " numbers, the three
// corners' x y z. The library makes a new shape each time a group is
// reopened, so the shapes are gathered by name before writing.

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include <tiny_obj_loader.h>

namespace {

struct Group {
    std::string name;
    std::vector<const tinyobj::shape_t*> shapes;
};

// Gathers the shapes under their names, in the order the names first appear.
void gather_groups(std::vector<Group>* groups, const std::vector<tinyobj::shape_t>* shapes)
{
    std::unordered_map<std::string, std::size_t> where;
    for (const tinyobj::shape_t& shape : *shapes) {
        auto [it, fresh] = where.try_emplace(shape.name, groups->size());
        if (fresh)
            groups->push_back(Group{shape.name, {}});
        (*groups)[it->second].shapes.push_back(&shape);
    }
}

// Returns the number of triangles written.
long long write_shape(std::FILE* out, const tinyobj::attrib_t* attrib, const tinyobj::shape_t* shape)
{
    const std::vector<tinyobj::real_t>& v = attrib->vertices;
    const std::vector<tinyobj::index_t>& indices = shape->mesh.indices;
    long long written = 0;
    std::size_t offset = 0;
    for (unsigned char corners : shape->mesh.num_face_vertices) {
        // With triangulation on every face has three corners; anything else
        // (a face the library could not cut) is skipped, not guessed at.
        if (corners == 3) {
            double p[9];
            for (int c = 0; c < 3; ++c) {
                std::size_t vi = static_cast<std::size_t>(indices[offset + c].vertex_index);
                for (int k = 0; k < 3; ++k)
                    p[3 * c + k] = v[3 * vi + k];
            }
            std::fprintf(out, "%f %f %f %f %f %f %f %f %f \n", p[0], p[1], p[2], p[3], p[4], p[5],
                         p[6], p[7], p[8]);
            ++written;
        }
        offset += corners;
    }
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tinyobj_convert IN.obj OUT.raw\n");
        return 2;
    }
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    bool loaded = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, argv[1], nullptr, true);
    if (!err.empty())
        std::fprintf(stderr, "%s", err.c_str());
    if (!loaded)
        return 1;

    std::vector<Group> groups;
    gather_groups(&groups, &shapes);

    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    long long triangles = 0;
    for (const Group& group : groups) {
        std::fprintf(out, "%s\n", group.name.c_str());
        for (const tinyobj::shape_t* shape : group.shapes)
            triangles += write_shape(out, &attrib, shape);
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("groups %zu triangles %lld\n", groups.size(), triangles);
    return 0;
}
