// Arbitrary bytes as a standard OBJ model, through zobrix-triangulate's run.
//
// The input is written to a model file and triangulated twice: with the
// corners a cut leaves over written as a fan, and with only_cut (on three
// threads, so the pieces of the text pass between threads). Every run on a
// readable file ends with status 0. The target reads the model itself, by
// the statement rules written out afresh here, and builds both outputs:
// - every statement is copied byte for byte and in place, but a face of
//   four or more entries that all name vertices whose lines read;
// - such a face becomes the triangles the library's cut_polygon gives for
//   its corners (the positions zobrix reads), then with the fan rule the
//   corners left over as a fan from the first, each "f a b c" with the
//   face's own indent and entries, its comment after the first, and the
//   face's line end after the last;
// - every face written reads back as a triangle, and each output,
//   triangulated again the same way, comes back byte for byte.

#include "fuzz_check.h"
#include "text/text_kind.h"
#include "triangulate/triangulate_run.h"
#include "zobrix/zobrix.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string folder;  // this process's own temporary folder

void remove_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void write_model(const std::string& path, std::string_view bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    fuzz_check(f.good(), "the model file is written");
}

std::string read_whole(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    fuzz_check(f.good(), "the output file exists");
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The run on the model text, on threads threads, into out_name (a ".glb"
// gives glTF); the output's bytes.
std::string triangulate(std::string_view model_text, bool only_cut, const char* threads,
                        const char* out_name = "out.obj", std::string* console = nullptr)
{
    const std::string model = folder + "/model.obj";
    const std::string out = folder + "/" + out_name;
    write_model(model, model_text);
    setenv("ZOBRIX_THREADS", threads, 1);
    triangulate_request req{model, out, only_cut, face_rule::exact};
    char* text = nullptr;
    std::size_t text_size = 0;
    std::FILE* con = console ? open_memstream(&text, &text_size) : nullptr;
    fuzz_check(triangulate_model(&req, con) == 0, "status 0 for a model that reads");
    if (con) {
        std::fclose(con);
        console->assign(text, text_size);
        std::free(text);
    }
    std::string bytes = read_whole(out);
    std::filesystem::remove(out);
    return bytes;
}

// One statement of a text: a line, with the lines after it while each ends
// in a backslash.
struct statement {
    std::string_view bytes;     // all of it, line ends included
    std::string_view line_end;  // the last line's own: "\n", "\r\n", "\r" or none
    std::string text;           // the lines' text joined with a blank
};

// The line at i: its text (up to a NUL), and where the next one starts.
std::string_view line_at(std::string_view s, std::size_t i, std::size_t* stop, std::size_t* next)
{
    std::size_t j = i;
    while (j < s.size() && s[j] != '\n' && s[j] != '\r')
        ++j;
    *stop = j;
    *next = j == s.size() ? j : (s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n' ? j + 2 : j + 1);
    std::string_view text = s.substr(i, j - i);
    return text.substr(0, text.find('\0'));
}

bool goes_on(std::string_view line)
{
    std::size_t end = line.size();
    while (end > 0 && fuzz_space(line[end - 1]))
        --end;
    return end > 0 && line[end - 1] == '\\';
}

std::vector<statement> statements_of(std::string_view s)
{
    std::vector<statement> all;
    std::size_t i = 0;
    while (i < s.size()) {
        statement st;
        std::size_t stop;
        std::size_t next;
        std::string_view line = line_at(s, i, &stop, &next);
        st.text = std::string(line);
        while (goes_on(line)) {
            st.text.resize(st.text.rfind('\\'));
            if (next == s.size())
                break;
            line = line_at(s, next, &stop, &next);
            st.text += ' ';
            st.text += line;
        }
        st.bytes = s.substr(i, next - i);
        st.line_end = s.substr(stop, next - stop);
        all.push_back(std::move(st));
        i = next;
    }
    return all;
}

// A statement's words before its comment ("#" at the start of a word), and
// where the comment starts.
struct reading {
    std::vector<std::string_view> words;
    std::size_t keyword_at;
    std::size_t comment_at;
};

reading read_statement(std::string_view text)
{
    reading r;
    r.comment_at = text.size();
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '#' && (i == 0 || fuzz_space(text[i - 1]))) {
            r.comment_at = i;
            break;
        }
    std::string_view body = text.substr(0, r.comment_at);
    std::size_t i = 0;
    while (i < body.size() && fuzz_space(body[i]))
        ++i;
    r.keyword_at = i;
    i = 0;
    for (std::string_view w = fuzz_word(body, &i); !w.empty(); w = fuzz_word(body, &i))
        r.words.push_back(w);
    return r;
}

bool is_face(const reading& r)
{
    return !r.words.empty() && r.words[0] == "f";
}

// A vertex as zobrix cuts with it: each of the three numbers after "v"
// read whole, written with "%f" and read back; false when one does not read.
bool vertex_point(const reading& r, zobrix::point* p)
{
    if (r.words.size() < 4)
        return false;
    float xyz[3];
    for (int k = 0; k < 3; ++k) {
        std::string_view w = r.words[static_cast<std::size_t>(k) + 1];
        if (read_float(w.data(), w.data() + w.size(), &xyz[k]) != w.size())
            return false;
        char text[512];
        int n = std::snprintf(text, sizeof text, "%f", static_cast<double>(xyz[k]));
        read_float(text, text + n, &xyz[k]);
    }
    *p = zobrix::point{xyz[0], xyz[1], xyz[2]};
    return true;
}

// The vertex a face entry names, from 0, when its line reads: its number
// (before any slash) from 1, or negative counting back from the vertices
// before it; -1 when there is none.
long long good_vertex(std::string_view entry, long long before, const std::vector<bool>& reads)
{
    std::string_view number = entry.substr(0, entry.find('/'));
    bool negative = false;
    if (!number.empty() && (number[0] == '-' || number[0] == '+')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    if (number.empty())
        return -1;
    long long value = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            return -1;
        value = value > INT_MAX ? value : value * 10 + (c - '0');
    }
    if (value == 0 || value > INT_MAX)
        return -1;
    const long long index = negative ? before - value : value - 1;
    const bool good = index >= 0 && index < static_cast<long long>(reads.size()) && reads[static_cast<std::size_t>(index)];
    return good ? index : -1;
}

// What the two runs must write for the model.
struct expected_output {
    std::string fan;
    std::string only_cut;
};

// Appends a cut face's triangles, as corner numbers of the face, each as
// "f a b c" with the face's indent, its comment after the first, and line
// ends: the face's own after the last, between after the others.
void write_face(std::string* out, const statement& face, const reading& r, const std::vector<int>& tri,
                std::string_view between)
{
    const std::string_view text = face.text;
    for (std::size_t t = 0; t < tri.size(); t += 3) {
        out->append(text.substr(0, r.keyword_at));
        out->push_back('f');
        for (std::size_t c = 0; c < 3; ++c) {
            out->push_back(' ');
            out->append(r.words[static_cast<std::size_t>(tri[t + c]) + 1]);
        }
        if (t == 0 && r.comment_at < text.size()) {
            out->push_back(' ');
            out->append(text.substr(r.comment_at));
        } else if (out->back() == '\\') {
            out->append(" #");  // an entry ending in a backslash must not continue the line
        }
        out->append(t + 3 < tri.size() ? between : face.line_end);
    }
}

// The triangles of a face cut, as corner numbers of the face: those of the
// library's cut_polygon, then with the fan rule the corners it left over
// (all but the middle corner of each triangle cut) as a fan from the first.
void cut_corners(const std::vector<zobrix::point>& corners, std::vector<int>* cut, std::vector<int>* fan)
{
    const std::vector<zobrix::triangle> tris = zobrix::cut_polygon(corners);
    std::vector<bool> gone(corners.size(), false);
    cut->clear();
    for (const zobrix::triangle& t : tris) {
        cut->insert(cut->end(), {t.a, t.b, t.c});
        gone[static_cast<std::size_t>(t.b)] = true;
    }
    *fan = *cut;
    if (tris.size() + 2 == corners.size())
        return;
    std::vector<int> left;
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (!gone[i])
            left.push_back(static_cast<int>(i));
    fuzz_check(left.size() >= 4 && left.size() + tris.size() == corners.size(),
               "a cut that stops leaves four or more corners, one less for each triangle");
    for (std::size_t i = 1; i + 1 < left.size(); ++i)
        fan->insert(fan->end(), {left[0], left[i], left[i + 1]});
}

// The outputs the model must give: every statement copied, but the faces
// of four or more entries that all name vertices whose lines read.
expected_output expect(std::string_view input)
{
    const std::vector<statement> in = statements_of(input);
    std::vector<reading> readings;
    std::vector<bool> reads;  // by vertex
    std::vector<zobrix::point> points;
    for (const statement& st : in) {
        readings.push_back(read_statement(st.text));
        if (!readings.back().words.empty() && readings.back().words[0] == "v") {
            zobrix::point p{0, 0, 0};
            reads.push_back(vertex_point(readings.back(), &p));
            points.push_back(p);
        }
    }
    const std::string_view first_end = in.empty() || in[0].line_end.empty() ? "\n" : in[0].line_end;
    expected_output e;
    std::vector<zobrix::point> corners;
    std::vector<int> cut;
    std::vector<int> fan;
    long long vertices = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const reading& r = readings[i];
        bool whole = is_face(r) && r.words.size() >= 5;
        corners.clear();
        for (std::size_t k = 1; whole && k < r.words.size(); ++k) {
            const long long v = good_vertex(r.words[k], vertices, reads);
            whole = v >= 0;
            if (whole)
                corners.push_back(points[static_cast<std::size_t>(v)]);
        }
        if (whole) {
            cut_corners(corners, &cut, &fan);
            const std::string_view between = in[i].line_end.empty() ? first_end : in[i].line_end;
            write_face(&e.fan, in[i], r, fan, between);
            write_face(&e.only_cut, in[i], r, cut, between);
        } else {
            e.fan.append(in[i].bytes);
            e.only_cut.append(in[i].bytes);
        }
        if (!r.words.empty() && r.words[0] == "v")
            ++vertices;
    }
    return e;
}

// Whether the statements of a text written are each one of the model's or a
// triangle "f a b c" on one line: a triangle line that went on into the next
// (an entry ending in a backslash) would be read back as something else.
void check_lines_stand_alone(std::string_view input, std::string_view output)
{
    const std::vector<statement> in = statements_of(input);
    std::set<std::string_view> model;
    for (const statement& st : in)
        model.insert(st.bytes);
    for (const statement& st : statements_of(output)) {
        if (model.count(st.bytes))
            continue;
        const reading r = read_statement(st.text);
        fuzz_check(is_face(r) && r.words.size() == 4, "every face written reads back as a triangle");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_triangulate.XXXXXX").string();
    fuzz_check(mkdtemp(pattern.data()) != nullptr, "a temporary folder");
    folder = pattern;
    std::atexit(remove_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // A model that is not text is refused before any cut: nothing to compare.
    if (!looks_like_text(input.data(), size < text_check_bytes ? size : text_check_bytes))
        return 0;
    const expected_output e = expect(input);
    const std::string fan = triangulate(input, false, "1");
    fuzz_check(fan == e.fan, "the faces cut as cut_polygon cuts them, the rest copied");
    check_lines_stand_alone(input, fan);
    const std::string only = triangulate(input, true, "3");
    fuzz_check(only == e.only_cut, "with only_cut, the faces cut as cut_polygon cuts them and no fans");
    // A run costs more than the checks (its buffers are fresh memory each
    // time): an output that is the input needs no second run.
    // An output shorter than the model may bring a NUL byte of it into the
    // first bytes, where it is refused as not text: no second run then.
    const auto text = [](const std::string& s) {
        return looks_like_text(s.data(), s.size() < text_check_bytes ? s.size() : text_check_bytes);
    };
    if (fan != input && text(fan))
        fuzz_check(triangulate(fan, false, "1") == fan, "the fan output comes back as it is");
    if (only != input && only != fan && text(only))
        fuzz_check(triangulate(only, true, "1") == only, "the only_cut output comes back as it is");
    // The glTF holds the OBJ output's triangles: made from the model or from
    // that output, it is the same file, whole as its header says. But for a
    // face whose entries name texture coordinates or normals the file does
    // not have: the glTF leaves out the whole face, the output's triangles
    // only those with such a corner.
    std::string told;
    const std::string glb = triangulate(input, false, "3", "out.glb", &told);
    fuzz_check(glb.size() >= 20 && glb.compare(0, 4, "glTF") == 0, "a binary glTF");
    const auto u32 = [&glb](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(glb[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(glb[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(glb[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(glb[at + 3])) << 24;
    };
    fuzz_check(u32(8) == glb.size() && u32(12) % 4 == 0 && 20 + u32(12) <= glb.size(), "the lengths of the glTF");
    const bool attribute_named_wrongly = told.find(": face entry '") != std::string::npos ||
                                         told.find(": face names texture coordinate ") != std::string::npos ||
                                         told.find(": face names normal ") != std::string::npos ||
                                         told.find("more faces like these.") != std::string::npos;
    if (fan != input && text(fan) && !attribute_named_wrongly)
        fuzz_check(triangulate(fan, false, "1", "out.glb") == glb, "the same glTF from the OBJ output");
    return 0;
}
