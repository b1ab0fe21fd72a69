/*
 * Checks how CPath splits a path into drive, folder, name and extension, and how it joins them
 * again in a normal form with forward slashes. Windows and Unix paths go through the same table,
 * since both must be understood on Linux. The later tests cover the constructor flags, the link to
 * the current folder, and paths relative to a base.
 */
#include <gtest/gtest.h>

#include "QeBase/Path.h"
#include "QeBase/Utf8.h"
#include "QeTest/TempFolder.h"

namespace {
// Gives UTF-8, which traces and failure messages can print as it is.
std::string N(const std::wstring& w)
{
    return WideToUtf8String(w);
}
} // namespace

TEST(Path, SplitsOrdinaryAndOddPaths)
{
    // The extension starts at the last dot and includes it, so ".bashrc" is all extension with an
    // empty name. Dot parts are resolved where a parent is known: "/a/b/.." becomes the folder
    // "/a/", while a leading ".." in a relative path stays and one above the root is dropped.
    struct Case {
        std::wstring in;
        std::wstring drive, path, name, ext, pathName;
    } cases[] = {
        {L"C:\\prj\\main.pro", L"C:", L"/prj/", L"main", L".pro", L"C:/prj/main.pro"},
        {L"C:/prj/sub/../main.pro", L"C:", L"/prj/", L"main", L".pro", L"C:/prj/main.pro"},
        {L"c:\\A B\\x.y.pajx", L"c:", L"/A B/", L"x.y", L".pajx", L"c:/A B/x.y.pajx"},
        {L"/home/u//prj/./Main.PRO", L"", L"/home/u/prj/", L"Main", L".PRO", L"/home/u/prj/Main.PRO"},
        {L"/x.txt", L"", L"/", L"x", L".txt", L"/x.txt"},
        {L"/../x", L"", L"/", L"x", L"", L"/x"},
        {L"rel\\dir\\file", L"", L"rel/dir/", L"file", L"", L"rel/dir/file"},
        {L"../up/file.c", L"", L"../up/", L"file", L".c", L"../up/file.c"},
        {L"file.tar.gz", L"", L"", L"file.tar", L".gz", L"file.tar.gz"},
        {L".bashrc", L"", L"", L"", L".bashrc", L".bashrc"},
        {L"C:\\prj\\", L"C:", L"/prj/", L"", L"", L"C:/prj/"},
        {L"C:", L"C:", L"", L"", L"", L"C:"},
        {L"C:x.txt", L"C:", L"", L"x", L".txt", L"C:x.txt"},
        {L"\\\\server\\share\\f.txt", L"", L"//server/share/", L"f", L".txt", L"//server/share/f.txt"},
        {L"/a/b/..", L"", L"/a/", L"", L"", L"/a/"},
        {L"", L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.in));
        CPath p(c.in);
        EXPECT_EQ(N(p.Drive()), N(c.drive));
        EXPECT_EQ(N(p.Path()), N(c.path));
        EXPECT_EQ(N(p.Name()), N(c.name));
        EXPECT_EQ(N(p.Ext()), N(c.ext));
        EXPECT_EQ(N(p.FileName()), N(c.name + c.ext));
        EXPECT_EQ(N(p.DrivePath()), N(c.drive + c.path));
        EXPECT_EQ(N(p.PathName()), N(c.pathName));
        // The normal form is a fixed point: splitting it again gives the same parts.
        EXPECT_EQ(N(CPath(p.PathName()).PathName()), N(p.PathName()));
    }
}

TEST(Path, FlagsFolderAndAbsolute)
{
    CPath folder(L"C:\\prj\\out", true);
    EXPECT_EQ(folder.DrivePath(), L"C:/prj/out/");
    EXPECT_EQ(folder.FileName(), L"");

    TempFolder dir;
    // The current folder belongs to the whole process, so it is put back at the end, before dir
    // goes away and for the tests that follow.
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    CPath absolute(L"sub\\f.txt", false, true);
    EXPECT_EQ(absolute.PathName(), dir() + L"/sub/f.txt");
    // What counts is that the file's folder is the current one; the file itself does not exist.
    EXPECT_TRUE(CPath(dir() + L"/anything.txt").IsActualPath());
    EXPECT_TRUE(CPath(L"bare.txt").IsActualPath());
    EXPECT_FALSE(CPath(dir() + L"/sub/f.txt").IsActualPath());
    EXPECT_FALSE(CPath(L"C:\\prj\\x.txt").IsActualPath());
    std::filesystem::current_path(previous);
}

TEST(Path, BasedPathIsRelativeToFolder)
{
    EXPECT_EQ(CPath(L"C:\\prj\\libs\\std.lib").BasedPath(L"C:\\prj\\"), L"libs/std.lib");
    EXPECT_EQ(CPath(L"C:\\common\\std.lib").BasedPath(L"C:\\prj"), L"../common/std.lib");
    // Only the root is shared, so home, u and prj each give one "..".
    EXPECT_EQ(CPath(L"/opt/lib/std.lib").BasedPath(L"/home/u/prj/"), L"../../../opt/lib/std.lib");
}
