// How the programs open the archives they are given: a typed name, a name
// from the command line, or standard input. Each gives a descriptor for
// vantrel_open_fd, or -1 with errno set when the name cannot be opened.
#pragma once

// A descriptor the program holds while the library reads it. It is closed
// at the end of its scope when the program opened it (not standard input's).
struct Descriptor {
    int fd = -1;
    bool owned = false;

    Descriptor() = default;
    Descriptor(int opened, bool ownsIt) : fd(opened), owned(ownsIt && opened >= 0) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor();
};

// Opens the typed fileName for reading as bytes. On Windows a name that is
// valid UTF-8 (as a name typed at the console is, see readLine, unless the
// limit on its length cut a character) is opened as the characters it
// encodes; any other name is opened as bytes in the ANSI code page, as the C
// library opens it. Elsewhere a name is its bytes.
int openTypedName(const char* fileName);

// Opens a name given on the command line (UTF-8 on Windows, see
// commandLine), for reading as bytes.
int openArgument(const char* fileName);

// Standard input's descriptor, which an archive can be read from as from a
// pipe.
int standardInput();

// The system's text for the errno value error ("No such file or directory"),
// as the C library gives it; null for 0, when the system gave no reason.
const char* systemReason(int error);
