// How names show on a stream: as stored to a pipe or a file, in their screen
// form on a terminal, which knows whether the screen takes UTF-8.
#pragma once

#include <cstdio>

#include "vantrel/vantrel.h"

// Names go to a pipe or a file as stored. A terminal shows UTF-8 where its
// locale says so: the first of LC_ALL, LC_CTYPE and LANG that is set (not
// empty) names a UTF-8 character set, in any common spelling ("UTF-8",
// "utf8", "en_US.UTF-8", "C.utf8@euro"). A Windows console is written as UTF-16 (writeText), so
// it shows every character.
vantrel_name_form nameFormFor(std::FILE* stream);
