// Named archives shared by the end-to-end tests and the fuzz seed corpus:
// intact ones that list completely, and damaged ones named for their defect.
#pragma once

#include <string>
#include <vector>

#include "ArchiveBuilder.h"

namespace fixture {

struct NamedArchive {
    std::string name;
    std::string bytes;
};

// Two banks, "first" and "next", in a table right after the header: the
// plan most damaged archives are made from.
ArchiveSpec twoBanks();

std::vector<NamedArchive> intactArchives();
std::vector<NamedArchive> damagedArchives();

// The bytes of the damaged archive with this name; throws when there is none.
std::string damagedArchive(const std::string& name);

// An archive whose banks hold the screen rule's names (ScreenNames.h), one
// a bank, in order, their fields counting up from the bank's place.
ArchiveSpec hostileNames();

// The whole corpus: every intact and damaged archive, and the hostile names
// ("hostile_names").
std::vector<NamedArchive> everyArchive();

}  // namespace fixture
