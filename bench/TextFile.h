#pragma once
// A large text file for the text editor benchmarks: 100 000 lines of Structured Text with comments that
// open on one line and close lines later (so the language's state runs across lines).
#include <filesystem>
#include <fstream>
#include <string>

inline std::filesystem::path LargeTextFile()
{
    static const std::filesystem::path file = [] {
        const auto path = std::filesystem::temp_directory_path() / "qe-bench-text-100000.st";
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 100000; ++i) {
            if (i % 50 == 10)
                out << "(* a comment that goes on\r\n";
            else if (i % 50 == 14)
                out << "   and ends here *) x := " << i << ";\r\n";
            else
                out << "    IF counter_" << i % 97 << " > " << i << " THEN value := value + 1; END_IF\r\n";
        }
        return path;
    }();
    return file;
}
