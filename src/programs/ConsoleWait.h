// The end of a run of the console dialogue in a window of its own.
#pragma once

// Returns status, once the window can close. When the program is the only
// process on its console (on Windows, as when it is started from Explorer),
// the console's window would close as soon as the program ends, before the
// listing could be read: then, with both standard input and standard output
// at that console, it writes a line saying so and waits for Enter first.
// Started from a console (a shell shares it), or with either stream a pipe or
// a file, and on every other system, it returns at once.
int waitIfLoneConsole(int status);
