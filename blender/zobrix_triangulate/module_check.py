"""Finds ZOBRIX's Python module for Blender's own Python, or says why not."""

import importlib
import importlib.machinery
import os
import sys

INSTALL_HINT = ("Install it with the python3-zobrix package (Debian), or build it for this Python "
                "as the README's section \"In Blender\" says.")


def python_name():
    return "Python %d.%d" % sys.version_info[:2]


def builds_on_path():
    """Files on sys.path that look like a build of the module, whatever Python they were made for."""
    found = []
    for folder in sys.path:
        try:
            names = os.listdir(folder or ".")
        except OSError:
            continue
        for name in names:
            if name.startswith("zobrix.") and name.endswith((".so", ".pyd")):
                found.append(os.path.join(folder or ".", name))
    return found


def load_zobrix():
    """The module and None, or None and the message for Blender's report area."""
    try:
        return importlib.import_module("zobrix"), None
    except ImportError as error:
        suffixes = importlib.machinery.EXTENSION_SUFFIXES
        # "zobrix.so" would load here; "zobrix.cpython-312-....so" only in its own Python.
        others = [p for p in builds_on_path() if os.path.basename(p)[len("zobrix"):] not in suffixes]
        if others:
            return None, ("ZOBRIX's module 'zobrix' was built for another Python than Blender's "
                          "(%s): %s. %s" % (python_name(), os.path.basename(others[0]), INSTALL_HINT))
        if isinstance(error, ModuleNotFoundError) and error.name == "zobrix":
            return None, ("ZOBRIX's module 'zobrix' was not found by Blender's %s. %s"
                          % (python_name(), INSTALL_HINT))
        # Found, but it would not load (a library missing, numpy absent, ...).
        return None, ("ZOBRIX's module 'zobrix' could not be loaded in Blender's %s: %s. %s"
                      % (python_name(), error, INSTALL_HINT))
