"""Python as a program that embeds the library: its own signal handling stays
its own, and every failure of a conversion is told."""
import os

import python_runs

CUBE = (
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "g bottom\nf 1/ 4/ 3/ 2/\ng top\nf 5/ 6/ 7/ 8/\n"
    "g sides\nf 1/ 2/ 6/ 5/\nf 2/ 3/ 7/ 6/\nf 3/ 4/ 8/ 7/\nf 4/ 1/ 5/ 8/\n"
)


def run_python(tmp_path, program):
    """A fresh interpreter in tmp_path: the handlers are those it starts with."""
    (tmp_path / "m.obj").write_text(CUBE)
    return python_runs.run_python(tmp_path, program)


def test_ctrl_c_after_a_conversion_is_still_keyboard_interrupt(tmp_path):
    r = run_python(
        tmp_path,
        """
        import os, signal, zobrix
        assert zobrix.convert("m") == 0
        try:
            os.kill(os.getpid(), signal.SIGINT)
            print("no interrupt")
        except KeyboardInterrupt:
            print("KeyboardInterrupt")
        """,
    )
    assert r.returncode == 0, r.stderr
    assert r.stdout.endswith("triangles...\nKeyboardInterrupt\n"), r.stdout
    assert sorted(os.listdir(tmp_path)) == ["m.obj", "m.pol", "m.raw"]


def test_a_signal_python_ignores_stays_ignored(tmp_path):
    r = run_python(
        tmp_path,
        """
        import os, signal, zobrix
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        assert zobrix.convert("m") == 0
        os.kill(os.getpid(), signal.SIGTERM)
        print("still here")
        """,
    )
    assert r.returncode == 0, r.stderr
    assert r.stdout.endswith("triangles...\nstill here\n"), r.stdout
