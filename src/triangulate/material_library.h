#pragma once

#include <string>
#include <vector>

// The materials of the ".mtl" files a model names ("mtllib"), as far as a
// glTF material holds them: the diffuse colour and its texture, and how
// opaque it is.
struct obj_material {
    std::string name;
    float colour[3];      // Kd; 1 1 1 when not given
    float alpha;          // d, else 1 - Tr; 1 when neither is given
    std::string texture;  // map_Kd's file as the library names it, its options left out; may be empty
    std::string folder;   // the library's folder, which the texture's name is relative to ("" or ends in '/')
};

struct material_reading {
    std::vector<obj_material> materials;  // a name defined twice: the first
    std::vector<std::string> unread;      // "name: why" for each library that could not be read, the name as shown_word shows it
};

// Reads the libraries, named as the model names them, relative to the
// model's folder (model_folder: "" or ends in '/').
void read_material_libraries(const std::vector<std::string>& names, const std::string& model_folder,
                             material_reading* r);

// The value within 0 to 1, as a glTF colour must be; NaN as 0.
inline float in_unit(float v)
{
    return v > 1 ? 1.0f : v >= 0 ? v : 0.0f;
}

// The material of that name, or null.
const obj_material* material_named(const material_reading* r, const std::string& name);

// The folder part of a file's name, with its last '/' (or '\\' on Windows); "" when none.
std::string folder_of(const std::string& name);
