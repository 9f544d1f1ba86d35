// Times tinygltf writing a binary glTF file: the writer zobrix-triangulate's
// own glTF output is measured against.
//
//   tinygltf_write IN.glb OUT.glb
//
// Loads IN.glb with tinygltf (not timed), then writes the same model back as
// OUT.glb with WriteGltfSceneToFile (buffers embedded, binary, compact JSON)
// and prints one line:
//   write_s S rss_before_kib R peak_kib P extra_kib E bytes B
// S is the wall time of the write alone; R the resident memory once the
// model is loaded; P the peak resident memory during the write; E = P - R,
// what the write itself adds; B the size of OUT.glb.
//
// The load's own peak (the file read whole, then copied into buffers) lies
// above what stays resident, so the peak is reset to the current resident
// size before the write (Linux: "5" to /proc/self/clear_refs); without
// that the write's extra memory would hide under the load's.

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <tiny_gltf.h>

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long status_kib(const char* field)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            value = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return value;
}

bool reset_peak_memory()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.close();
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tinygltf_write IN.glb OUT.glb\n");
        return 2;
    }
    tinygltf::Model model;
    tinygltf::TinyGLTF gltf;
    std::string err;
    std::string warn;
    if (!gltf.LoadBinaryFromFile(&model, &err, &warn, argv[1])) {
        std::fprintf(stderr, "%s: %s\n", argv[1], err.c_str());
        return 1;
    }
    if (!reset_peak_memory()) {
        std::fprintf(stderr, "cannot reset the peak memory (/proc/self/clear_refs)\n");
        return 1;
    }
    const long before = status_kib("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = gltf.WriteGltfSceneToFile(&model, argv[2], false, true, false, true);
    const auto t1 = std::chrono::steady_clock::now();
    const long peak = status_kib("VmHWM");
    if (!ok) {
        std::fprintf(stderr, "%s: tinygltf could not write it\n", argv[2]);
        return 1;
    }
    struct stat st {};
    if (stat(argv[2], &st) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("write_s %.6f rss_before_kib %ld peak_kib %ld extra_kib %ld bytes %lld\n",
                std::chrono::duration<double>(t1 - t0).count(), before, peak, peak - before,
                static_cast<long long>(st.st_size));
    return 0;
}
