"""python3 -m vantrel [OPTION]... [--] FILE...: vantrel-list, for Python."""

import signal
import sys

from ._cli import main

if __name__ == "__main__":
    # As vantrel-list with the signals a shell gives it: a reader that stops
    # early (head) ends the program by SIGPIPE, and Ctrl-C ends it at once.
    # The interpreter ignores SIGPIPE before any of this runs, so whether the
    # caller ignored it cannot be known; one that blocked it is still seen,
    # and then a closed pipe is a write error. SIGINT keeps what the caller
    # gave it when that was to ignore it (a job started with &).
    if hasattr(signal, "SIGPIPE"):
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    if signal.getsignal(signal.SIGINT) is signal.default_int_handler:
        signal.signal(signal.SIGINT, signal.SIG_DFL)
    sys.exit(main())
