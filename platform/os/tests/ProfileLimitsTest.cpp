// Profiles are regular files of at most IniFile::MaxFileBytes; anything else in their place is no profile.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>

#include "TempDir.h"
#include "os/Profile.h"

TEST(ProfileLimits, OnlyRegularFilesWithinTheLimitAreRead)
{
    TempDir dir;
    const std::string head = "[s]\nk=";
    for (std::uintmax_t size : {qe::IniFile::MaxFileBytes, qe::IniFile::MaxFileBytes + 1}) {
        std::ofstream(dir.path / "big.ini", std::ios::binary | std::ios::trunc)
            << head << std::string(size - head.size(), 'x');
        auto ini = qe::IniFile::Load(dir.path / "big.ini");
        ASSERT_EQ(ini.has_value(), size == qe::IniFile::MaxFileBytes) << size;
        if (ini) {
            EXPECT_EQ(ini->GetString(L"S", L"K", L"").size(), size - head.size());
        }
    }
    ASSERT_EQ(::mkfifo((dir.path / "fifo.ini").c_str(), 0600), 0);
    EXPECT_FALSE(qe::IniFile::Load(dir.path / "fifo.ini"));
    EXPECT_FALSE(qe::IniFile::Load("/dev/zero"));
    // A profile over a FIFO reads as unreadable: nothing is written over it.
    qe::Profile profile(dir.path / "fifo.ini");
    EXPECT_EQ(profile.GetString(L"a", L"b", L"default"), L"default");
    EXPECT_FALSE(profile.WriteString(L"a", L"b", L"c"));
}
