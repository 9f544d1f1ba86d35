#pragma once

// What the viewer's end-to-end tests share: the picture read back by an XML
// parser that is not the viewer's (Python's xml.etree, run as a command), so
// a picture that would not parse fails the test, and the link from a
// triangle's fill back to its group's colour in the legend.

#include "command_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

struct svg_shape {
    std::string tag;             // polygon, polyline or rect
    std::uint32_t colour;        // fill, or stroke for a polyline
    std::vector<double> coords;  // points x y ..., or a rect's x y width height
};

struct svg_legend_entry {
    std::string name;
    long long count;
    std::uint32_t colour;
    double x, y;  // the colour's square
};

struct svg_summary {
    bool parsed = false;
    std::string error;  // the parser's message when it did not parse
    int width = 0;
    int height = 0;
    std::vector<svg_shape> shapes;  // the model's shapes, in drawing order
    std::string totals;             // the totals line's text, its parts joined
    std::vector<svg_legend_entry> legend;
    std::string more;               // the legend's closing line for the groups past its end
};

inline std::string python_command()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Runs a Python script (written to dir) with the given arguments, each quoted;
// returns what it printed and sets *status.
inline std::string run_python(const std::string& dir, const std::string& script,
                              const std::vector<std::string>& args, int* status)
{
    std::string path = dir + "/check.py";
    write_file(path, script);
    std::string line = python_command() + " '" + path + "'";
    for (const std::string& a : args)
        line += " '" + a + "'";
    std::FILE* p = popen(line.c_str(), "r");
    if (!p) {
        *status = -1;
        return {};
    }
    std::string out;
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, got);
    int st = pclose(p);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

inline const char* const svg_reader_script = R"PY(
import sys
import xml.etree.ElementTree as ET

out = sys.stdout.buffer
def say(*fields):
    out.write(("\t".join(str(f) for f in fields) + "\n").encode("utf-8"))

try:
    root = ET.parse(sys.argv[1]).getroot()
except ET.ParseError as e:
    say("error", e)
    sys.exit(1)
ns = "{http://www.w3.org/2000/svg}"
if root.tag != ns + "svg":
    say("error", "root is " + root.tag)
    sys.exit(1)
say("size", root.get("width"), root.get("height"))
for g in root.iter(ns + "g"):
    if g.get("id") == "model":
        for e in g:
            tag = e.tag[len(ns):]
            if tag == "rect":
                nums = [e.get(a) for a in ("x", "y", "width", "height")]
            else:
                nums = [n for pair in e.get("points").split() for n in pair.split(",")]
            colour = e.get("stroke") if tag == "polyline" else e.get("fill")
            say("shape", tag, colour, " ".join(nums))
    if g.get("id") == "legend":
        colour = None
        name = None
        at = None
        for e in g:
            tag = e.tag[len(ns):]
            if tag == "rect":
                colour = e.get("fill")
                at = (e.get("x"), e.get("y"))
            elif e.get("class") == "name":
                name = "".join(e.itertext())
            elif e.get("class") == "count":
                say("legend", name, "".join(e.itertext()), colour, at[0], at[1])
            else:
                say("more", "".join(e.itertext()))
for t in root.iter(ns + "text"):
    if t.get("id") == "totals":
        say("totals", "".join(t.itertext()))
)PY";

inline std::uint32_t parse_colour(const std::string& hex)
{
    if (hex.size() != 7 || hex[0] != '#')
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(std::strtoul(hex.c_str() + 1, nullptr, 16));
}

inline std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Reads the picture at path with Python's XML parser; dir holds the script.
inline svg_summary read_svg(const std::string& dir, const std::string& path)
{
    svg_summary s;
    int status = 0;
    std::istringstream lines(run_python(dir, svg_reader_script, {path}, &status));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f = split_tabs(line);
        if (f[0] == "error" && f.size() > 1) {
            s.error = f[1];
        } else if (f[0] == "size" && f.size() == 3) {
            s.width = std::atoi(f[1].c_str());
            s.height = std::atoi(f[2].c_str());
        } else if (f[0] == "shape" && f.size() == 4) {
            svg_shape shape{f[1], parse_colour(f[2]), {}};
            std::istringstream nums(f[3]);
            double v;
            while (nums >> v)
                shape.coords.push_back(v);
            s.shapes.push_back(shape);
        } else if (f[0] == "legend" && f.size() == 6) {
            s.legend.push_back(svg_legend_entry{f[1], std::atoll(f[2].c_str()), parse_colour(f[3]),
                                                std::atof(f[4].c_str()), std::atof(f[5].c_str())});
        } else if (f[0] == "more" && f.size() == 2) {
            s.more = f[1];
        } else if (f[0] == "totals" && f.size() == 2) {
            s.totals = f[1];
        }
    }
    s.parsed = status == 0 && s.error.empty();
    return s;
}

// The legend entry whose colour the given one is a shade of (every channel
// the same fraction of it, from 0.45 to 1, give or take the rounding); -1
// when there is none.
inline int shade_of(std::uint32_t colour, const std::vector<svg_legend_entry>& legend)
{
    for (std::size_t i = 0; i < legend.size(); ++i) {
        std::uint32_t base = legend[i].colour;
        double top = 0, top_base = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            if (((base >> shift) & 0xFF) > top_base) {
                top_base = (base >> shift) & 0xFF;
                top = (colour >> shift) & 0xFF;
            }
        }
        double k = top_base > 0 ? top / top_base : 0;
        bool match = k >= 0.44 && k <= 1.0;
        for (int shift = 0; shift <= 16 && match; shift += 8) {
            double want = k * static_cast<double>((base >> shift) & 0xFF);
            double got = (colour >> shift) & 0xFF;
            match = got >= want - 1.5 && got <= want + 1.5;
        }
        if (match)
            return static_cast<int>(i);
    }
    return -1;
}
