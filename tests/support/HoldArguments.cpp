// vantrel-hold-arguments ARG...: does nothing with its arguments and ends
// when its standard input does. The tests start it with an archive's bytes as
// its arguments, so that /proc/PID/cmdline serves them from a file whose size
// reads as 0.
#include <unistd.h>

int main() {
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
