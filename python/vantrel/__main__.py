"""python3 -m vantrel [--json] [--] FILE...: vantrel-list, for Python."""

import signal
import sys

from ._cli import main

if __name__ == "__main__":
    # As vantrel-list: a reader that stops early (head) ends the program by
    # SIGPIPE, and Ctrl-C ends it at once.
    for name in ("SIGPIPE", "SIGINT"):
        if hasattr(signal, name):
            signal.signal(getattr(signal, name), signal.SIG_DFL)
    sys.exit(main())
