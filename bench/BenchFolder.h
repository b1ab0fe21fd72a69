/*
 * Creates a uniquely named directory under the system's temporary folder, gives out wide-string
 * paths inside it through the call operator, and deletes the whole tree when the object goes out
 * of scope.
 */
#pragma once
// A fresh folder for a benchmark's files, removed at the end.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "os/Utf8.h"

struct BenchFolder {
    std::filesystem::path path;
    BenchFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qe-bench-XXXXXX").string();
        // mkdtemp writes the final name into tmpl's own buffer, so tmpl is the real path once the
        // call succeeds.
        path = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~BenchFolder()
    {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::wstring operator()(const std::string& name) const { return qe::WideFromUtf8((path / name).string()); }
};
