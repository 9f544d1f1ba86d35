"""Runs a Blender test script's tests one after another, each told as it ends."""

import traceback


def run_tests(tests):
    """Runs each test, even after one that failed; the names of those that failed."""
    failed = []
    for test in tests:
        try:
            test()
            print("ok   %s" % test.__name__)
        except Exception:
            failed.append(test.__name__)
            print("FAIL %s\n%s" % (test.__name__, traceback.format_exc()))
    return failed
