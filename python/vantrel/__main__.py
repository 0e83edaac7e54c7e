"""python3 -m vantrel [OPTION]... [--] FILE...: runs vantrel-list."""

from ._launcher import main

if __name__ == "__main__":
    main()
