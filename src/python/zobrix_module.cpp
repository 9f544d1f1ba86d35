// The Python module zobrix: the library's cutter and the command's run.

#include <zobrix/zobrix.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

// An (n, 3) array-like of floats, taken as single-precision corners, gives
// the (m, 3) corner numbers of the triangles cut, as the command cuts them.
py::array_t<int> cut_polygon(const py::array_t<float, py::array::c_style | py::array::forcecast>& points)
{
    if (points.ndim() != 2 || points.shape(1) != 3)
        throw py::value_error("points must be an (n, 3) array of x, y and z");
    const auto* data = points.data();
    std::vector<zobrix::point> corners(static_cast<std::size_t>(points.shape(0)));
    for (std::size_t i = 0; i < corners.size(); ++i)
        corners[i] = zobrix::point{data[3 * i], data[3 * i + 1], data[3 * i + 2]};
    std::vector<zobrix::triangle> cut;
    {
        py::gil_scoped_release unlocked;
        cut = zobrix::cut_polygon(corners);
    }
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

int convert(const std::string& model, const std::optional<std::string>& triangle_file)
{
    // The console text goes where the command's goes: the process's own
    // standard output, flushed first so that Python's text stays in order.
    py::module_::import("sys").attr("stdout").attr("flush")();
    py::gil_scoped_release unlocked;
    const int status = zobrix::convert(model, triangle_file.value_or(""), stdout);
    std::fflush(stdout);
    return status;
}

}  // namespace

PYBIND11_MODULE(zobrix, m)
{
    m.doc() = "Polygons cut into triangles by ear clipping in three dimensions, the same bits everywhere.";
    m.def("cut_polygon", &cut_polygon, py::arg("points"),
          "The triangles the zobrix command cuts this polygon into, as an (m, 3) array of corner numbers.");
    m.def("convert", &convert, py::arg("model"), py::arg("triangle_file") = py::none(),
          "The zobrix command's whole run on a model file; returns its exit status.");
    m.attr("__version__") = zobrix::version();
}
