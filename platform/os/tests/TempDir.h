#pragma once
// A fresh folder per test, removed afterwards.
#include <filesystem>
#include <string>

#include "os/Environment.h"
#include "os/Utf8.h"

struct TempDir {
    TempDir() : path(qe::PathFromWide(qe::CreateTempFolder(L"qeos-test-"))) {}
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};
