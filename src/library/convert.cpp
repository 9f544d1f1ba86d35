// The command's whole run for callers: the same words it would be given.

#include <zobrix/zobrix.h>

#include "app/run.h"
#include "platform/files.h"

#include <string>
#include <vector>

namespace zobrix {

int convert(const std::string& model, const std::string& triangle_file, std::FILE* console)
{
    return convert(model, triangle_file, console, nullptr);
}

int convert(const std::string& model, const std::string& triangle_file, std::FILE* console,
            const std::atomic<bool>* stop)
{
    std::vector<std::string> words = {"zobrix", model};
    if (!triangle_file.empty())
        words.push_back(triangle_file);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    if (console)
        return run_zobrix_to(static_cast<int>(words.size()), argv.data(), console, stderr, stop);
    // No console: the run is told to nobody, its notes of the system's
    // reasons included.
    std::FILE* nowhere = file_open_discard();
    if (!nowhere)
        return 1;
    const int status = run_zobrix_to(static_cast<int>(words.size()), argv.data(), nowhere, nowhere, stop);
    std::fclose(nowhere);
    return status;
}

}  // namespace zobrix
