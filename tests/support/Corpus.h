// Named archives shared by the end-to-end tests and the fuzz seed corpus:
// intact ones that list completely, and damaged ones named for their defect.
#pragma once

#include <string>
#include <vector>

namespace fixture {

struct NamedArchive {
    std::string name;
    std::string bytes;
};

std::vector<NamedArchive> intactArchives();
std::vector<NamedArchive> damagedArchives();

// The bytes of the damaged archive with this name; throws when there is none.
std::string damagedArchive(const std::string& name);

}  // namespace fixture
