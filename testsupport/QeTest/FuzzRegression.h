#pragma once
// The path of an input kept under the library's fuzz/regressions/<target>/ folder, for tests that check
// more of a hostile input than its fuzz target does (QE_TEST_DATA is the library's tests/data folder).
#include <string>

inline std::string FuzzRegression(const std::string& target, const std::string& name)
{
    std::string library = QE_TEST_DATA;
    library.erase(library.rfind("/tests/data"));
    return library + "/fuzz/regressions/" + target + "/" + name;
}

inline std::wstring FuzzRegressionW(const std::string& target, const std::string& name)
{
    const std::string path = FuzzRegression(target, name);
    return std::wstring(path.begin(), path.end());
}
