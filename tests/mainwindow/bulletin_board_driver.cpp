// SPDX-License-Identifier: MIT
// Stands in for the bulletin-board program in the launcher tests: writes its
// arguments, one a line, and then its working directory into TAVLA.RUN in
// the working directory, through a temporary name, so that the test reads
// either nothing or the whole record.
#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char **argv)
{
    const std::filesystem::path cwd = std::filesystem::current_path();
    {
        std::ofstream out(cwd / "TAVLA.RUN.tmp", std::ios::binary);
        for (int i = 1; i < argc; ++i)
            out << "arg:" << argv[i] << '\n';
        out << "cwd:" << cwd.string() << '\n';
    }
    std::filesystem::rename(cwd / "TAVLA.RUN.tmp", cwd / "TAVLA.RUN");
    return 0;
}
