"""A fresh interpreter for the tests that need one: it sees the module this
suite tests and Python's own packages, never the user's site (~/.local),
PYTHONPATH or start-up file."""
import os
import subprocess
import sys
import textwrap

import zobrix

MODULE_DIR = os.path.dirname(os.path.abspath(zobrix.__file__))


def clean_environment():
    env = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    env["PYTHONPATH"] = MODULE_DIR
    env["PYTHONNOUSERSITE"] = "1"
    return env


def start_python(cwd, program, *flags, **popen):
    """The program started, its output piped as text."""
    return subprocess.Popen(
        [sys.executable, "-s", *flags, "-c", textwrap.dedent(program)],
        cwd=cwd,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
        env=clean_environment(),
        **popen,
    )


def run_python(cwd, program, *flags):
    """The program run to its end: a CompletedProcess."""
    return subprocess.run(
        [sys.executable, "-s", *flags, "-c", textwrap.dedent(program)],
        cwd=cwd,
        capture_output=True,
        text=True,
        env=clean_environment(),
        timeout=300,
    )
