#pragma once
// A project opened in a test makes its own folder the working folder (as the programs do), and that folder is
// often a temporary one, gone when the test ends. Included by one file of a test executable, this gives the
// process its starting folder back after every test, so that the next one (in any order) finds a working
// folder that exists.
#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

namespace qetest {

class WorkingFolderKeeper : public ::testing::EmptyTestEventListener {
public:
    WorkingFolderKeeper() : m_folder(std::filesystem::current_path()) {}
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::error_code ignored;
        std::filesystem::current_path(m_folder, ignored);
    }

private:
    std::filesystem::path m_folder;
};

// Registered once per executable, before the tests run (the listener list owns it).
inline const bool kWorkingFolderKept = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WorkingFolderKeeper);
    return true;
}();

} // namespace qetest
