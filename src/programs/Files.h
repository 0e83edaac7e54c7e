// How the programs open the archives they are given: a typed name, a name
// from the command line, or standard input, each through the library, which
// alone opens a file by its name.
#pragma once

#include "vantrel/vantrel.h"

// Opens the typed fileName as vantrel_open_file does. On Windows a name that
// is valid UTF-8 (as a name typed at the console is, see readLine, unless
// the limit on its length cut a character) is opened as the characters it
// encodes; any other name is read as text in the ANSI code page, as the C
// library reads a name. Elsewhere a name is its bytes.
vantrel_status openTypedName(const char* fileName, vantrel_archive** archive);

// Standard input's descriptor, which an archive can be read from as from a
// pipe.
int standardInput();

// The system's text for the errno value error ("No such file or directory"),
// as the C library gives it; null for 0, when the system gave no reason.
const char* systemReason(int error);
