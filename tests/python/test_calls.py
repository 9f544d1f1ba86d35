"""What a Python caller meets besides the triangles: conversions that run out
of memory, Ctrl-C in a long call, file names, consoles, empty meshes, bool
arrays, a Python without numpy, and the floats the command cuts."""
import io
import os
import pathlib
import signal
import subprocess

import numpy as np
import pytest

import python_runs
import zobrix


# Under a limit on address space that leaves some 64 MiB free, numpy cannot
# make the converted copy (hundreds of MiB): MemoryError, never a crash.
MEMORY_LIMITED = """
    import resource
    import numpy as np
    import zobrix
    def mapped():
        for line in open("/proc/self/status"):
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    small = np.zeros((3, 3), dtype=np.float32)
    big = {big}
    resource.setrlimit(resource.RLIMIT_AS, (mapped() + (64 << 20), resource.RLIM_INFINITY))
    try:
        {call}
        print("converted")
    except MemoryError:
        print("MemoryError")
"""


@pytest.mark.parametrize(
    "big, call",
    [
        ("np.ones((20_000_000, 3))", "zobrix.cut_faces(big, [], [])"),  # float64 to float32
        ("np.ones((20_000_000, 3))", "zobrix.cut_polygon(big)"),
        ("np.ones((20_000_000, 3))", "zobrix.cut_polygon(small, holes=[big], rule='robust')"),
        ("np.ones((20_000_000, 3))", "zobrix.round_as_polygon_file(big)"),
        ("np.zeros(100_000_000, dtype=np.int32)", "zobrix.cut_faces(small, [3], big)"),  # to int64
        ("np.zeros(100_000_000, dtype=np.int32)", "zobrix.cut_faces(small, big, [0, 1, 2])"),
    ],
)
def test_a_conversion_numpy_cannot_make_raises_memory_error(tmp_path, big, call):
    if not os.path.exists("/proc/self/status"):
        pytest.skip("no /proc to measure the address space")
    r = python_runs.run_python(tmp_path, MEMORY_LIMITED.format(big=big, call=call))
    assert (r.returncode, r.stdout) == (0, "MemoryError\n"), r.stderr


STAR_CORNERS = 1000
STAR_FACES = 5000


def star():
    """A star of many corners, which the exact rule cuts in time of the order of n^2."""
    a = np.arange(STAR_CORNERS) * 2 * np.pi / STAR_CORNERS
    r = np.where(np.arange(STAR_CORNERS) % 2, 0.6, 1.0)
    return np.stack([r * np.cos(a), r * np.sin(a), np.zeros(STAR_CORNERS)], axis=1).astype(np.float32)


# Minutes of cutting on one core if uninterrupted; Ctrl-C comes once it is
# under way. Python runs the handler when the call looks for a signal: the
# call's own threads are still there then, not once it has returned.
INTERRUPTED = """
    import os, signal
    import numpy as np
    import zobrix
    def handler(number, frame):
        print("handled during the call" if len(os.listdir("/proc/self/task")) > 1 else "handled after it")
        raise KeyboardInterrupt
    signal.signal(signal.SIGINT, handler)
    {setup}
    print("cutting", flush=True)
    try:
        {call}
        print("finished")
    except KeyboardInterrupt:
        print("KeyboardInterrupt")
"""


@pytest.mark.parametrize(
    "setup, call",
    [
        (
            "star = np.load('star.npy'); sizes = np.full(%d, %d); corners = np.tile(np.arange(%d), %d)"
            % (STAR_FACES, STAR_CORNERS, STAR_CORNERS, STAR_FACES),
            "zobrix.cut_faces(star, sizes, corners, rule='exact')",
        ),
        ("", "zobrix.triangulate_obj('m.obj', rule='exact')"),
        ("", "zobrix.triangulate_obj(b'm.obj', 'other.obj', rule='exact', console=False)"),
        # One polygon, one cut: the flag is seen between its ears.
        (
            "a = np.arange(100_000) * 2 * np.pi / 100_000; r = np.where(np.arange(100_000) % 2, 0.6, 1.0); "
            "big = np.stack([r * np.cos(a), r * np.sin(a), 0 * a], axis=1)",
            "zobrix.cut_polygon(big)",
        ),
    ],
    ids=["cut_faces", "triangulate_obj", "triangulate_obj to a new file", "cut_polygon"],
)
def test_ctrl_c_stops_a_long_call_before_any_file_is_put_in_place(tmp_path, setup, call):
    p = star()
    np.save(tmp_path / "star.npy", p)
    face = "f " + " ".join(str(i + 1) for i in range(STAR_CORNERS)) + "\n"
    (tmp_path / "m.obj").write_text("".join("v %r %r 0\n" % (float(x), float(y)) for x, y, _ in p) + face * STAR_FACES)
    (tmp_path / "m_tri.obj").write_text("earlier\n")
    child = python_runs.start_python(tmp_path, INTERRUPTED.format(setup=setup, call=call))
    try:
        assert child.stdout.readline() == "cutting\n"
        # Well into the call: the model is read and cutting has begun.
        try:
            child.wait(timeout=1.0)
        except subprocess.TimeoutExpired:
            pass
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=120)
    finally:
        child.kill()
    left = sorted(os.listdir(tmp_path))
    (tmp_path / "m.obj").unlink()  # 25 MB, which pytest would keep a while
    assert (child.returncode, out) == (0, "handled during the call\nKeyboardInterrupt\n"), err
    assert (tmp_path / "m_tri.obj").read_text() == "earlier\n"
    assert left == ["m.obj", "m_tri.obj", "star.npy"]


CUBE = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\ng cube\nf 1/ 4/ 3/ 2/\nf 5/ 6/ 7/ 8/\n"
QUAD = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n"


def test_file_names_are_str_bytes_or_path_like(tmp_path):
    (tmp_path / "cube.obj").write_text(CUBE)
    (tmp_path / "q.obj").write_text(QUAD)
    assert zobrix.convert(tmp_path / "cube", tmp_path / "a.raw", console=False) == 0
    assert zobrix.convert(os.fsencode(tmp_path / "cube.obj"), console=False) == 0
    assert zobrix.triangulate_obj(tmp_path / "q.obj", pathlib.PurePath(tmp_path / "b.obj"), console=False) == 0
    assert zobrix.triangulate_obj(str(tmp_path / "q.obj"), os.fsencode(tmp_path / "c.obj"), console=False) == 0
    assert (tmp_path / "a.raw").read_bytes() == (tmp_path / "cube.raw").read_bytes()
    assert (tmp_path / "b.obj").read_bytes() == (tmp_path / "c.obj").read_bytes() != b""
    for not_a_name in (3, 2.5, ["q.obj"]):
        with pytest.raises(TypeError):
            zobrix.triangulate_obj(not_a_name, console=False)


@pytest.mark.parametrize(
    "call",
    [
        lambda d: zobrix.convert(str(d / "cube") + "\0.obj", console=False),
        lambda d: zobrix.convert(d / "cube", str(d / "x.raw\0"), console=False),
        lambda d: zobrix.triangulate_obj(os.fsencode(d / "q.obj") + b"\0", console=False),
        lambda d: zobrix.triangulate_obj(d / "q.obj", str(d / "out\0.obj"), console=False),
    ],
)
def test_a_nul_in_a_file_name_is_refused(tmp_path, call):
    (tmp_path / "cube.obj").write_text(CUBE)
    (tmp_path / "q.obj").write_text(QUAD)
    with pytest.raises(ValueError, match="NUL"):
        call(tmp_path)
    assert sorted(os.listdir(tmp_path)) == ["cube.obj", "q.obj"]


def test_console_false_says_nothing_anywhere(tmp_path, capfd):
    (tmp_path / "q.obj").write_text(QUAD)
    for call in (
        lambda: zobrix.triangulate_obj(tmp_path / "q.obj", console=False),
        lambda: zobrix.triangulate_obj(tmp_path / "missing.obj", console=False),
        lambda: zobrix.triangulate_obj(tmp_path / "q.obj", tmp_path / "no" / "out.obj", console=False),
        # The command's notes of the system's reasons stay with its console.
        lambda: zobrix.convert(tmp_path / "missing", console=False),
        lambda: zobrix.convert(tmp_path / "q", tmp_path / "no" / "out.raw", console=False),
    ):
        call()
        assert capfd.readouterr() == ("", "")


class RaisingConsole:
    def write(self, text):
        raise OSError("the console is full")


def test_a_console_that_raises_leaves_the_exit_status_on_the_exception(tmp_path):
    (tmp_path / "q.obj").write_text(QUAD)
    for call, status in (
        (lambda c: zobrix.triangulate_obj(tmp_path / "q.obj", console=c), 0),
        (lambda c: zobrix.triangulate_obj(tmp_path / "missing.obj", console=c), 1),
        (lambda c: zobrix.convert(tmp_path / "missing", console=c), 1),
    ):
        with pytest.raises(OSError, match="the console is full") as raised:
            call(RaisingConsole())
        assert raised.value.exit_status == status
    # The run was whole before the console was written to.
    assert (tmp_path / "q_tri.obj").read_text() == "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n"


@pytest.mark.parametrize(
    "call, shape",
    [
        (lambda: zobrix.cut_faces([], [], []), (0, 3)),
        (lambda: zobrix.cut_faces(np.zeros((0, 3)), np.zeros(0, dtype=np.int32), []), (0, 3)),
        (lambda: zobrix.cut_faces(np.zeros((3, 3)), [], []), (0, 3)),  # vertices, no face
        (lambda: zobrix.cut_faces(np.zeros((3, 3)), [0, 0], []), (0, 3)),  # faces of no corner
        (lambda: zobrix.cut_polygon([]), (0, 3)),
        (lambda: zobrix.cut_polygon(np.zeros((0, 3)), holes=[[]], rule="robust"), (0, 3)),
        (lambda: zobrix.round_as_polygon_file([]), (0, 3)),
    ],
)
def test_an_empty_mesh_gives_an_empty_result(call, shape):
    assert call().shape == shape


@pytest.mark.parametrize(
    "call",
    [
        lambda: zobrix.cut_faces(np.ones((3, 3), dtype=bool), [3], [0, 1, 2]),
        lambda: zobrix.cut_faces(np.zeros((3, 3)), [True], [0, 1, 2]),
        lambda: zobrix.cut_faces(np.zeros((3, 3)), [3], [False, True, True]),
        lambda: zobrix.cut_faces(np.zeros((3, 3)), np.zeros(0, dtype=bool), []),
        lambda: zobrix.cut_polygon(np.eye(3, dtype=bool)),
        lambda: zobrix.cut_polygon(np.zeros((4, 3)), holes=[np.eye(3, dtype=bool)], rule="robust"),
        lambda: zobrix.inside_polygon(np.eye(3), [True, False, False]),
        lambda: zobrix.round_as_polygon_file(np.eye(3, dtype=bool)),
    ],
)
def test_bool_arrays_are_refused_as_a_wrong_type(call):
    with pytest.raises(TypeError, match="not bool"):
        call()


def test_a_python_without_numpy_is_told_at_import(tmp_path):
    # Without site, Python's own packages (numpy among them) are out of reach.
    r = python_runs.run_python(
        tmp_path,
        """
        import sys
        sys.path.insert(0, %r)
        try:
            import numpy
            print("numpy found")
        except ImportError:
            pass
        import zobrix
        """ % python_runs.MODULE_DIR,
        "-S",
    )
    assert r.returncode == 1 and r.stdout == ""
    last = r.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: zobrix needs numpy"), r.stderr
    assert "built for Python %d.%d" % tuple(__import__("sys").version_info[:2]) in last


# Seven decimals, which the polygon file's "%f" rounds to six: the notched
# square's exact cut on the rounded corners is not that on the floats read.
SEVEN_DECIMALS = (
    "v 0.0000008 0.0000002 0\nv 2.0000001 0.0000002 0\nv 2.0000004 2.0000008 0\n"
    "v 1.0000004 1.0000000 0\nv 0.0000003 2.0000006 0\nv 5.1234567 0.5 1\n"
    "f 1 2 3 4 5\nf 2 6 3 4\n"
)


def loaded(text):
    """A loader's mesh: each coordinate the float nearest its text."""
    vertices, sizes, corners = [], [], []
    for line in text.splitlines():
        words = line.split()
        if words[0] == "v":
            vertices.append([np.float32(w) for w in words[1:4]])
        elif words[0] == "f":
            sizes.append(len(words) - 1)
            corners += [int(w) - 1 for w in words[1:]]
    return np.array(vertices, dtype=np.float32), sizes, corners


def triangles_written(path):
    return [[int(w) - 1 for w in line.split()[1:]] for line in path.read_text().splitlines() if line.startswith("f ")]


@pytest.mark.parametrize("rule, rounding_matters", [("exact", True), ("valid", True), ("robust", False), ("delaunay", False)])
def test_as_command_cuts_a_loaders_floats_as_zobrix_triangulate_cuts_the_file(tmp_path, rule, rounding_matters):
    (tmp_path / "m.obj").write_text(SEVEN_DECIMALS)
    assert zobrix.triangulate_obj(tmp_path / "m.obj", rule=rule, console=False) == 0
    command = triangles_written(tmp_path / "m_tri.obj")
    vertices, sizes, corners = loaded(SEVEN_DECIMALS)
    as_command = [[corners[k] for k in t] for t in zobrix.cut_faces(vertices, sizes, corners, rule=rule, as_command=True).tolist()]
    given = [[corners[k] for k in t] for t in zobrix.cut_faces(vertices, sizes, corners, rule=rule).tolist()]
    assert as_command == command
    assert (given != command) == rounding_matters
    # The exact rule cuts the rounded floats, which round_as_polygon_file gives.
    if rule == "exact":
        rounded = zobrix.round_as_polygon_file(vertices)
        assert rounded.dtype == np.float32 and rounded.shape == vertices.shape
        assert [[corners[k] for k in t] for t in zobrix.cut_faces(rounded, sizes, corners, rule=rule).tolist()] == command


def test_round_as_polygon_file_is_the_text_read_back():
    points = np.array([[0.1234567, 2.0000004, -0.0000004], [1.5, 123456.789, 1e-30]], dtype=np.float32)
    expected = np.array([[np.float32("%f" % float(c)) for c in row] for row in points], dtype=np.float32)
    rounded = zobrix.round_as_polygon_file(points)
    assert rounded.tobytes() == expected.tobytes()
    assert rounded.tolist() == [[np.float32(0.123457), 2.0, -0.0], [1.5, np.float32(123456.789), 0.0]]
