"""The time limits of the end-to-end scripts, scaled for the build under test.

A limit only tells a server that hangs from one that answers, so each is set well above what a
Release build needs. A sanitizer build serves several times slower: CTest gives its end-to-end
tests KORVEL_TEST_TIME_SCALE, by which every limit of these scripts is multiplied, as CTest
multiplies its own timeouts.

    TIME_LIMIT_SECONDS = scaled(20)
"""

import os


def scaled(seconds):
    return seconds * float(os.environ.get("KORVEL_TEST_TIME_SCALE", "1"))
