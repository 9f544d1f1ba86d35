// The Python module zobrix: the library's cutter and the commands' runs.

#include <zobrix/zobrix.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

// Any array-like as an array; a ValueError when numpy cannot make one.
py::array as_array(const py::object& obj, const char* what)
{
    py::array a = py::array::ensure(obj);
    if (!a)
        throw py::value_error(std::string(what) + " must be an array of numbers");
    return a;
}

// An (n, 3) array-like of real numbers, taken as single-precision points;
// every one finite, since a NaN or an infinity has no place in a polygon.
std::vector<zobrix::point> points_of(const py::object& obj, const char* what)
{
    py::array a = as_array(obj, what);
    const char kind = a.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u')
        throw py::value_error(std::string(what) + " must hold real numbers, not " +
                              py::str(a.dtype()).cast<std::string>());
    if (a.ndim() != 2 || a.shape(1) != 3)
        throw py::value_error(std::string(what) + " must be an (n, 3) array of x, y and z");
    auto f = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(a);
    const float* data = f.data();
    std::vector<zobrix::point> points(static_cast<std::size_t>(f.shape(0)));
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = zobrix::point{data[3 * i], data[3 * i + 1], data[3 * i + 2]};
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
            throw py::value_error(std::string(what) + " row " + std::to_string(i) +
                                  " is not finite as a float: every coordinate must be a finite number");
    }
    return points;
}

// A one-dimensional array-like of whole numbers from 0 to INT_MAX.
std::vector<int> numbers_of(const py::object& obj, const char* what)
{
    py::array a = as_array(obj, what);
    const char kind = a.dtype().kind();
    if (kind != 'i' && kind != 'u')
        throw py::value_error(std::string(what) + " must hold whole numbers, not " +
                              py::str(a.dtype()).cast<std::string>());
    if (a.ndim() != 1)
        throw py::value_error(std::string(what) + " must be a one-dimensional array");
    auto n = py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(a);
    // An unsigned number past LLONG_MAX would wrap: it is out of range anyway.
    if (kind == 'u' && a.itemsize() == 8) {
        auto u = py::array_t<unsigned long long, py::array::c_style | py::array::forcecast>::ensure(a);
        for (py::ssize_t i = 0; i < u.shape(0); ++i)
            if (u.data()[i] > static_cast<unsigned long long>(INT_MAX))
                throw py::value_error(std::string(what) + "[" + std::to_string(i) + "] is out of range");
    }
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

py::array_t<int> triangles_array(const std::vector<zobrix::triangle>& cut)
{
    py::array_t<int> result({static_cast<py::ssize_t>(cut.size()), py::ssize_t{3}});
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
    {
        py::gil_scoped_release unlocked;
        cut = starts.empty() && rule == zobrix::cut_rule::exact ? zobrix::cut_polygon(corners)
                                                                : zobrix::cut_polygon(corners, starts, rule);
    }
    return triangles_array(cut);
}

py::array_t<int> cut_faces(const py::object& vertices, const py::object& face_sizes, const py::object& corners,
                           bool fan, const std::string& rule_name)
{
    const zobrix::cut_rule rule = rule_of(rule_name);
    std::vector<zobrix::point> v = points_of(vertices, "vertices");
    std::vector<int> sizes = numbers_of(face_sizes, "face_sizes");
    std::vector<int> c = numbers_of(corners, "corners");
    std::vector<zobrix::triangle> cut;
    {
        // A bad mesh (sizes that do not add up, a corner past the
        // vertices) comes back as std::invalid_argument: a ValueError.
        py::gil_scoped_release unlocked;
        cut = zobrix::cut_faces(v, sizes, c, rule, fan);
    }
    return triangles_array(cut);
}

bool inside_polygon(const py::object& polygon, const py::object& point)
{
    std::vector<zobrix::point> corners = points_of(polygon, "polygon");
    py::array p = as_array(point, "point");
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
    if (py::isinstance<py::bool_>(console)) {
        if (console.cast<bool>())
            return py::module_::import("sys").attr("stdout");
        return py::none();
    }
    if (!py::hasattr(console, "write"))
        throw py::value_error("console must be None, False or a file-like object with a write method");
    return console;
}

template <typename Run>
int run_with_console(const py::object& console, Run run)
{
    py::object target = console_target(console);
    std::FILE* text = std::tmpfile();
    int status;
    {
        py::gil_scoped_release unlocked;
        status = run(text);
    }
    if (text) {
        std::string all;
        std::rewind(text);
        char buf[1 << 12];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, text)) > 0)
            all.append(buf, got);
        std::fclose(text);
        if (!target.is_none()) {
            target.attr("write")(py::str(py::bytes(all).attr("decode")("utf-8", "replace")));
            if (py::hasattr(target, "flush"))
                target.attr("flush")();
        }
    }
    return status;
}

int convert(const std::string& model, const std::optional<std::string>& triangle_file, const py::object& console)
{
    const std::string out = triangle_file.value_or("");
    return run_with_console(console, [&](std::FILE* con) { return zobrix::convert(model, out, con); });
}

int triangulate_obj(const std::string& src, const std::optional<std::string>& dst, bool only_cut,
                    const py::object& console, const std::string& rule_name)
{
    const zobrix::cut_rule rule = rule_of(rule_name);
    const std::string out = dst.value_or("");
    if (out == "-")
        py::module_::import("sys").attr("stdout").attr("flush")();
    return run_with_console(console,
                            [&](std::FILE* con) { return zobrix::triangulate_obj(src, out, con, only_cut, rule); });
}

}  // namespace

PYBIND11_MODULE(zobrix, m)
{
    m.doc() = "Polygons cut into triangles by ear clipping in three dimensions, the same bits everywhere.";
    m.def("cut_polygon", &cut_polygon, py::arg("points"), py::arg("holes") = py::none(), py::arg("rule") = "exact",
          "The polygon cut into triangles, as an (m, 3) int32 array of corner numbers: into points, then each "
          "hole's corners in turn. rule: 'exact' (the default: as the zobrix command cuts, holes ignored), "
          "'valid', 'robust' or 'delaunay'.");
    m.def("cut_faces", &cut_faces, py::arg("vertices"), py::arg("face_sizes"), py::arg("corners"),
          py::arg("fan") = true, py::arg("rule") = "valid",
          "A mesh's faces cut by the rule ('valid' by default, 'exact', 'robust', 'delaunay'): vertices (n, 3) "
          "float32, face_sizes the corner count of each face, corners every face's vertex numbers face after "
          "face. Returns a (t, 3) int32 array of indexes into corners. With fan, the corners a cut leaves "
          "over are added as a fan.");
    m.def("inside_polygon", &inside_polygon, py::arg("polygon"), py::arg("point"),
          "Whether the point lies inside the polygon, as the cutter decides it.");
    m.def("convert", &convert, py::arg("model"), py::arg("triangle_file") = py::none(),
          py::arg("console") = py::none(),
          "The zobrix command's whole run on a model file; returns its exit status. Its console text goes "
          "to sys.stdout (console=None), nowhere (console=False) or to a file-like object.");
    m.def("triangulate_obj", &triangulate_obj, py::arg("src"), py::arg("dst") = py::none(),
          py::arg("only_cut") = false, py::arg("console") = py::none(), py::arg("rule") = "valid",
          "zobrix-triangulate's whole run: writes dst (default: src's name with _tri.obj) with every face "
          "cut by the rule (as --rule); returns its exit status.");
    m.attr("__version__") = zobrix::version();
}
