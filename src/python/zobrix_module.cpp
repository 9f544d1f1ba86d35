// The Python module zobrix: the library's cutter and the commands' runs.

#include <zobrix/zobrix.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace {

// By the bits, so that no floating-point flag can fold the test away.
bool finite(float x)
{
    return (std::bit_cast<std::uint32_t>(x) & 0x7f800000u) != 0x7f800000u;
}

// Any array-like as an array; a ValueError when numpy cannot make one of
// it, but numpy's own MemoryError when it has no room for it.
py::array as_array(const py::object& obj, const char* what)
{
    try {
        return py::array(obj);
    } catch (py::error_already_set& e) {
        if (e.matches(PyExc_MemoryError))
            throw;
    }
    throw py::value_error(std::string(what) + " must be an array of numbers");
}

// The array converted to T, C ordered: numpy's error (MemoryError when the
// copy cannot be made) is raised as it is, never an array without data.
template <typename T>
py::array_t<T, py::array::c_style | py::array::forcecast> converted(const py::array& a)
{
    return py::array_t<T, py::array::c_style | py::array::forcecast>(a);
}

// True and false would pass for 1 and 0 once converted: a mask given where
// numbers were meant is a mistake of type.
void refuse_bool(const py::array& a, const char* what)
{
    if (a.dtype().kind() == 'b')
        throw py::type_error(std::string(what) + " must hold numbers, not bool");
}

// An (n, 3) array-like of real numbers, taken as single-precision points;
// every one finite, since a NaN or an infinity has no place in a polygon.
// An empty one ([] or (0, 3)) is no points, whatever numbers it would hold.
std::vector<zobrix::point> points_of(const py::object& obj, const char* what)
{
    py::array a = as_array(obj, what);
    refuse_bool(a, what);
    if (a.size() == 0 && (a.ndim() == 1 || (a.ndim() == 2 && a.shape(1) == 3)))
        return {};
    const char kind = a.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u')
        throw py::value_error(std::string(what) + " must hold real numbers, not " +
                              py::str(a.dtype()).cast<std::string>());
    if (a.ndim() != 2 || a.shape(1) != 3)
        throw py::value_error(std::string(what) + " must be an (n, 3) array of x, y and z");
    auto f = converted<float>(a);
    const float* data = f.data();
    std::vector<zobrix::point> points(static_cast<std::size_t>(f.shape(0)));
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = zobrix::point{data[3 * i], data[3 * i + 1], data[3 * i + 2]};
        if (!finite(points[i].x) || !finite(points[i].y) || !finite(points[i].z))
            throw py::value_error(std::string(what) + " row " + std::to_string(i) +
                                  " is not finite as a float: every coordinate must be a finite number");
    }
    return points;
}

// A one-dimensional array-like of whole numbers from 0 to INT_MAX; an empty
// one is no numbers, whatever numbers it would hold ([] is float64).
std::vector<int> numbers_of(const py::object& obj, const char* what)
{
    py::array a = as_array(obj, what);
    refuse_bool(a, what);
    if (a.size() == 0 && a.ndim() == 1)
        return {};
    const char kind = a.dtype().kind();
    if (kind != 'i' && kind != 'u')
        throw py::value_error(std::string(what) + " must hold whole numbers, not " +
                              py::str(a.dtype()).cast<std::string>());
    if (a.ndim() != 1)
        throw py::value_error(std::string(what) + " must be a one-dimensional array");
    // An unsigned number past LLONG_MAX would wrap: it is out of range anyway.
    if (kind == 'u' && a.itemsize() == 8) {
        auto u = converted<unsigned long long>(a);
        for (py::ssize_t i = 0; i < u.shape(0); ++i)
            if (u.data()[i] > static_cast<unsigned long long>(INT_MAX))
                throw py::value_error(std::string(what) + "[" + std::to_string(i) + "] is out of range");
    }
    auto n = converted<long long>(a);
    std::vector<int> out(static_cast<std::size_t>(n.shape(0)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const long long v = n.data()[i];
        if (v < 0 || v > INT_MAX)
            throw py::value_error(std::string(what) + "[" + std::to_string(i) + "] = " + std::to_string(v) +
                                  " is out of range");
        out[i] = static_cast<int>(v);
    }
    return out;
}

// A file name as the system takes it: a str, bytes or any os.PathLike,
// encoded as Python encodes names for the system. A NUL byte would end the
// name early, naming another file: it is refused.
std::string path_of(const py::object& obj, const char* what)
{
    py::bytes encoded = py::module_::import("os").attr("fsencode")(obj);
    std::string name = encoded;
    if (name.find('\0') != std::string::npos)
        throw py::value_error(std::string(what) + " must not hold a NUL character");
    return name;
}

// Makes a Python object, so it needs the GIL: the callers reach it after their unlocked block has
// ended. No triangles give an array of shape (0, 3).
py::array_t<int> triangles_array(const std::vector<zobrix::triangle>& cut)
{
    py::array_t<int> result({static_cast<py::ssize_t>(cut.size()), py::ssize_t{3}});
    // This view skips bounds checks; k stays in range because the array was sized from the same
    // list.
    auto out = result.mutable_unchecked<2>();
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const auto k = static_cast<py::ssize_t>(i);
        out(k, 0) = cut[i].a;
        out(k, 1) = cut[i].b;
        out(k, 2) = cut[i].c;
    }
    return result;
}

zobrix::cut_rule rule_of(const std::string& name)
{
    zobrix::cut_rule rule;
    if (!zobrix::cut_rule_named(name, &rule))
        throw py::value_error("rule must be 'exact', 'valid', 'robust' or 'delaunay', not '" + name + "'");
    return rule;
}

// How often a long call looks for a signal Python has caught.
constexpr std::chrono::milliseconds signal_look{5};

// From this many corners cut_polygon runs watched: the exact rule's cut then
// takes about a millisecond or more, beside some tens of microseconds to
// start the watcher's thread.
constexpr std::size_t watched_least_corners = 256;

// Runs work, which takes a stop flag and touches nothing of Python's, on a
// thread of its own, while the calling thread looks every few milliseconds
// for a signal Python has caught (Ctrl-C): a handler that raises sets the
// flag, and once work has returned (stopped short, no file put in place)
// the handler's exception is raised. Signals are run on Python's main
// thread only; on another, work simply runs to its end.
template <typename Work>
void run_watched(Work work)
{
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
    auto body = [&] {
        try {
            work(&stop);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> held(lock);
        done = true;
        ended.notify_one();
    };
    std::thread worker;
    try {
        worker = std::thread(body);
    } catch (const std::system_error&) {
        // No thread to be had: the work on this one, unwatched.
        py::gil_scoped_release unlocked;
        body();
    }
    bool interrupted = false;
    if (worker.joinable()) {
        for (;;) {
            {
                py::gil_scoped_release unlocked;
                std::unique_lock<std::mutex> held(lock);
                if (ended.wait_for(held, signal_look, [&done] { return done; }))
                    break;
            }
            if (!interrupted && PyErr_CheckSignals() != 0) {
                interrupted = true;
                stop.store(true);
            }
        }
        worker.join();
    }
    if (interrupted)
        throw py::error_already_set();
    if (failure)
        std::rethrow_exception(failure);
}

// An (n, 3) array-like of finite numbers, taken as single-precision
// corners, and a list of such arrays for its holes, give the (m, 3) corner
// numbers of the triangles cut: into the outline's corners followed by each
// hole's.
py::array_t<int> cut_polygon(const py::object& points, const py::object& holes, const std::string& rule_name)
{
    const zobrix::cut_rule rule = rule_of(rule_name);
    std::vector<zobrix::point> corners = points_of(points, "points");
    std::vector<int> starts;
    if (!holes.is_none()) {
        if (py::isinstance<py::str>(holes) || !py::hasattr(holes, "__iter__"))
            throw py::value_error("holes must be a list of (k, 3) arrays");
        std::size_t k = 0;
        for (const py::handle& h : holes) {
            const std::string what = "holes[" + std::to_string(k++) + "]";
            std::vector<zobrix::point> ring = points_of(py::reinterpret_borrow<py::object>(h), what.c_str());
            if (ring.empty())
                continue;
            if (corners.size() + ring.size() > static_cast<std::size_t>(INT_MAX))
                throw py::value_error("more corners than an int can number");
            starts.push_back(static_cast<int>(corners.size()));
            corners.insert(corners.end(), ring.begin(), ring.end());
        }
    }
    std::vector<zobrix::triangle> cut;
    // The exact rule's cut of a large polygon takes seconds: watched, so
    // that Ctrl-C stops it part way. A small one is cut in less time than a
    // watcher's thread takes to start, and a signal is seen as it returns.
    if (corners.size() >= watched_least_corners) {
        run_watched([&](const std::atomic<bool>* stop) { cut = zobrix::cut_polygon(corners, starts, rule, stop); });
    } else {
        py::gil_scoped_release unlocked;
        cut = zobrix::cut_polygon(corners, starts, rule);
    }
    return triangles_array(cut);
}

py::array_t<int> cut_faces(const py::object& vertices, const py::object& face_sizes, const py::object& corners,
                           bool fan, const std::string& rule_name, bool as_command)
{
    zobrix::cut_options options;
    options.rule = rule_of(rule_name);
    options.fan_leftovers = fan;
    options.as_command = as_command;
    std::vector<zobrix::point> v = points_of(vertices, "vertices");
    std::vector<int> sizes = numbers_of(face_sizes, "face_sizes");
    std::vector<int> c = numbers_of(corners, "corners");
    std::vector<zobrix::triangle> cut;
    // A bad mesh (sizes that do not add up, a corner past the vertices)
    // comes back as std::invalid_argument: a ValueError.
    run_watched([&](const std::atomic<bool>* stop) {
        options.stop = stop;
        cut = zobrix::cut_faces(v, sizes, c, options);
    });
    return triangles_array(cut);
}

py::array_t<float> round_as_polygon_file(const py::object& points)
{
    std::vector<zobrix::point> p = points_of(points, "points");
    py::array_t<float> result({static_cast<py::ssize_t>(p.size()), py::ssize_t{3}});
    auto out = result.mutable_unchecked<2>();
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto k = static_cast<py::ssize_t>(i);
        out(k, 0) = zobrix::round_as_polygon_file(p[i].x);
        out(k, 1) = zobrix::round_as_polygon_file(p[i].y);
        out(k, 2) = zobrix::round_as_polygon_file(p[i].z);
    }
    return result;
}

bool inside_polygon(const py::object& polygon, const py::object& point)
{
    std::vector<zobrix::point> corners = points_of(polygon, "polygon");
    py::array p = as_array(point, "point");
    refuse_bool(p, "point");
    if (p.ndim() != 1 || p.shape(0) != 3)
        throw py::value_error("point must be x, y and z");
    std::vector<zobrix::point> one = points_of(p.attr("reshape")(1, 3), "point");
    return zobrix::inside_polygon(corners, one[0]);
}

// Where a run's console text goes: None, Python's sys.stdout (so that
// redirecting it works); False, nowhere; else anything with a write method.
// The run writes into a temporary file, handed on once it is done.
py::object console_target(const py::object& console)
{
    if (console.is_none())
        return py::module_::import("sys").attr("stdout");
    // Booleans come before the test for write, which they lack. True means the same as None; for
    // False the None returned tells the caller to drop the text. A plain 0 is no boolean and ends
    // in the ValueError.
    if (py::isinstance<py::bool_>(console)) {
        if (console.cast<bool>())
            return py::module_::import("sys").attr("stdout");
        return py::none();
    }
    if (!py::hasattr(console, "write"))
        throw py::value_error("console must be None, False or a file-like object with a write method");
    return console;
}

// Hands the run's console text to the target. The run is over and its files
// are in place: when the target's write or flush raises, that exception is
// raised with the run's exit status on it (exit_status, and a note).
void tell_console(const py::object& target, const std::string& all, int status)
{
    try {
        target.attr("write")(py::str(py::bytes(all).attr("decode")("utf-8", "replace")));
        if (py::hasattr(target, "flush"))
            target.attr("flush")();
    } catch (py::error_already_set& e) {
        const std::string told = "the run had ended with exit status " + std::to_string(status);
        try {
            e.value().attr("exit_status") = status;
            if (py::hasattr(e.value(), "add_note"))
                e.value().attr("add_note")(told);
        } catch (py::error_already_set&) {
            // An exception that takes no attribute is raised as it is.
        }
        throw;
    }
}

template <typename Run>
int run_with_console(const py::object& console, Run run)
{
    py::object target = console_target(console);
    // Silence needs no text at all: nothing is written, not even aside.
    std::FILE* text = target.is_none() ? nullptr : std::tmpfile();
    if (!target.is_none() && !text) {
        PyErr_SetFromErrno(PyExc_OSError);
        throw py::error_already_set();
    }
    int status = 1;
    try {
        run_watched([&](const std::atomic<bool>* stop) { status = run(text, stop); });
    } catch (...) {
        if (text)
            std::fclose(text);
        throw;
    }
    if (!text)
        return status;
    std::string all;
    std::rewind(text);
    char buf[1 << 12];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, text)) > 0)
        all.append(buf, got);
    std::fclose(text);
    tell_console(target, all, status);
    return status;
}

int convert(const py::object& model, const py::object& triangle_file, const py::object& console)
{
    const std::string in = path_of(model, "model");
    const std::string out = triangle_file.is_none() ? std::string() : path_of(triangle_file, "triangle_file");
    return run_with_console(console, [&](std::FILE* con, const std::atomic<bool>* stop) {
        return zobrix::convert(in, out, con, stop);
    });
}

int triangulate_obj(const py::object& src, const py::object& dst, bool only_cut, const py::object& console,
                    const std::string& rule_name)
{
    const zobrix::cut_rule rule = rule_of(rule_name);
    const std::string in = path_of(src, "src");
    const std::string out = dst.is_none() ? std::string() : path_of(dst, "dst");
    if (out == "-")
        py::module_::import("sys").attr("stdout").attr("flush")();
    return run_with_console(console, [&](std::FILE* con, const std::atomic<bool>* stop) {
        return zobrix::triangulate_obj(in, out, con, only_cut, rule, stop);
    });
}

// numpy, imported now: a Python without it is told so at once, with the
// Python this module was built for, not at the first call.
void import_numpy()
{
    try {
        py::module_::import("numpy");
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_ImportError))
            throw;
        const std::string running = py::str(py::module_::import("sys").attr("executable"));
        const std::string why = e.what();
        throw py::import_error("zobrix needs numpy, which " + (running.empty() ? "this Python" : running) +
                               " cannot import (" + why +
                               "); the module was built for Python " + std::to_string(PY_MAJOR_VERSION) + "." +
                               std::to_string(PY_MINOR_VERSION) + ": install numpy for it");
    }
}

}  // namespace

PYBIND11_MODULE(zobrix, m)
{
    import_numpy();
    m.doc() = "Polygons cut into triangles by ear clipping in three dimensions, the same bits everywhere.";
    m.def("cut_polygon", &cut_polygon, py::arg("points"), py::arg("holes") = py::none(), py::arg("rule") = "exact",
          "The polygon cut into triangles, as an (m, 3) int32 array of corner numbers: into points, then each "
          "hole's corners in turn. rule: 'exact' (the default: as the zobrix command cuts, holes ignored), "
          "'valid', 'robust' or 'delaunay'. Ctrl-C stops it with KeyboardInterrupt.");
    m.def("cut_faces", &cut_faces, py::arg("vertices"), py::arg("face_sizes"), py::arg("corners"),
          py::arg("fan") = true, py::arg("rule") = "valid", py::arg("as_command") = false,
          "A mesh's faces cut by the rule ('valid' by default, 'exact', 'robust', 'delaunay'): vertices (n, 3) "
          "float32, face_sizes the corner count of each face, corners every face's vertex numbers face after "
          "face. Returns a (t, 3) int32 array of indexes into corners. With fan, the corners a cut leaves "
          "over are added as a fan. With as_command, the faces are cut as zobrix-triangulate cuts the model "
          "file the vertices were read from (the exact rule on the vertices rounded as round_as_polygon_file "
          "rounds them); without it, on the vertices as given. Ctrl-C stops it with KeyboardInterrupt.");
    m.def("round_as_polygon_file", &round_as_polygon_file, py::arg("points"),
          "The (n, 3) points as float32, each coordinate rounded as the zobrix command's polygon file rounds "
          "it: written with '%f' (six decimals) and read back.");
    m.def("inside_polygon", &inside_polygon, py::arg("polygon"), py::arg("point"),
          "Whether the point lies inside the polygon, as the cutter decides it.");
    m.def("convert", &convert, py::arg("model"), py::arg("triangle_file") = py::none(),
          py::arg("console") = py::none(),
          "The zobrix command's whole run on a model file (a str, bytes or os.PathLike); returns its exit "
          "status. Its console text goes to sys.stdout (console=None), nowhere (console=False) or to a "
          "file-like object; when that object's write raises, the exception carries exit_status. Ctrl-C "
          "stops it with KeyboardInterrupt, the earlier files kept.");
    m.def("triangulate_obj", &triangulate_obj, py::arg("src"), py::arg("dst") = py::none(),
          py::arg("only_cut") = false, py::arg("console") = py::none(), py::arg("rule") = "valid",
          "zobrix-triangulate's whole run: writes dst (default: src's name with _tri.obj) with every face "
          "cut by the rule (as --rule); returns its exit status. Ctrl-C stops it with KeyboardInterrupt, "
          "dst left as it was.");
    m.attr("__version__") = zobrix::version();
}
