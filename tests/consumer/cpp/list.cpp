// list FILE...: prints each archive's header and bank table as the console
// vantrel prints them, from the records that vantrel.hpp gives; a failure's
// message ends its report. Exit status 1 when any archive could not be
// listed.
#include <cstdio>
#include <vantrel/vantrel.hpp>

namespace {

int list(const char* path) {
    try {
        vantrel::Archive archive = vantrel::Archive::openHeader(path);
        const vantrel_header& header = archive.header();
        std::printf("%.4s\t\t\t\tVersion: %ld\nBank Address: %ld\t\tUnknown: %ld\n",
                    header.signature, static_cast<long>(header.version),
                    static_cast<long>(header.bank_address), static_cast<long>(header.unknown));
        try {
            archive.readBanks();
        } catch (const vantrel::Error& error) {
            std::fputs(error.what(), stdout);
            return 1;
        }
        std::fputs("\nRETURNING FROM FUNCTION\n", stdout);
        for (const vantrel_bank& bank : archive.banks()) {
            std::printf("\nBank Information:\n\nBank Name: ");
            std::fwrite(bank.name, 1, bank.name_size, stdout);
            std::printf("\nBank ID: %ld\tNumEntries: %ld\nIndex Offset: %ld\nBlock Size: %ld\n",
                        static_cast<long>(bank.id), static_cast<long>(bank.entries),
                        static_cast<long>(bank.index_offset), static_cast<long>(bank.block_size));
        }
        return 0;
    } catch (const vantrel::Error& error) {
        std::fputs(error.what(), stdout);
        std::fprintf(stderr, "%s: %s\n", path, error.code());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int index = 1; index < argc; ++index) {
        if (list(argv[index]) != 0) {  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
            status = 1;
        }
    }
    return std::fflush(stdout) == 0 ? status : 1;
}
