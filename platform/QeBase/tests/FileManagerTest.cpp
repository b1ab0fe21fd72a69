/*
 * Runs CFileManager and CStdioFile_UTF8 against real files in a TempFolder and compares exact
 * bytes, names and permissions. Text goes out through WriteFullFile with a type number and comes
 * back through ReadFullFile, which reports the type it found, so the two sides check each other.
 * Failure cases look at the return value and also at what is left on disk. The path functions at
 * the end work on strings alone, with tables that mix Windows and Unix forms.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "QeBase/Utf8.h"
#include "QeTest/TempFolder.h"

namespace {
// Everything in the folder, names only (to see that no temporary file stays behind).
std::set<std::string> Entries(const std::filesystem::path& folder)
{
    // The iterator does not enter sub-folders and gives names in no fixed order; the set makes the
    // result comparable with a literal list.
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}
} // namespace

TEST(FileManager, WriteThenReadRoundTripsEachEncodingByteExactly)
{
    TempFolder dir;
    // A-umlaut, euro sign (0x80 in 1252), CR LF kept as written.
    const std::wstring latin = L"A\u00E4\u20AC\r\nz";
    // Plus a character beyond the BMP, which UTF-16 writes as a surrogate pair.
    const std::wstring wide = latin + L"\U0001F600";
    // Type 0 is Windows-1252 without a mark, 1 is UTF-8 with a mark, 2 is little-endian UTF-16
    // with a mark. For U+1F600 in type 2: less 0x10000 it is 0xF600, the upper ten bits 0x3D give
    // D83D and the lower ten 0x200 give DE00, stored as 3D D8 00 DE.
    struct Case {
        int type;
        std::wstring text;
        // The UTF-16 literal needs its length, since a plain conversion would stop at the zero
        // byte after "A": 2 bytes of mark, 6 units of 2 bytes and a 4-byte pair make 18. The marks
        // are separate literals because a hex escape takes in all hex digits that follow, and "A"
        // is one.
        std::string bytes;
    } cases[] = {
        {0, latin, std::string("A\xE4\x80\r\nz")},
        {1, wide,
         std::string("\xEF\xBB\xBF"
                     "A\xC3\xA4\xE2\x82\xAC\r\nz\xF0\x9F\x98\x80")},
        {2, wide,
         std::string("\xFF\xFE"
                     "A\0\xE4\0\xAC\x20\r\0\n\0z\0\x3D\xD8\x00\xDE",
                     18)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::wstring file = dir("f" + std::to_string(c.type) + ".txt");
        ASSERT_TRUE(CFileManager::WriteFullFile(file, c.text, c.type));
        EXPECT_EQ(dir.Read("f" + std::to_string(c.type) + ".txt"), c.bytes);

        std::wstring back;
        // No case has type -1, so a read that leaves the type unset fails the comparison below.
        int type = -1;
        ASSERT_TRUE(CFileManager::ReadFullFile(file, back, &type));
        EXPECT_EQ(back, c.text);
        EXPECT_EQ(type, c.type);

        // Writing what was read, in the type found, gives the same bytes again.
        ASSERT_TRUE(CFileManager::WriteFullFile(file, back, type));
        EXPECT_EQ(dir.Read("f" + std::to_string(c.type) + ".txt"), c.bytes);
    }
    // The three cases each write their own file twice, so f0.txt, f1.txt and f2.txt are all that
    // may remain.
    EXPECT_EQ(Entries(dir.path()).size(), 3u) << "temporary files left behind";
}

TEST(FileManager, ReadDetectsEncodingWithoutMark)
{
    TempFolder dir;
    // A mark decides first: type 1 for UTF-8, type 2 for UTF-16 in either byte order. Without a
    // mark, bytes that are valid UTF-8 with non-ASCII characters give type 3, and the rest, pure
    // ASCII and empty files included, give type 0. In "A\xE4 B" the E4 would need two continuation
    // bytes but a space follows, so the text is taken as 1252. After a mark there is no such
    // fallback: what cannot be decoded becomes U+FFFD, such as the single byte left over in the
    // 5-byte UTF-16 case.
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring text;
        int type;
    } cases[] = {
        {"ascii", "plain", L"plain", 0},
        {"valid utf-8", "\xC3\xA4\xE2\x82\xAC", L"\u00E4\u20AC", 3},
        {"lone lead byte is 1252", "A\xE4 B", L"A\u00E4 B", 0},
        {"1252 punctuation", "\x93q\x94 \x85", L"\u201Cq\u201D \u2026", 0},
        {"overlong utf-8 is 1252", "\xC0\xAF", L"\u00C0\u00AF", 0},
        {"undefined 1252 bytes map to C1", "\x81\x8D", L"\u0081\u008D", 0},
        {"empty", "", L"", 0},
        {"utf-16 odd tail",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         L"A\uFFFD", 2},
        {"utf-16 lone surrogate",
         std::string("\xFF\xFE\x00\xD8"
                     "A\0",
                     6),
         L"\uFFFDA", 2},
        {"utf-16 big endian", std::string("\xFE\xFF\0A\x20\xAC", 6), L"A\u20AC", 2},
        {"utf-8 mark with bad byte", "\xEF\xBB\xBFx\xFFy", L"x\uFFFDy", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is overwritten for each case, so a result left from the case before would
        // show as a mismatch.
        dir.Write("in.txt", c.bytes);
        std::wstring text;
        int type = -1;
        ASSERT_TRUE(CFileManager::ReadFullFile(dir("in.txt"), text, &type));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(type, c.type);
    }
    std::wstring text = L"kept";
    EXPECT_FALSE(CFileManager::ReadFullFile(dir("missing.txt"), text));
    // Called without a name, dir() is the temporary folder itself, so this tries to read a folder
    // as a file.
    EXPECT_FALSE(CFileManager::ReadFullFile(dir(), text));
}

TEST(FileManager, AnsiWritesQuestionMarkForCharactersOutside1252)
{
    TempFolder dir;
    // Three characters have no place in 1252 and give one question mark each. U+1F600 gives one
    // and not two because wchar_t holds a whole code point on Linux. U+0081 is written as byte 81,
    // the reverse of the C1 mapping on reading.
    ASSERT_TRUE(CFileManager::WriteFullFile(dir("a.txt"), L"x\u4E2D\u0416\U0001F600y\u0081", 0));
    EXPECT_EQ(dir.Read("a.txt"), "x???y\x81");
    // Any unknown type is ANSI.
    ASSERT_TRUE(CFileManager::WriteFullFile(dir("b.txt"), L"\u20AC", 7));
    EXPECT_EQ(dir.Read("b.txt"), "\x80");
}

TEST(FileManager, FailedWriteKeepsOldContentAndLeavesNoTemporaryFile)
{
    TempFolder dir;
    // Writing does not create missing parent folders; the listing at the end would show a "no"
    // folder if it did.
    EXPECT_FALSE(CFileManager::WriteFullFile(dir("no/such/folder/x.txt"), L"x", 1));
    // A folder in the way: the rename fails, the folder and its content stay.
    dir.Write("busy/inner.txt", "inner");
    EXPECT_FALSE(CFileManager::WriteFullFile(dir("busy"), L"text", 0));
    EXPECT_EQ(dir.Read("busy/inner.txt"), "inner");
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"busy"}));
}

TEST(FileManager, RewriteKeepsPermissionsAndBackslashPathsWork)
{
    TempFolder dir;
    dir.Write("p.txt", "old");
    ::chmod((dir.path() / "p.txt").c_str(), 0640);
    // On Linux a backslash is an ordinary file name character, so this path leads to p.txt only if
    // the file manager turns the separators round before it opens anything.
    std::wstring windowsStyle = dir();
    std::replace(windowsStyle.begin(), windowsStyle.end(), L'/', L'\\');
    ASSERT_TRUE(CFileManager::WriteFullFile(windowsStyle + L"\\p.txt", L"new", 0));
    EXPECT_EQ(dir.Read("p.txt"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "p.txt").c_str(), &st), 0);
    // The mask drops the file type bits. A file newly created with 0666 under the usual umask 022
    // would have 0644, so 0640 shows that the old permissions were carried over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Through a symbolic link the file it points to is rewritten and the link stays.
    std::filesystem::create_symlink(dir.path() / "p.txt", dir.path() / "link.txt");
    ASSERT_TRUE(CFileManager::WriteFullFile(dir("link.txt"), L"via link", 0));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.txt"));
    // Reading the target by its own name proves that the text went through the link and not into a
    // new file beside it.
    EXPECT_EQ(dir.Read("p.txt"), "via link");
}

TEST(FileManager, FolderOperations)
{
    TempFolder dir;
    dir.Write("src/a.ZIP", "a");
    dir.Write("src/b.zip", "b");
    dir.Write("src/c.txt", "c");
    dir.Write("src/sub/d.zip", "d");
    std::filesystem::create_directories(dir.path() / "src/folder.zip");

    std::vector<std::wstring> found;
    // The pattern ignores case. Mode 1 counts a.ZIP and b.zip but not folder.zip; mode 0 adds that
    // folder and gives 3; mode 3 is 1 and 2 together, so the folder drops out again and sub/d.zip
    // comes in, which also gives 3.
    EXPECT_EQ(CFileManager::FindFiles(dir("src"), L"*.ZIP", 1, &found), 2);
    // Vectors compare in order, so the result has to be sorted and hold full paths, not bare
    // names.
    EXPECT_EQ(found, (std::vector<std::wstring>{dir("src/a.ZIP"), dir("src/b.zip")}));
    EXPECT_EQ(CFileManager::FindFiles(dir("src"), L"*.zip", 0), 3) << "folders count without mode 1";
    EXPECT_EQ(CFileManager::FindFiles(dir("src"), L"*.zip", 3), 3) << "sub-folders searched with mode 2";
    // A folder that does not exist counts as having no matches.
    EXPECT_EQ(CFileManager::FindFiles(dir("missing"), L"*", 1), 0);

    // Copy, then copy again over it (overwrite), and refuse to copy a folder into itself.
    ASSERT_TRUE(CFileManager::CopyDirectory(dir("src"), dir("dst/deep"), true, false, true));
    // Neither dst nor dst/deep existed, so the copy also has to create the whole target path.
    EXPECT_EQ(dir.Read("dst/deep/sub/d.zip"), "d");
    // The source changes between the copies; with equal content the second copy could skip the
    // file unnoticed.
    dir.Write("src/c.txt", "c2");
    ASSERT_TRUE(CFileManager::CopyDirectory(dir("src"), dir("dst/deep"), true, false, true));
    EXPECT_EQ(dir.Read("dst/deep/c.txt"), "c2");
    EXPECT_FALSE(CFileManager::CopyDirectory(dir("src"), dir("dst/deep"), true, true, true)) << "fail if exists";
    EXPECT_FALSE(CFileManager::CopyDirectory(dir("src"), dir("src/sub/copy"), true, false, true));
    // The refusal must come before the target folder is made, or the source would be left with an
    // empty sub/copy in it.
    EXPECT_FALSE(dir.Exists("src/sub/copy"));

    // Rename refuses a taken name; DeleteFiles takes a pattern with its folder.
    EXPECT_FALSE(CFileManager::RenameFile(dir("src/a.ZIP"), dir("src/b.zip")));
    // This succeeds only if the refused rename above left a.ZIP where it was.
    EXPECT_TRUE(CFileManager::RenameFile(dir("src/a.ZIP"), dir("src/new.imgx")));
    EXPECT_TRUE(CFileManager::DeleteFiles(dir("src/b.*")));
    // A pattern without matches is a success: the wanted state is already there.
    EXPECT_TRUE(CFileManager::DeleteFiles(dir("src/nothing.*")));
    EXPECT_EQ(Entries(dir.path() / "src"), (std::set<std::string>{"c.txt", "folder.zip", "new.imgx", "sub"}));

    // Empty without removing sub-folders keeps them, emptied; with removal they go.
    ASSERT_TRUE(CFileManager::EmptyDirectory(dir("dst"), true, false));
    EXPECT_TRUE(dir.Exists("dst/deep/sub"));
    EXPECT_FALSE(dir.Exists("dst/deep/sub/d.zip"));
    ASSERT_TRUE(CFileManager::EmptyDirectory(dir("dst"), true, true));
    // The folder itself must survive being emptied, since listing a missing folder throws.
    EXPECT_TRUE(Entries(dir.path() / "dst").empty());
    EXPECT_TRUE(CFileManager::EmptyDirectory(dir("missing")));

    EXPECT_TRUE(CFileManager::CreateDirectoryRecursive(dir("x\\y\\z")));
    EXPECT_TRUE(CFileManager::IsWritableDir(dir("x/y/z/")));
    EXPECT_FALSE(CFileManager::IsWritableDir(dir("src/c.txt")));
    EXPECT_TRUE(CFileManager::DeleteDirectory(dir("x")));
    EXPECT_FALSE(dir.Exists("x"));
    // Deleting a folder that is already gone succeeds, so callers need no check beforehand.
    EXPECT_TRUE(CFileManager::DeleteDirectory(dir("x")));
}

// A project folder with a link back up its own tree is copied once, the link as a link.
TEST(FileManager, CopyDirectoryKeepsFolderLinksAsLinks)
{
    TempFolder dir;
    dir.Write("src/a.txt", "a");
    dir.Write("src/sub/b.txt", "b");
    // The target is stored as the text "..", which is read from src/sub and so leads back to src.
    // A copy that followed it would go round src, sub and back without end.
    std::filesystem::create_directory_symlink("..", dir.path() / "src/sub/back");
    ASSERT_TRUE(CFileManager::CopyDirectory(dir("src"), dir("dst"), true, false, true));
    EXPECT_EQ(dir.Read("dst/sub/b.txt"), "b");
    ASSERT_TRUE(std::filesystem::is_symlink(dir.path() / "dst/sub/back"));
    // The stored text is kept, not resolved, so the copied link leads to dst and not back into the
    // source.
    EXPECT_EQ(std::filesystem::read_symlink(dir.path() / "dst/sub/back"), "..");
    // Copied again over the first copy: the link is replaced, and refused when existing files must not be.
    ASSERT_TRUE(CFileManager::CopyDirectory(dir("src"), dir("dst"), true, false, true));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dst/sub/back"));
    EXPECT_FALSE(CFileManager::CopyDirectory(dir("src"), dir("dst"), true, true, true));
}

TEST(FileManager, ReadOnlyAndTemporaryNames)
{
    TempFolder dir;
    dir.Write("ro.txt", "x");
    dir.Write("rw.txt", "x");
    ::chmod((dir.path() / "ro.txt").c_str(), 0444);
    EXPECT_TRUE(CFileManager::IsReadOnlyFile(dir("ro.txt")));
    // Replacing a file by rename needs write permission on the folder, not on the file, so the
    // file's own mode would not stop it; the write has to refuse it itself.
    EXPECT_FALSE(CFileManager::WriteFullFile(dir("ro.txt"), L"y", 0));
    EXPECT_FALSE(CStdioFile_UTF8().Open(dir("ro.txt")));
    EXPECT_EQ(dir.Read("ro.txt"), "x");
    EXPECT_FALSE(CFileManager::IsReadOnlyFile(dir("rw.txt")));
    EXPECT_FALSE(CFileManager::IsReadOnlyFile(dir("missing.txt")));

    std::wstring temp = CFileManager::GetTemporaryPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'/');
    std::wstring a = CFileManager::GetTemporaryFileName();
    std::wstring b = CFileManager::GetTemporaryFileName();
    EXPECT_NE(a, b);
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(a.rfind(temp, 0), 0u);
    EXPECT_TRUE(CPath(a).Exists());
    // Asking for a temporary name also creates the file, and it lies in the system's folder,
    // outside dir, so the test has to remove both.
    std::filesystem::remove(CFileManager::ToNativePath(a));
    std::filesystem::remove(CFileManager::ToNativePath(b));
}

TEST(FileManager, MakeValidFileName)
{
    // Separators, the characters Windows forbids and control characters are replaced one for one.
    // Dots and spaces at the end are replaced too, each by itself: "name. " becomes "name__". A
    // leading dot stays, and an empty name becomes a single replacement character so that the
    // result can always be used.
    struct Case {
        std::wstring in;
        std::wstring out;
    } cases[] = {
        {L"Motor 1", L"Motor 1"},
        {L"a/b\\c:d*e?f\"g<h>i|j", L"a_b_c_d_e_f_g_h_i_j"},
        {L"tab\there", L"tab_here"},
        {L"name.", L"name_"},
        {L"name. ", L"name__"},
        {L"..", L"__"},
        {L"", L"_"},
        {L"\u00DCberdruck", L"\u00DCberdruck"},
        {L".hidden", L".hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileManager::MakeValidFileName(c.in, L'_'), c.out) << std::string(c.in.begin(), c.in.end());
    EXPECT_EQ(CFileManager::MakeValidFileName(L"a:b", L'-'), L"a-b");
}

TEST(FileManager, GetRelativeFilenameAndItsInverse)
{
    // The common leading folders are dropped, then one ".." is written for each folder left on the
    // base side. For /a/b/c/d.txt against /a/x/y only /a is shared, so x and y give "../../"
    // before b/c/d.txt. The "./" before "b:" keeps it from being read as a drive; "../b:" needs
    // none because it does not begin with the letter.
    struct Case {
        std::wstring path;
        std::wstring folder;
        std::wstring relative;
    } cases[] = {
        {L"C:\\dev\\x.xml", L"C:\\prj\\", L"../dev/x.xml"},
        {L"C:\\prj\\dev\\x.xml", L"C:\\prj", L"dev/x.xml"},
        {L"c:\\PRJ\\x.xml", L"C:\\prj\\", L"x.xml"},             // Windows paths ignore case
        {L"/home/u/Prj/x.xml", L"/home/u/prj", L"../Prj/x.xml"}, // Unix paths do not
        {L"/a/b/c/d.txt", L"/a/x/y/", L"../../b/c/d.txt"},
        {L"/a/b/./c/../d.txt", L"/a", L"b/d.txt"},
        {L"/a/b", L"/a/b/", L"."},
        {L"D:\\dev\\x.xml", L"C:\\prj\\", L"D:/dev/x.xml"}, // other drive: unchanged
        {L"dev\\x.xml", L"C:\\prj\\", L"dev/x.xml"},        // relative already
        {L"//srv/share/a.txt", L"//srv/share/b", L"../a.txt"},
        {L"//srv/one/a.txt", L"//other/one", L"//srv/one/a.txt"},
        // A file of the folder named like a drive stays relative when read back.
        {L"/prj/b:", L"/prj/", L"./b:"},
        {L"/prj/b:x/y.xml", L"/prj", L"./b:x/y.xml"},
        {L"/a/b:", L"/a/c", L"../b:"},
        {L"./b:", L"/prj", L"./b:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        std::wstring rel = CFileManager::GetRelativeFilename(c.path, c.folder);
        EXPECT_EQ(rel, c.relative);
        // The full-path step: the folder joined with the result names the path again.
        if (!CPath(c.path).IsRooted() || rel == L".")
            continue;
        std::wstring back = CFileManager::GetFullFilename(rel, c.folder);
        std::wstring expected = CPath(c.path).PathName();
        EXPECT_TRUE(std::equal(back.begin(), back.end(), expected.begin(), expected.end(), [](wchar_t a, wchar_t b) {
            return std::towlower(a) == std::towlower(b);
        })) << std::string(back.begin(), back.end());
    }
    EXPECT_EQ(CFileManager::GetFullFilename(L"..\\dev\\x.xml", L"C:\\prj\\"), L"C:/dev/x.xml");
    // An absolute name wins over the folder, even when the folder has a drive and the name has
    // none.
    EXPECT_EQ(CFileManager::GetFullFilename(L"/abs/x.xml", L"C:\\prj\\"), L"/abs/x.xml");
}

TEST(StdioFileUtf8, WritesMarkAndLinesOnlyWhenClosed)
{
    TempFolder dir;
    dir.Write("lang.txt", "old");
    {
        CStdioFile_UTF8 file;
        ASSERT_TRUE(file.Open(dir("lang.txt"), CStdioFile_UTF8::modeCreate | CStdioFile_UTF8::modeWrite));
        ASSERT_TRUE(file.WriteBOM());
        ASSERT_TRUE(file.WriteString(L"[LANGUAGES]\n"));
        ASSERT_TRUE(file.WriteString(L"de=Deutsch \u00C4\n"));
        EXPECT_EQ(dir.Read("lang.txt"), "old") << "the target changes only at Close";
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(dir.Read("lang.txt"), "\xEF\xBB\xBF[LANGUAGES]\nde=Deutsch \xC3\x84\n");

    // Without modeCreate the text is appended; Abort drops it all.
    {
        CStdioFile_UTF8 file;
        // Appending must keep the mark at the start and add no second one, as the bytes below
        // show.
        ASSERT_TRUE(file.Open(dir("lang.txt"), CStdioFile_UTF8::modeWrite));
        ASSERT_TRUE(file.WriteString(L"x\n"));
    } // the destructor closes
    EXPECT_EQ(dir.Read("lang.txt"), "\xEF\xBB\xBF[LANGUAGES]\nde=Deutsch \xC3\x84\nx\n");
    {
        CStdioFile_UTF8 file;
        ASSERT_TRUE(file.Open(dir("lang.txt")));
        file.WriteString(L"lost");
        // Abort has to come before the end of the block, since the destructor would otherwise
        // close the file and write "lost" into it.
        file.Abort();
    }
    EXPECT_EQ(dir.Read("lang.txt"), "\xEF\xBB\xBF[LANGUAGES]\nde=Deutsch \xC3\x84\nx\n");
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"lang.txt"}));

    CStdioFile_UTF8 nowhere;
    EXPECT_FALSE(nowhere.Open(dir("missing/x.txt")));
    // After a failed Open the object can still be called; writing just answers false.
    EXPECT_FALSE(nowhere.WriteString(L"x"));
}
