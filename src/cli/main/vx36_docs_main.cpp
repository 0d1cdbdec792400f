// vx36-docs: writes vx36's man page or a shell completion, made from its table of commands, for
// the build (cmake/Vx36Docs.cmake). Not installed.
//
//   vx36-docs man|bash|zsh FILE [DATE]

#include <cstdio>
#include <fstream>
#include <string>

#include "cli/CliDocs.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "vx36-docs: give man, bash or zsh, the file to write and, for man, the date\n");
        return 2;
    }
    const std::string what = argv[1];
    std::string text;
    if (what == "man")
        text = vx::CliManPage(argc == 4 ? argv[3] : "2024");
    else if (what == "bash")
        text = vx::CliBashCompletion();
    else if (what == "zsh")
        text = vx::CliZshCompletion();
    else {
        std::fprintf(stderr, "vx36-docs: unknown document '%s'\n", what.c_str());
        return 2;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    if (!(file << text) || !file.flush()) {
        std::fprintf(stderr, "vx36-docs: cannot write %s\n", argv[2]);
        return 5;
    }
    return 0;
}
