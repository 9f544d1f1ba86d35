// zobrix-import: brings a standard OBJ file over into the model dialect that
// zobrix reads. This file only drives the run: it names the files, reads the
// model, writes its parts and maps failures to messages and exit status.
// The summary goes to standard output, errors to standard error.

#include "convert/model_scan.h"
#include "import/dialect_writing.h"
#include "import/group_word.h"
#include "import/import_arguments.h"
#include "import/import_names.h"
#include "import/import_summary.h"
#include "import/model_parts.h"
#include "import/obj_reading.h"
#include "io/text_start.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "platform/files.h"
#include "platform/temp_files.h"
#include "text/command_option.h"
#include "text/decimal_text.h"
#include "text/dos_text.h"
#include "text/own_name.h"
#include "triangle/polygon_line.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

// The first line of every file the importer writes. Only a file that starts
// with it is ever written over: a name that a model of the user's own holds
// is refused.
const char* const header_mark = "# zobrix-import";

int fail(const char* format, const std::string& name)
{
    std::fprintf(stderr, format, name.c_str());
    return 1;
}

// The model as given, or with ".obj" added when that is how it exists.
// *why is the system's reason the file could not be opened: the name's as
// given, unless only the name with ".obj" exists (a folder, say), which is
// then the file named.
bool open_model(line_reader* in, std::string* model, std::string* why)
{
    if (reader_open(in, model->c_str(), dos_text_files))
        return true;
    *why = last_file_error();
    if (model->find('.', own_name_start(*model)) != std::string::npos)
        return false;
    std::string with_ext = *model + ".obj";
    if (!reader_open(in, with_ext.c_str(), dos_text_files)) {
        std::string why_ext = last_file_error();
        file_identity id;
        if (!path_identify(model->c_str(), &id) && path_identify(with_ext.c_str(), &id)) {
            *model = with_ext;
            *why = why_ext;
        }
        return false;
    }
    *model = with_ext;
    return true;
}

bool made_by_import(const std::string& name)
{
    file_identity id;
    int fd = file_open_read(name.c_str(), &id);
    if (fd < 0)
        return false;
    char start[16] = {};
    const std::size_t mark = std::char_traits<char>::length(header_mark);
    std::size_t got = 0;
    while (got < mark) {
        long long n = file_read(fd, start + got, mark - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    file_close(fd);
    return got == mark && std::string(start, mark) == header_mark;
}

// Control characters of a file name have no place in a comment line.
std::string printable(std::string s)
{
    for (char& c : s)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7f)
            c = '?';
    return s;
}

// The parts of an earlier import in more parts that this one leaves
// behind: stem_K.obj past the new parts, each headed as part K of more
// parts than the new ones.
std::vector<std::string> earlier_parts(const std::string& stem, std::size_t parts)
{
    std::vector<std::string> found;
    std::size_t last = parts + 1;
    for (std::size_t k = parts == 1 ? 1 : parts + 1; k <= last; ++k) {
        const std::string name = part_file(stem, k, 2);
        file_identity id;
        std::size_t number = 0, of = 0;
        int fd = file_open_read(name.c_str(), &id);
        if (fd < 0)
            continue;
        char start[512];
        long long got = id.regular ? file_read(fd, start, sizeof start) : 0;
        file_close(fd);
        const std::string text(start, got > 0 ? static_cast<std::size_t>(got) : 0);
        if (part_header_numbers(text.substr(0, text.find('\n')), &number, &of) && number == k && of > parts) {
            found.push_back(name);
            last = of > last ? of : last;
        }
    }
    return found;
}

// Puts the parts written aside in their places as one step, and removes
// what an earlier import in more parts left: runs at once to the same
// names wait for one another, so that each leaves a whole set. Prints the
// failure and returns false.
bool place_parts(std::vector<output>* outs, const std::vector<std::string>& files, const std::string& stem,
                 placing_result* placed)
{
    std::vector<output*> each;
    for (output& o : *outs)
        each.push_back(&o);
    output_lock lock;
    if (!output_lock_take(&lock, part_file(stem, 1, 1))) {
        std::fprintf(stderr, "Error writing %s: its lock file %s cannot be made: %s\n", files[0].c_str(), lock.name.c_str(),
                    last_file_error().c_str());
        for (output* o : each)
            output_discard(o);
        return false;
    }
    const std::vector<std::string> earlier = earlier_parts(stem, files.size());
    const bool ok = output_place_all(each.data(), each.size(), false, &earlier, placed);
    output_lock_release(&lock);
    if (!ok) {
        std::fprintf(stderr, "Error writing %s: %s\n", placed->failed.c_str(), placed->reason.c_str());
        if (!placed->note.empty())
            std::fprintf(stderr, "%s\n", placed->note.c_str());
    }
    return ok;
}

// Writes every part to a file of its own beside its target, and only when
// all are whole puts them in their targets' places: a failed or interrupted
// run leaves no partial output, and the files it found as they were.
// Prints the failure and returns false.
bool write_parts(const obj_model* m, const std::vector<model_part>& parts,
                 const std::vector<std::string>& files, const group_naming* naming,
                 const std::string& model, const std::string& stem, std::vector<part_totals>* totals,
                 placing_result* placed)
{
    std::vector<output> outs(parts.size());
    std::vector<int> new_index(vertex_count(m), 0);
    std::size_t opened = 0;
    bool ok = true;
    for (std::size_t k = 0; k < parts.size() && ok; ++k) {
        output* out = &outs[k];
        if (!output_open(out, files[k].c_str(), dos_text_files)) {
            std::fprintf(stderr, "Cannot open output file %s: %s\n", files[k].c_str(), last_file_error().c_str());
            ok = false;
            break;
        }
        ++opened;
        std::string header = std::string(header_mark) + " of " + printable(model.substr(own_name_start(model)));
        if (parts.size() > 1)
            header += std::string(", part ") + decimal(k + 1).text + " of " + decimal(parts.size()).text;
        totals->push_back(write_part(out, m, &parts[k], naming, header, &new_index));
        if (!output_close_aside(out)) {
            fail("Error writing %s\n", files[k]);
            ok = false;
        }
    }
    if (!ok) {
        for (std::size_t k = 0; k < opened; ++k)
            output_discard(&outs[k]);
        return false;
    }
    return place_parts(&outs, files, stem, placed);
}

void print_next(const std::vector<std::string>& files, const std::string& stem)
{
    std::vector<std::string> stems;
    for (const std::string& f : files)
        stems.push_back(f.substr(0, f.size() - 4));
    if (files.size() == 1) {
        std::printf("Next:\n  zobrix %s\n", shell_word(stems[0]).c_str());
        return;
    }
    std::printf("Next, and the parts' triangle files put end to end hold the model's triangles:\n");
    for (const std::string& s : stems)
        std::printf("  zobrix %s\n", shell_word(s).c_str());
#if defined(_WIN32)
    std::string joined;
    for (const std::string& s : stems)
        joined += (joined.empty() ? "" : "+") + shell_word(s + ".raw");
    std::printf("  copy /b %s %s\n", joined.c_str(), shell_word(stem + ".raw").c_str());
#else
    std::string joined;
    for (const std::string& s : stems)
        joined += shell_word(s + ".raw") + " ";
    std::printf("  cat %s> %s\n", joined.c_str(), shell_word(stem + ".raw").c_str());
#endif
}

void print_usage(std::FILE* to)
{
    std::fprintf(to, "Usage:  zobrix-import model.obj [out]\n");
    std::fprintf(to, "          out defaults to model_z.obj\n");
}

// *model_named: the model, once the arguments name it, for a message the
// caller prints.
int run(int argc, char** argv, std::string* model_named)
{
    const command_option option = only_option(argc, argv);
    if (option == option_version) {
        std::printf("zobrix-import %s\n", zobrix_version());
        return 0;
    }
    if (option == option_help) {
        print_usage(stdout);
        std::printf("        zobrix-import --help | --version\n");
        std::printf("Writes the standard OBJ model in the dialect zobrix reads, in parts of at most\n"
                    "32767 vertices when it has more. See zobrix-import(1).\n");
        return 0;
    }
    import_arguments args;
    if (!read_import_arguments(&args, argc, argv)) {
        if (!args.problem.empty())
            std::fprintf(stderr, "%s\n", args.problem.c_str());
        print_usage(stderr);
        return 1;
    }
    std::string& model = *model_named;
    model = args.names[0];
    std::string stem;
    if (args.names.size() == 2 && !given_stem(args.names[1], &stem))
        return fail("The output name %s would not read back as itself: zobrix reads a model's "
                    "name up to the first dot of its own name.\n",
                    args.names[1]);
    line_reader in;
    std::string why;
    if (!open_model(&in, &model, &why)) {
        std::fprintf(stderr, "Cannot open model file %s: %s\n", model.c_str(), why.c_str());
        return 1;
    }
    if (!file_starts_as_text(model.c_str(), dos_text_files)) {
        reader_close(&in);
        return fail("Cannot read model file %s: not a text OBJ file\n", model);
    }
    if (args.names.size() == 1)
        stem = default_stem(model);

    obj_model m;
    in.line_limit = obj_line_limit;
    bool read_whole = read_obj(&m, &in);
    reader_close(&in);
    // A line that never ends after a NUL byte is no text (a device of NUL bytes).
    if (in.too_long && in.cut)
        return fail("Cannot read model file %s: not a text OBJ file\n", model);
    if (in.too_long) {
        const std::string format =
            "Error reading %s: a line of more than " + std::string(decimal(obj_line_limit >> 20).text) + " MiB\n";
        return fail(format.c_str(), model);
    }
    if (!read_whole)
        return fail("Error reading %s\n", model);

    std::vector<model_part> parts;
    split_parts(&parts, &m, static_cast<std::size_t>(max_vertices));
    if (m.named_groups)
        m.left_out[left_object_name] = m.object_lines;

    std::vector<std::string> files;
    file_identity model_id{};
    bool model_known = path_identify(model.c_str(), &model_id);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        files.push_back(part_file(stem, k + 1, parts.size()));
        file_identity id;
        if (!path_identify(files[k].c_str(), &id))
            continue;
        if (model_known && same_file(&id, &model_id))
            return fail("Will not write %s: it is the model file\n", files[k]);
        if (id.regular && !made_by_import(files[k]))
            return fail("Will not write over %s: it was not made by zobrix-import\n", files[k]);
    }

    std::printf("Read %s: %s, %s.\n", model.c_str(),
                counted(vertex_count(&m), "vertex", "vertices").c_str(),
                counted(m.faces_read, "face", "faces").c_str());
    for (const line_problem& p : m.problems.shown)
        std::printf("Line %s: %s\n", decimal(p.line).text, p.text.c_str());
    if (m.problems.count > m.problems.shown.size())
        std::printf("%s with problems like these.\n",
                    counted(m.problems.count - m.problems.shown.size(), "more line", "more lines").c_str());

    std::string model_group = group_word(model_stem(model));
    if (model_group.empty())
        model_group = "model";
    group_naming naming = choose_group_naming(&m, model_group);
    std::vector<part_totals> totals;
    placing_result placed;
    if (!write_parts(&m, parts, files, &naming, model, stem, &totals, &placed))
        return 1;

    if (parts.size() > 1)
        std::printf("The model uses more than %s vertices, the most one model may hold: "
                    "written in %s parts, each a whole model.\n",
                    decimal(max_vertices).text, decimal(parts.size()).text);
    std::size_t big = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::printf("Wrote %s: %s, %s, %s.\n", files[k].c_str(),
                    counted(totals[k].vertices, "vertex", "vertices").c_str(),
                    counted(totals[k].faces, "face", "faces").c_str(),
                    counted(totals[k].groups, "group", "groups").c_str());
        big += totals[k].big_faces;
    }
    const std::string earlier = earlier_parts_text(placed.removed, placed.not_removed);
    if (!earlier.empty())
        std::printf("%s\n", earlier.c_str());
    std::string left = left_out_text(&m);
    if (!left.empty())
        std::printf("%s\n", left.c_str());
    if (big > 0)
        std::printf("Kept %s of more than %d corners, which zobrix reports and skips.\n",
                    counted(big, "face", "faces").c_str(), max_corners);
    if (face_count(&m) == 0) {
        std::printf("No face to convert.\n");
        return 0;
    }
    print_next(files, stem);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A file size limit is told as "Error writing ...", as a full disk is.
    file_size_limit_fails_writes();
    std::string model;
    try {
        return run(argc, argv, &model);
    } catch (const std::bad_alloc&) {
        // The parts begun stay unfinished, and the files before them stay.
        temp_files_remove_all();
        if (model.empty())
            std::fprintf(stderr, "Not enough memory to import the model.\n");
        else
            std::fprintf(stderr, "Not enough memory to import %s.\n", model.c_str());
        return 1;
    }
}
