// make_manual: writes the manual page and the bash completion when alleq is
// built (make_manual <alleq.1> <completion>). Each file is written under a
// temporary name and renamed into place once written in full.

#include <cstdio>
#include <fstream>
#include <string>

#include "cli/manual.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::perror(path.c_str());
    std::remove(temporary.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_manual MANUAL_PAGE COMPLETION\n");
        return 1;
    }
    return write_file(argv[1], manual_page()) && write_file(argv[2], bash_completion()) ? 0 : 1;
}
