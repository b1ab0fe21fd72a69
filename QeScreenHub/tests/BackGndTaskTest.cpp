// The background task of the page manager: the preprocessing of an opened page project in command-line mode
// (callbacks) and in window mode (the designer's message loop), its failures, and the rules of starting and
// ending tasks, checked with a recording designer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "PageManagerFixture.h"
#include "QeTest/RunCommand.h"
#include "XmlJudge.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeHmiModel/PageCodeButtonBase.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeScreenHub/HmiMessages.h"
#include "os/Utf8.h"

namespace {

// Opens small projects in temporary folders and checks what the page manager's background task
// leaves: printed text, model state, converted files and notifications. PreprocessTest copies the
// sample project for each test; CommandLine and OpenInWindowMode supply a page manager for the two
// modes, and LanguageTest adds languages, strings and an enumeration to an opened project. Order
// matters: project files are edited before the Open that shall see them, and in window mode
// results count only after WaitBckOperationEnd. Converted files are read back by a Python script,
// so the writer is not judged by its own reader.
std::string ReadBytes(const std::filesystem::path& path)
{
    // Binary mode keeps line ends and zero bytes as they are, so sizes and offsets into the file
    // hold. A file that cannot be opened gives an empty string, not a failure.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A designer on a message loop of its own thread: notifications are recorded, the task message is handed to
// the page manager on that thread, as the designer window does.
class TaskDesigner {
public:
    // The handler captures this and works on the members below, so the loop is started in the
    // body, when they all exist.
    TaskDesigner()
        : loop([this](qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) -> qe::LRESULT {
              // Task messages are answered with 0 and stay out of codes, so the tests compare
              // notifications alone. A wParam of 0 is the end of a task; it is counted before the
              // page manager gets it.
              if (message == WM_PAGEMNG_TASK) {
                  if (wParam == 0)
                      ++ends;
                  // Without a page manager the message is dropped, which is the state before
                  // OpenInWindowMode and after a test has detached it.
                  if (pm)
                      pm->Message(static_cast<unsigned>(wParam), static_cast<long>(lParam));
                  return 0;
              }
              std::lock_guard<std::mutex> guard(lock);
              codes.push_back(wParam);
              return answer;
          })
    {
        loop.Start();
    }
    // The loop has to stop before the members go, because its handler uses them.
    ~TaskDesigner() { loop.Stop(); }
    // Hands over the recorded codes and leaves the list empty, so each call gives only what came
    // since the last one. It takes the handler's lock, as the codes are added on the loop's
    // thread.
    std::vector<qe::WPARAM> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(codes, {});
    }

    CPageManager* pm = nullptr;
    // Atomic because the loop's thread counts while the test's thread reads.
    std::atomic<int> ends{0};
    qe::LRESULT answer = 1;
    std::mutex lock;
    std::vector<qe::WPARAM> codes;
    // Declared last, so it is built after the lock, the codes and the counter its handler uses,
    // and destroyed before them.
    qe::MessageLoop loop;
};

// Works on a private copy of the sample project under prj, so a test may rewrite, rename or remove
// project files without touching the shared test data.
class PreprocessTest : public PageManagerTest {
public:
    PreprocessTest()
    {
        // Copied in the constructor, so the project is in place before LanguageTest::SetUp opens
        // it.
        std::filesystem::copy(std::filesystem::path(QE_TEST_DATA) / "preproc", root.path() / "prj",
                              std::filesystem::copy_options::recursive);
    }
    // Gives a page manager that has not opened anything yet. With no message target and the
    // command-line flag set, Open itself waits for the preprocessing and answers
    // PGMERR_PREPROCESSING when it fails, so the flag has to be set before Open.
    std::unique_ptr<CPageManager> CommandLine()
    {
        auto pm = std::make_unique<CPageManager>(app(), nullptr, &user, L"dravonixc");
        pm->SetCmdLineCompFlag(true);
        pm->SetOutWindow(&out);
        return pm;
    }
    // The expected output names the project by its full path, which changes with every temporary
    // folder, so the file holds a mark that is replaced here. Only the first mark is replaced, and
    // there must be one: without it find gives npos and replace throws.
    std::wstring Golden(const std::string& name, const std::wstring& project) const
    {
        std::wstring text = qe::WideFromUtf8(ReadBytes(std::filesystem::path(QE_TEST_DATA) / "preproc" / name));
        const std::wstring mark = L"<project>";
        text.replace(text.find(mark), mark.size(), project);
        return text;
    }
    // The project opened by a page manager of the designer window, its preprocessing ended; null when the open
    // failed.
    std::unique_ptr<CPageManager> OpenInWindowMode(TaskDesigner& designer)
    {
        auto pm = std::make_unique<CPageManager>(app(), &designer.loop, &user, L"dravonixc");
        pm->SetOutWindow(&out);
        // Set before Open, because the task's messages come back through the loop; with a null pm
        // the handler would drop them and the page manager would not learn of the task's end.
        designer.pm = pm.get();
        if (pm->Open(root("prj/Plant.pajx")) != PGMERR_DONE)
            return nullptr;
        pm->WaitBckOperationEnd();
        return pm;
    }
    // Changes the first occurrence only and writes the file back; the path is relative to the
    // temporary folder, so project files need the prj prefix. ASSERT_NE leaves just this function:
    // the test is marked as failed but goes on with the unchanged file.
    void Replace(const std::string& file, const std::string& from, const std::string& to) const
    {
        std::string text = ReadBytes(root.path() / file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        root.Write(file, text);
    }

    TempFolder root;
};

TEST_F(PreprocessTest, CommandLineOpenEndsPreprocessed)
{
    auto pm = CommandLine();
    const std::wstring project = root("prj/Plant.pajx");
    ASSERT_EQ(pm->Open(project), PGMERR_DONE);
    ASSERT_TRUE(pm->WaitBckOperationEnd());
    EXPECT_FALSE(pm->IsBckOperationRunning());
    EXPECT_TRUE(pm->IsPreprocessed());
    EXPECT_TRUE(pm->IsTaskEnded());
    // Compares the whole output, so an added, missing or reordered message fails here even if the
    // state checks below hold.
    EXPECT_EQ(out.text, Golden("Plant.golden", project));

    // The target definition is applied to the model.
    int width = 0, height = 0;
    pm->GetScreenDim(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(320, 240));
    // These versions and defaults are read through static functions: they belong to the classes
    // and not to this page manager, so they show what the definition applied last in the process
    // has set.
    EXPECT_EQ(CPageCodeString::GetVersion(), 2);
    EXPECT_EQ(CPageCodeEdit::GetVersion(), 4);
    EXPECT_EQ(CPageCodeButton::GetVersion(), 3);
    EXPECT_EQ(CPageCodeTrend::GetVersion(), 1);
    EXPECT_EQ(CPageCodeInfo::GetGTVersion(), 2);
    EXPECT_EQ(CPageCodeInfo::GetDefaultTitleColor(), 15);
    EXPECT_EQ(CPageCodeInfo::GetDefaultTitleBackColor(), 4);
    EXPECT_EQ(CPageCodeInfo::GetDefaultTitleFont(), L"Title Font");
    EXPECT_EQ(CPageCodeEdit::GetRedefDefaultRealFormat(), L"%6.2f");
    EXPECT_EQ(pm->GetPageFlags(), 5u);
    EXPECT_EQ(pm->GetTargetDef().GetCustomFormatsCount(), 4096) << "4096 custom formats are allowed";

    // The page source, its script and options.
    EXPECT_EQ(pm->GetPageCode().GetPagesNum(), 4);
    EXPECT_NE(pm->GetGlobalVar(L"gCounter"), nullptr);
    EXPECT_EQ(pm->GetPlcPrjData().m_postBuild, L"post.bat");
    EXPECT_EQ(pm->GetPlcPrjData().m_preDownload, L"pre.bat");
    EXPECT_EQ(pm->GetPlcPrjData().GetDisabledWarnings(), std::vector<std::wstring>{L"G0001"});

    // The linked modules: the target's variables, the exported variables typed by the library.
    ASSERT_NE(pm->GetTargetVarsList(), nullptr);
    EXPECT_NE(pm->GetTargetVarsList()->FindEl(L"sysTick"), nullptr);
    EXPECT_EQ(pm->GetExpoVarsNum(), 2);
    ASSERT_EQ(pm->GetLibPlcFileNum(), 1);
    EXPECT_NE(pm->GetLibPlcModule(0), nullptr);
    EXPECT_EQ(pm->GetVarType(L"level", nullptr), L"REAL");
    EXPECT_EQ(pm->GetVarType(L"motor.speed", nullptr), L"INT") << "a library's user type resolves";
    EXPECT_EQ(pm->GetVarType(L"sysTick", nullptr), L"UDINT");

    // Fonts and bitmaps: a one-font source became a ".plk", the two-font source stays; the two bitmaps of the
    // ".plb" have an entry each.
    EXPECT_EQ(pm->GetFontNum(), 3);
    // Fonts and files are counted apart: Mono.plk holds one font and Pair.plf holds two, which
    // makes three fonts in two files.
    ASSERT_EQ(pm->GetFontFileNum(), 2);
    EXPECT_EQ(pm->GetFontFile(0), L"Mono.plk");
    EXPECT_EQ(pm->GetFontFile(1), L"Pair.plf");
    EXPECT_EQ(pm->GetBmpNum(), 4);
    std::vector<std::wstring> bitmaps;
    for (int i = 0; i < pm->GetBmpFileNum(); ++i)
        bitmaps.push_back(pm->GetBmpFileName(i));
    // The order counts too: the project's own entries logo and arrow come first, then up and down,
    // which were made from the ".plb".
    EXPECT_EQ(bitmaps, (std::vector<std::wstring>{L"logo.plk", L"arrow.plk", L"up.plk", L"down.plk"}));
    ASSERT_NE(pm->GetBitmap(L"logo"), nullptr);
    // The project file marks logo as available on the target; down, made from the ".plb", does not
    // get the mark.
    EXPECT_TRUE(pm->GetBitmap(L"logo")->GetBitmapTarget());
    EXPECT_FALSE(pm->GetBitmap(L"down")->GetBitmapTarget());

    // The files as an independent reader sees them: 16-bit version 2 with a CRC of its own computing.
    auto read = [this](const std::string& what, const std::string& file) {
        // Runs the script on one file of the project folder and gives back what it prints; the
        // first argument chooses between bitmap and font.
        return RunCommand(Python() + " " QE_TEST_DATA "/../tools/plk_reader.py " + what + " " +
                          Quoted((root.path() / "prj" / file).string()));
    };
    // Tests the script's own checksum first: cbf43926 is the standard CRC-32 check value for the
    // text 123456789. Only then does a "crc=ok" below say something about the page manager's
    // files.
    EXPECT_EQ(RunCommand(Python() + " " QE_TEST_DATA "/../tools/plk_reader.py crc 123456789"), "cbf43926\n");
    const std::string logo = read("bitmap", "logo.plk");
    EXPECT_NE(logo.find("version=2 width=3 height=2 transparency=8"), std::string::npos) << logo;
    // Six pixels of two bytes make the datasize of 12. The codes have 5 bits of red, 6 of green
    // and 5 of blue: f800 is full red, 7e0 full green, 1f full blue, and f81f red with blue.
    EXPECT_NE(logo.find("depth=16 datasize=12 crc=ok pixels=f800,7e0,1f,ffff,0,f81f"), std::string::npos) << logo;
    // The checksum runs from byte 12 to the end of the file, so it leaves out the bytes that hold
    // the checksum itself. The temporary strings live until the whole expression is done, which
    // keeps the pointer from data() valid during the call.
    EXPECT_EQ(pm->GetBitmap(L"logo")->GetCRC32(),
              static_cast<std::int32_t>(CPageManager::Crc32(
                  reinterpret_cast<const std::uint8_t*>(ReadBytes(root.path() / "prj/logo.plk").data() + 12),
                  ReadBytes(root.path() / "prj/logo.plk").size() - 12)));
    EXPECT_NE(read("bitmap", "arrow.plk")
                  .find("version=2 width=2 height=2 transparency=00000000 depth=16 "
                        "datasize=8 crc=ok pixels=0,ffff,8410,1f"),
              std::string::npos);
    EXPECT_NE(read("bitmap", "down.plk").find("width=10 height=1"), std::string::npos);
    EXPECT_NE(read("bitmap", "up.plk").find("crc=ok pixels=ffff,0"), std::string::npos) << "the old two-word header";
    const std::string mono = read("font", "Mono.plk");
    EXPECT_EQ(mono, "name=Mono kind=0 width=2 height=8 count=2 frame=1 crc=ok codes=A,B\n");
    EXPECT_FALSE(std::filesystem::exists(root.path() / "prj/Pair.plk")) << "two fonts stay a source";

    // Saved and opened again, nothing is converted any more.
    ASSERT_EQ(pm->Save(true), PGMERR_DONE);
    ASSERT_TRUE(pm->Close());
    // The output is collected across opens, so the first open's "Converting" lines would otherwise
    // still be there for the checks below.
    out.text.clear();
    ASSERT_EQ(pm->Open(project), PGMERR_DONE);
    pm->WaitBckOperationEnd();
    EXPECT_TRUE(pm->IsPreprocessed());
    EXPECT_EQ(out.text.find(L"Converting"), std::wstring::npos) << qe::Utf8FromWide(out.text);
    EXPECT_EQ(out.text.find(L"upgraded"), std::wstring::npos);
    EXPECT_NE(out.text.find(L"Preprocessing file up.plk .. completed\n"), std::wstring::npos);
    EXPECT_EQ(pm->GetBmpNum(), 4);
    EXPECT_EQ(pm->GetFontNum(), 3);
}

// Bitmap files a reader must refuse: a bad CRC and a file shorter than its header says (read past its end
// before); the walk stops at the first.
TEST_F(PreprocessTest, BadBitmapFilesAreRefused)
{
    const std::string good = ReadBytes(root.path() / "prj/logo.plk");
    struct Row {
        const char* why;
        std::string bytes;
    };
    std::string badCrc = good;
    // Byte 30 lies in the range the checksum covers, so one flipped bit makes the stored CRC wrong
    // while the file keeps its right length.
    badCrc[30] ^= 1;
    std::string huge = good;
    huge[12] = '\xFF'; // width 255: the header promises more pixels than the file holds
    huge[8] ^= 0;
    // The rows damage the checksum, the length or the header. The last one passes its length of 16
    // because the literal contains zero bytes, at which the string would otherwise end.
    const std::vector<Row> rows{
        {"bad CRC", badCrc},
        {"truncated", good.substr(0, good.size() - 4)},
        {"a header of more pixels (CRC made right)", huge},
        {"header only", good.substr(0, 12)},
        {"old layout of the wrong length", std::string("\x02\0\0\0\x02\0\0\0\0\0\0\0\x01\0\0\0", 16)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::string bytes = row.bytes;
        // This row is known by its text and gets a fresh checksum. With the old one it would be
        // refused for its CRC already, and the check of the pixel count against the file size
        // would not be tested.
        if (std::string(row.why).find("CRC made right") != std::string::npos) {
            const std::uint32_t crc =
                CPageManager::Crc32(reinterpret_cast<const std::uint8_t*>(bytes.data() + 12), bytes.size() - 12);
            // The checksum is stored low byte first in bytes 8 to 11: 0x11223344 would go in as 44
            // 33 22 11.
            for (int i = 0; i < 4; ++i)
                bytes[8 + i] = static_cast<char>(crc >> (8 * i));
        }
        root.Write("prj/logo.plk", bytes);
        auto pm = CommandLine();
        // Without a window the open waits for the preprocessing: a project that did not preprocess does not open.
        ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_PREPROCESSING);
        EXPECT_FALSE(pm->IsPreprocessed());
        EXPECT_FALSE(pm->IsOpen());
        EXPECT_EQ(out.text.find(L"arrow.plk"), std::wstring::npos) << "the walk stops at the bad file";
        // The file cut down to 12 bytes is excepted: for it the test asks only that the open is
        // refused, not what is printed.
        if (bytes.size() > 12) {
            EXPECT_NE(out.text.find(L"Preprocessing file logo.plk .. aborted\n"), std::wstring::npos)
                << qe::Utf8FromWide(out.text);
        }
    }
}

// One-bit pixels: 10 pixels in 2 bytes, pixel 9 in bit 1 of the second.
TEST_F(PreprocessTest, OneBitBitmapFile)
{
    root.Write("mono.def", "BMPCOLORSET\tRGB_1\n");
    auto pm = CommandLine();
    // No project is opened here; the colour set of this one-line definition is all the conversion
    // is given.
    ASSERT_EQ(pm->GetTargetDef().Open(root("mono.def")), CTargetDef::openOk);
    // Four words stand before the pixels: width 10 and height 1 first, the colour depth 24 last.
    // Ten 24-bit colours follow, white at both ends and black between.
    std::vector<std::uint32_t> buffer{10, 1, 0, 24, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF};
    std::int32_t crc = 0;
    ASSERT_TRUE(pm->CreateBINBmp(buffer, root("one.plk"), crc));
    const std::string line = RunCommand(Python() + " " QE_TEST_DATA "/../tools/plk_reader.py bitmap " +
                                        Quoted((root.path() / "one.plk").string()));
    EXPECT_NE(line.find("depth=1 datasize=2 crc=ok pixels=1,0,0,0,0,0,0,0,0,1"), std::string::npos) << line;
    const std::string bytes = ReadBytes(root.path() / "one.plk");
    // The header takes 28 bytes and the pixels two. Pixel 0 is bit 0 of byte 28; pixel 9 is in
    // byte 28 + 9 / 8 = 29 at bit 9 % 8 = 1. That gives 0x01 and 0x02.
    ASSERT_EQ(bytes.size(), 30u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x02);
    // CreateBINBmp converts in place, so the depth word went from 24 to 1. A caller that still
    // needs the original colours has to keep a copy.
    EXPECT_EQ(buffer[3], 1u) << "the buffer holds the target's codes afterwards";
}

TEST_F(PreprocessTest, FontsOfOneFile)
{
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_DONE);
    pm->WaitBckOperationEnd();
    ASSERT_TRUE(pm->IsPreprocessed());
    // GetFont: a name, else the first font of the table (no default page font in this definition).
    ASSERT_NE(pm->GetFont(L"Big"), nullptr);
    EXPECT_EQ(pm->GetFont(L"Big")->GetName(), L"Big");
    EXPECT_EQ(pm->GetFont(L"Nothing")->GetName(), pm->GetFontName(0));
    EXPECT_EQ(pm->GetFont(L"")->GetName(), pm->GetFontName(0));

    // Removing one font of the two-font source keeps the other and the file entry.
    EXPECT_TRUE(pm->RemoveFont(L"Small"));
    // The file entry lives as long as one of its fonts does: Big still needs Pair.plf after Small
    // is gone.
    EXPECT_NE(pm->GetFont(L"Big"), nullptr);
    EXPECT_TRUE(pm->ExistsFontFile(L"Pair.plf"));
    EXPECT_TRUE(pm->RemoveFont(L"Big"));
    EXPECT_FALSE(pm->ExistsFontFile(L"Pair.plf")) << "the last font takes its entry along";
    EXPECT_FALSE(pm->RemoveFont(L"Big"));

    // A source whose first font is in the project already loads the rest and keeps its entry.
    root.Write("prj/More.plf", "VAR_GLOBAL\n\tMono : ARRAY[0..11] OF BYTE := [0, 1, 8, 0, 2, 1, 0, 49, 0, 50, 1, 2];\n"
                               "\tExtra : ARRAY[0..11] OF BYTE := [0, 1, 8, 0, 2, 1, 0, 49, 0, 50, 1, 2];\nEND_VAR\n");
    pm->AddFontFile(L"More.plf");
    out.text.clear();
    // Mono is already there from Mono.plk, so its second definition is passed over with a message.
    // That is no failure: the load goes on to Extra and answers true.
    EXPECT_TRUE(pm->LoadFonts());
    EXPECT_NE(pm->GetFont(L"Extra"), nullptr);
    EXPECT_TRUE(pm->ExistsFontFile(L"More.plf"));
    EXPECT_NE(out.text.find(L"Font 'Mono' is actually the same"), std::wstring::npos);
}

// Failures in command-line mode: what is printed, and the task ends not preprocessed (or never starts).
TEST_F(PreprocessTest, FailuresAsATable)
{
    // One failure: change breaks the restored project files, result is what Open answers, and an
    // errors value of -1 leaves the error count unchecked.
    struct Row {
        const char* why;
        std::function<void(PreprocessTest&)> change;
        enuPageMngError result;
        std::wstring printed; // the output after the open line ends with this
        int errors;           // counted in the HMI error list
    };
    const std::wstring aborted = LoadTranslatedString(IDS_PM_ABORTED);
    // The edits of panel.def insert a line before the first "SCREEN". The sample already has 4096
    // custom formats, so the inserted one is number 4097, the first that is refused.
    const std::vector<Row> rows{
        {"a RESOURCE line",
         [](PreprocessTest& t) { t.Replace("prj/panel.def", "SCREEN", "RESOURCE\t\"x\" 1\nSCREEN"); },
         PGMERR_PREPROCESSING, L"Preprocessing file panel.def .. aborted\n", 0},
        {"4097 custom formats",
         [](PreprocessTest& t) { t.Replace("prj/panel.def", "SCREEN", "CUSTOMFORMAT\t4097\t\"Last\"\t\"x\"\nSCREEN"); },
         PGMERR_PREPROCESSING,
         L"Preprocessing file panel.def .. \nERROR: too many custom formats defined in DEF file: found 4097, max is "
         L"4096\n",
         0},
        {"an unreadable target file", [](PreprocessTest& t) { t.Replace("prj/panel.tgt", "END_VAR", "END_"); },
         PGMERR_PREPROCESSING, L"Preprocessing file panel.tgt .. aborted\n\n", -1},
        {"a page source that is no XML", [](PreprocessTest& t) { t.root.Write("prj/Plant.pagx", "<PRJ_RESOURCES>"); },
         PGMERR_PREPROCESSING, L"Preprocessing file Plant.pagx .. aborted\n", 1},
        // The list names the file and what was expected (an error without a text read "error 0: Message text
        // not found").
        {"a page source of another extension",
         [](PreprocessTest& t) {
             // The project is pointed at a copy of the good page source, so its content is valid
             // and the extension alone causes the failure.
             t.Replace("prj/Plant.pajx", "Plant.pagx", "x.xml");
             std::filesystem::copy_file(t.root.path() / "prj/Plant.pagx", t.root.path() / "prj/x.xml");
         },
         PGMERR_PREPROCESSING,
         L"Preprocessing file x.xml .. aborted\n\nerror C3: x.xml: .pagx or .pag expected => Invalid file "
         L"specification\n",
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The rows share one folder, so the four files are restored before each change; otherwise
        // a row would also meet the damage of the rows before it.
        root.Write("prj/panel.def", ReadBytes(std::filesystem::path(QE_TEST_DATA) / "preproc/panel.def"));
        root.Write("prj/panel.tgt", ReadBytes(std::filesystem::path(QE_TEST_DATA) / "preproc/panel.tgt"));
        root.Write("prj/Plant.pagx", ReadBytes(std::filesystem::path(QE_TEST_DATA) / "preproc/Plant.pagx"));
        root.Write("prj/Plant.pajx", ReadBytes(std::filesystem::path(QE_TEST_DATA) / "preproc/Plant.pajx"));
        row.change(*this);
        auto pm = CommandLine();
        EXPECT_EQ(pm->Open(root("prj/Plant.pajx")), row.result);
        pm->WaitBckOperationEnd();
        EXPECT_FALSE(pm->IsPreprocessed());
        // The pass ends with the row's text: the end's list and summary only follow it.
        const std::wstring& text = out.text;
        const std::size_t at = text.find(row.printed);
        ASSERT_NE(at, std::wstring::npos) << qe::Utf8FromWide(text);
        EXPECT_EQ(text.find(L"Preprocessing file", at + row.printed.size()), std::wstring::npos);
        if (row.errors >= 0) {
            EXPECT_EQ(pm->GetErrors().NumErrors(), row.errors);
        }
        // A failed open has to leave the project closed and its lock given back.
        if (row.result == PGMERR_PREPROCESSING) {
            EXPECT_FALSE(pm->IsOpen());
            EXPECT_FALSE(pm->HoldsLock());
        }
    }
}

TEST_F(PreprocessTest, OldDefinitionIsWarnedAbout)
{
    // The same line as in FailuresAsATable, where it counts as no error: it stops the
    // preprocessing, yet it is listed as a warning.
    Replace("prj/panel.def", "SCREEN", "RESOURCE\t\"x\" 1\nSCREEN");
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_PREPROCESSING);
    // The open failed and closed the project, but its list keeps the warning.
    EXPECT_EQ(pm->GetErrors().NumWarnings(), 1);
}

TEST_F(PreprocessTest, EmptyDefinitionPathIsTheBaseName)
{
    Replace("prj/Plant.pajx", "<def>panel.def</def>", "<def></def>");
    // With the path empty, the name comes from the project: Plant.pajx leads to Plant.def, so the
    // definition is renamed to be found.
    std::filesystem::rename(root.path() / "prj/panel.def", root.path() / "prj/Plant.def");
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_DONE);
    pm->WaitBckOperationEnd();
    EXPECT_TRUE(pm->IsPreprocessed());
    EXPECT_EQ(pm->GetTargetDefFile(), L"Plant.def");
}

TEST_F(PreprocessTest, UpperCaseExtensionIsXml)
{
    // The file and the project's entry change together, so the result depends on how the extension
    // is read and not on whether the file system ignores letter case.
    std::filesystem::rename(root.path() / "prj/Plant.pagx", root.path() / "prj/Plant.PAGX");
    Replace("prj/Plant.pajx", "Plant.pagx", "Plant.PAGX");
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_DONE);
    pm->WaitBckOperationEnd();
    EXPECT_TRUE(pm->IsPreprocessed());
}

TEST_F(PreprocessTest, OptionFileSetsTheCommands)
{
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_DONE);
    pm->WaitBckOperationEnd();
    // The file name is the project's base name with "_ppj.opt". The lines cover a quoted value
    // with blanks, an indented lower-case key with a bare value and a CR LF end, and a line
    // without "=", which sets nothing.
    root.Write("prj/Plant_ppj.opt", "POSTBUILD = \"copy a b\"\n  postdownl=x\r\nnothing here\n");
    // Called directly, because the file was written after the open; the new command replaces the
    // post.bat that the open had set.
    EXPECT_TRUE(pm->PreProcessOptionFile());
    EXPECT_EQ(pm->GetPlcPrjData().m_postBuild, L"copy a b");
    EXPECT_EQ(pm->GetPlcPrjData().m_postDownload, L"x");
}

// Window mode: the texts and the end arrive through the designer's loop; a failed preprocessing closes the
// project and names it.
TEST_F(PreprocessTest, WindowModeFailureClosesTheProject)
{
    TaskDesigner designer;
    auto pm = OpenInWindowMode(designer);
    ASSERT_NE(pm, nullptr);
    EXPECT_TRUE(pm->IsPreprocessed());
    EXPECT_EQ(designer.ends, 1);
    const auto codes = designer.Take();
    // The end of the preprocessing is announced exactly once, and the change of the resources is
    // the last notification of the open.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), PGMEVT_PREPROCESSED), 1);
    EXPECT_EQ(codes.back(), PGMEVT_RESOURCES_CHANGED);
    // The same expected text as in command-line mode: the output must not depend on whether it
    // comes by a callback or through the loop.
    EXPECT_EQ(out.text, Golden("Plant.golden", root("prj/Plant.pajx")));

    pm->Close();
    Replace("prj/panel.tgt", "END_VAR", "END_");
    out.text.clear();
    // Open succeeds although the target file is broken: with a window it does not wait for the
    // preprocessing, so the failure shows only after the wait. In command-line mode the same edit
    // makes Open answer PGMERR_PREPROCESSING.
    ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_DONE);
    pm->WaitBckOperationEnd();
    EXPECT_FALSE(pm->IsPreprocessed());
    EXPECT_FALSE(pm->IsOpen());
    EXPECT_FALSE(pm->HoldsLock());
    const std::wstring tail = L"Error on open the project 'Plant'\n";
    ASSERT_GE(out.text.size(), tail.size());
    EXPECT_EQ(out.text.substr(out.text.size() - tail.size()), tail);
    pm->SetOutWindow(nullptr);
    // The page manager is destroyed before the designer, whose loop still runs until then. With pm
    // set to null the handler cannot call into the destroyed object.
    designer.pm = nullptr;
}

// The rules of starting and ending tasks, with recorded steps in place of generation and compile.
TEST_F(PreprocessTest, TaskRules)
{
    TaskDesigner designer;
    auto pm = OpenInWindowMode(designer);
    ASSERT_NE(pm, nullptr);
    designer.Take();

    std::mutex gate;
    std::vector<int> compiled;
    // Held from here on, so the generation step blocks at its lock and the task stays running
    // until the unlock below. The checks in between thus do not depend on timing.
    std::unique_lock<std::mutex> hold(gate);
    // The steps capture gate and compiled by reference, and both are destroyed before pm. Each
    // task started here is therefore waited for before the test ends.
    qe::hmi::CBckTaskSteps steps;
    steps.generateIecCode = [&](qe::hmi::CBackGndParsing& task) {
        std::lock_guard<std::mutex> wait(gate); // held by the test while it checks a running task
        task.Print(L"generated\n");
        // A step reports in two ways: the return value, and this flag, which stands for the
        // generated code that IsIECGenerated asks about. The compile step does the same for
        // IsCompiled.
        task.SetCodeGenerated(true);
        return true;
    };
    steps.runPostCodeGenCommand = [](qe::hmi::CBackGndParsing&) { return true; };
    steps.compilePlcProject = [&](qe::hmi::CBackGndParsing& task, int type) {
        // Added to on the task's side; the test reads the list only after WaitBckOperationEnd.
        compiled.push_back(type);
        task.SetCompiled(true);
        return true;
    };
    pm->SetBckTaskSteps(steps);

    EXPECT_FALSE(pm->CompileIEC(COMPTYPE_COMPILE, false)) << "a starter answers false";
    EXPECT_TRUE(pm->IsBckOperationRunning());
    // Both notifications are there by the time CompileIEC returns, "starting" ahead of "started",
    // while the task itself is still blocked at the gate.
    EXPECT_EQ(designer.Take(), (std::vector<qe::WPARAM>{PGMEVT_TASK_STARTING, PGMEVT_TASK_STARTED}));
    // A start that works answers false as well, so the return value does not tell a refusal. The
    // empty list of notifications two lines on does.
    EXPECT_FALSE(pm->CompileIEC(COMPTYPE_GENERATE, false));
    EXPECT_FALSE(pm->CmdIECCompilerDownloadPrj());
    EXPECT_TRUE(designer.Take().empty()) << "a start while a task runs sends nothing";
    hold.unlock();
    pm->WaitBckOperationEnd();
    EXPECT_TRUE(pm->IsCompiled());
    // One end is from the preprocessing in OpenInWindowMode, the other from this compile.
    EXPECT_EQ(designer.ends, 2);
    EXPECT_NE(out.text.find(L"generated\n"), std::wstring::npos) << "texts arrive before the end";

    // Types 0..3 are the tasks 2, 5, 6, 7; 6 never compiles.
    for (int type : {1, 2, 3}) {
        EXPECT_FALSE(pm->CompileIEC(type, false));
        pm->WaitBckOperationEnd();
    }
    // The 2 comes from the COMPTYPE_COMPILE run above, which makes that type 0; types 1 and 3 gave
    // 5 and 7. Type 2 is task 6 and leaves no entry.
    EXPECT_EQ(compiled, (std::vector<int>{2, 5, 7}));
    EXPECT_TRUE(pm->IsIECGenerated());

    // A bad type leaves no task behind, and the next start works.
    designer.Take();
    // Type 4 is the first beyond the range. It is turned down before anything is announced, so the
    // designer hears of no task that would then never end.
    EXPECT_FALSE(pm->CompileIEC(4, false));
    EXPECT_FALSE(pm->IsBckOperationRunning());
    EXPECT_TRUE(designer.Take().empty());
    EXPECT_FALSE(pm->CompileIEC(COMPTYPE_COMPILE, false));
    pm->WaitBckOperationEnd();
    // Three compiles from before and this one.
    EXPECT_EQ(compiled.size(), 4u);

    // Other codes of the task message do nothing; an end without a task changes nothing.
    const int ends = designer.ends;
    // Called directly and not through the loop, so the designer's count would grow only if the
    // page manager itself sent another end.
    pm->Message(5, 0);
    pm->Message(0, 0);
    EXPECT_EQ(designer.ends, ends);
    EXPECT_FALSE(pm->IsBckOperationRunning());
    pm->SetOutWindow(nullptr);
    designer.pm = nullptr;
}

} // namespace

namespace {

// Answers a question at once with the button set in answer and counts how often it was asked, so a
// test can play both OK and Cancel.
class AnswerBox : public CMessageBoxHost {
public:
    int answer = prj::IDOK;
    int asked = 0;
    int MessageBox(const std::wstring&, const std::wstring&, unsigned flags) override
    {
        ++asked;
        // The mask keeps the button set and drops the other flag bits, such as the icon.
        EXPECT_EQ(flags & prj::MB_TYPEMASK, prj::MB_OKCANCEL);
        return answer;
    }
};

// Starts each test with a preprocessed project that has two languages, English with id 0 and
// Deutsch with id 1, three string ids and the enumeration Modes with the values 7 and -12. Only
// Title has a text set for both languages.
class LanguageTest : public PreprocessTest {
protected:
    void SetUp() override
    {
        pm = CommandLine();
        pm->SetMessageBoxHost(&box);
        ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_DONE);
        pm->WaitBckOperationEnd();
        ASSERT_TRUE(pm->IsPreprocessed());
        ASSERT_TRUE(pm->AddLanguage(L"English"));
        ASSERT_TRUE(pm->AddLanguage(L"Deutsch"));
        ASSERT_TRUE(pm->SetString(0, L"Title", L"Plant"));
        ASSERT_TRUE(pm->SetString(1, L"Title", L"Anlage"));
        // Ids of 23 and 25 characters, so the exported file is also checked with long ids.
        ASSERT_TRUE(pm->SetString(0, L"IdOfTwentyThreeChars123", L"x"));
        ASSERT_TRUE(pm->SetString(0, L"AVeryLongStringIdentifier", L"long"));
        pm->AddEnum(L"Modes", {{7, L"Auto"}, {-12, L"Off"}}, false);
    }
    // Ends the page manager while the message box, the output window and the project folder it
    // works with still exist.
    void TearDown() override { pm.reset(); }

    AnswerBox box;
    std::unique_ptr<CPageManager> pm;
};

TEST_F(LanguageTest, ExportEqualsTheGoldenFile)
{
    const std::string file = (root.path() / "English.txt").string();
    ASSERT_TRUE(pm->ExportLanguage(L"English", qe::WideFromUtf8(file)));
    std::string golden = ReadBytes(std::filesystem::path(QE_TEST_DATA) / "preproc/English.golden");
    // The export names the working folder, which differs on each run; 9 is the length of the mark
    // it replaces in the expected text.
    golden.replace(golden.find("<workdir>"), 9, qe::Utf8FromWide(pm->GetWorkingDir()));
    EXPECT_EQ(ReadBytes(file), golden);
    // The file has to start with the UTF-8 byte order mark, ef bb bf, checked here by a tool
    // outside the program.
    EXPECT_EQ(RunCommand("od -An -tx1 -N3 " + Quoted(file)), " ef bb bf\n");
    EXPECT_NE(out.text.find(L"completed.\n"), std::wstring::npos);

    // An unknown language writes nothing.
    EXPECT_FALSE(pm->ExportLanguage(L"Klingon", qe::WideFromUtf8(file + ".2")));
    EXPECT_FALSE(std::filesystem::exists(file + ".2"));
    EXPECT_NE(out.text.find(L"failed: language not implemented in this project\n"), std::wstring::npos);
}

TEST_F(LanguageTest, ImportSetsTextsOfKnownIdsOnly)
{
    const std::wstring file = root("English.txt");
    // The file is called English.txt but holds Deutsch. The import goes by the content, so the
    // texts of Deutsch are the ones that change.
    ASSERT_TRUE(pm->ExportLanguage(L"Deutsch", file));
    // The translator's edit: a new text, an unknown id, enumeration and value.
    std::string text = ReadBytes(root.path() / "English.txt");
    // The counts 8, 10 and 12 in these edits are the lengths of the searched texts. The next two
    // edits put the searched text back with a line added, which makes them insertions. Each text
    // must be present, since replace throws at npos.
    text.replace(text.find("\"Anlage\""), 8, "\"Werk\"");
    text.replace(text.find("[STRINGS]\n"), 10, "[STRINGS]\nNope:  \"n\"\n");
    text.replace(text.find("          7:"), 12, "         99: \"?\"\n          7:");
    text += "\n[ENUM 9: \"Ghost\"]\n          1: \"g\"\n";
    root.Write("English.txt", text);

    // Cancel changes nothing.
    box.answer = prj::IDCANCEL;
    out.text.clear();
    EXPECT_FALSE(pm->ImportLanguage(file));
    EXPECT_EQ(box.asked, 1);
    EXPECT_EQ(pm->GetLangID(L"Deutsch"), 1);
    // Stays the current language for the rest of the test, so the later searches for Title read
    // the Deutsch text.
    pm->SetCurrLang(L"Deutsch");
    EXPECT_EQ(pm->SearchResString(L"Title"), L"Anlage");
    EXPECT_NE(out.text.find(L"failed.\n"), std::wstring::npos);

    box.answer = prj::IDOK;
    out.text.clear();
    // Unknown entries do not fail the import: what is known is taken over and the rest only draws
    // warnings.
    EXPECT_TRUE(pm->ImportLanguage(file));
    EXPECT_EQ(pm->SearchResString(L"Title"), L"Werk");
    EXPECT_EQ(pm->GetStringNum(), 3) << "no string id is created";
    // The file holds three unknown things, the string Nope, the enumeration Ghost and the value 99
    // of Modes, and three warnings are expected.
    for (const wchar_t* warning : {L"3618", L"3619", L"3620"})
        EXPECT_NE(out.text.find(warning), std::wstring::npos) << qe::Utf8FromWide(out.text);
    EXPECT_NE(out.text.find(L"Modes[99]"), std::wstring::npos);
    EXPECT_NE(out.text.find(L"completed.\n"), std::wstring::npos);
    EXPECT_EQ(pm->GetErrors().NumWarnings(), 0) << "the list is emptied after printing";
}

TEST_F(LanguageTest, ImporterSlotsAndLanguageIds)
{
    // Strings: without overwrite an existing id stays; with it every language gets the text.
    pm->AddResourceString(L"Title", L"New", false);
    pm->SetCurrLang(L"Deutsch");
    EXPECT_EQ(pm->SearchResString(L"Title"), L"Anlage");
    pm->AddResourceString(L"Title", L"New", true);
    EXPECT_EQ(pm->SearchResString(L"Title"), L"New");
    pm->SetCurrLang(L"English");
    EXPECT_EQ(pm->SearchResString(L"Title"), L"New");
    pm->AddResourceString(L"Fresh", L"f", false);
    EXPECT_EQ(pm->SearchResString(L"Fresh"), L"f");

    // Enumerations: overwrite replaces the elements, keeps the id, sorts by value.
    CPageEnum* modes = pm->GetPageCode().m_enums.FindPagesEnum(L"Modes");
    ASSERT_NE(modes, nullptr);
    const std::int32_t id = modes->GetID();
    pm->AddEnum(L"Modes", {{5, L"Five"}}, false);
    // The two elements are still those of SetUp; Five was not added, as the enumeration exists and
    // overwriting is off.
    EXPECT_EQ(pm->GetPageCode().m_enums.FindPagesEnum(L"Modes")->GetElemsNum(), 2u);
    pm->AddEnum(L"Modes", {{9, L"Nine"}, {3, L"Three"}}, true);
    // Fetched again, so the pointer from before the overwrite is not used any more.
    modes = pm->GetPageCode().m_enums.FindPagesEnum(L"Modes");
    EXPECT_EQ(modes->GetID(), id);
    ASSERT_EQ(modes->GetElemsNum(), 2u);
    std::int32_t value = 0;
    std::wstring text;
    ASSERT_TRUE(modes->GetElem(0, 1, value, text));
    // There were two elements before the overwrite as well, so the count proves little. That Three
    // is first shows both the replacement and the sorting, because Nine was given first.
    EXPECT_EQ(std::make_pair(value, text), std::make_pair(3, std::wstring(L"Three")));

    // Ids keep their gaps; 1023 is the last.
    ASSERT_TRUE(pm->AddLanguage(L"Italiano"));
    EXPECT_EQ(pm->GetLangID(L"Italiano"), 2);
    // Id 1 is free now but is not given out again: the next language gets 3, one above the highest
    // id in use.
    ASSERT_TRUE(pm->RemoveLanguage(L"Deutsch"));
    ASSERT_TRUE(pm->AddLanguage(L"Francais"));
    EXPECT_EQ(pm->GetLangID(L"Francais"), 3);
    EXPECT_TRUE(pm->AddLanguage(1023, L"Last"));
    // With 1023 taken the next id would be 1024, so the language is refused although 1 and the ids
    // between 3 and 1023 are free.
    EXPECT_FALSE(pm->AddLanguage(L"Beyond"));
    EXPECT_EQ(pm->GetLangID(L"Beyond"), -1);
    EXPECT_FALSE(pm->SetCurrLang(L"Beyond"));
}

TEST_F(LanguageTest, PageImportFileAndExportedVariables)
{
    // A page import file delivers variables, strings and enumerations through the slots.
    root.Write("prj/vars.pagimp",
               "<?xml version=\"1.0\"?><PageImport version=\"1\"><PlcVariables><![CDATA[VAR_GLOBAL\n"
               "\tspeed : INT;\nEND_VAR\n]]></PlcVariables>"
               "<STRINGTABLE><VAL id=\"Title\" ifExisting=\"overwrite\">Imported</VAL><VAL id=\"S2\">two</VAL>"
               "</STRINGTABLE><ENUMS><ENUM name=\"Colours\"><VAL id=\"2\">Red</VAL></ENUM></ENUMS></PageImport>");
    // No plc folder is made here; the load succeeds because the file is found by its name in the
    // project folder.
    pm->SetExpVarsFile(L"../plc/vars.pagimp");
    EXPECT_TRUE(pm->LoadExpVars(true));
    EXPECT_EQ(pm->GetVarType(L"speed", nullptr), L"INT");
    pm->SetCurrLang(L"Deutsch");
    // Title had the text Anlage and is replaced because its entry asks for overwriting; S2 has no
    // such attribute and is simply new.
    EXPECT_EQ(pm->SearchResString(L"Title"), L"Imported");
    EXPECT_EQ(pm->SearchResString(L"S2"), L"two");
    ASSERT_NE(pm->GetPageCode().m_enums.FindPagesEnum(L"Colours"), nullptr);

    // ".PAGIMP" is read as a PLC source: an XML text is no declaration.
    std::filesystem::copy_file(root.path() / "prj/vars.pagimp", root.path() / "prj/upper.PAGIMP");
    // Letter case matters for this extension, unlike that of the page source in
    // UpperCaseExtensionIsXml.
    pm->SetExpVarsFile(L"upper.PAGIMP");
    EXPECT_FALSE(pm->LoadExpVars(true));

    // Linking a file already in the project folder leaves it intact (it was copied onto itself).
    const std::string before = ReadBytes(root.path() / "prj/vars.exp");
    EXPECT_TRUE(pm->UpdateExpVarsFile(root("prj/vars.exp"), false));
    EXPECT_EQ(ReadBytes(root.path() / "prj/vars.exp"), before);
    EXPECT_EQ(pm->GetVarType(L"level", nullptr), L"REAL");
    EXPECT_TRUE(pm->IsModified());
}

} // namespace

namespace {

// Where fonts and bitmaps are used, and the sub-font of a font, judged by the Python reader.
TEST_F(LanguageTest, SubFontsAndResourceUse)
{
    CPageCodeWnd* page = pm->GetPage(L"Main");
    ASSERT_NE(page, nullptr);
    auto* text = new CPageCodeString;
    text->m_name = L"Label";
    text->m_font = L"Mono";
    // Has letters repeated and out of order, and two characters, "-" and "x", that Mono does not
    // contain. What must remain is A and B, once each.
    text->m_text = L"BABA-xA";
    page->m_staticList.AddTail(text);
    pm->SetTitleBarFont(L"Mono");
    // This string has the font but no text: it adds no character to the sub-font, yet ReplaceFont
    // counts it as a use.
    auto* other = new CPageCodeString;
    other->m_name = L"Other";
    other->m_font = L"Mono";
    page->m_staticList.AddTail(other);

    const CPageObjFont* mono = pm->GetFont(L"Mono");
    ASSERT_NE(mono, nullptr);
    std::unique_ptr<CPageObjFont> sub = pm->CreateSubFont(*mono);
    ASSERT_NE(sub, nullptr);
    // CreateSubFont writes its file into the project folder under the font's name with
    // "_subFont.plk", and the script reads it there.
    const std::string file = (root.path() / "prj/Mono_subFont.plk").string();
    const auto reader = Python() + " " QE_TEST_DATA "/../tools/plk_reader.py font " + Quoted(file);
    EXPECT_EQ(RunCommand(reader), "name=Mono kind=0 width=2 height=8 count=2 frame=1 crc=ok codes=A,B\n")
        << "the distinct characters the font draws, ascending";
    // A font no place uses: a valid file with no character.
    const CPageObjFont* small = pm->GetFont(L"Small");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(pm->CreateSubFont(*small), nullptr);
    EXPECT_EQ(RunCommand(Python() + " " QE_TEST_DATA "/../tools/plk_reader.py font " +
                         Quoted((root.path() / "prj/Small_subFont.plk").string())),
              "name=Small kind=0 width=1 height=8 count=0 frame=1 crc=ok codes=\n");

    EXPECT_TRUE(pm->isUsedFont(L"Mono"));
    EXPECT_FALSE(pm->isUsedFont(L"Big"));
    EXPECT_EQ(pm->ReplaceFont(L"Mono", L"Big"), 3) << "the title bar and two texts";
    EXPECT_FALSE(pm->isUsedFont(L"Mono"));

    // Bitmaps: an import clashing in letter case writes nothing; deleting tells the designer first.
    std::vector<std::uint32_t> buffer{1, 1, 0, 24, 0xFFFFFF};
    EXPECT_FALSE(pm->ImportBitmap(L"LOGO", buffer));
    EXPECT_FALSE(std::filesystem::exists(root.path() / "prj/LOGO.plk"));
    EXPECT_TRUE(pm->ImportBitmap(L"dot", buffer));
    EXPECT_NE(pm->GetBitmap(L"dot"), nullptr);
    // A new bitmap gets the last entry of the file list.
    EXPECT_EQ(pm->GetBmpFileName(pm->GetBmpFileNum() - 1), L"dot.plk");
    EXPECT_FALSE(pm->IsBitmapUsed(L"dot"));
    EXPECT_TRUE(pm->DeleteRes(L"dot", RESKIND_BITMAP));
    EXPECT_EQ(pm->GetBitmap(L"dot"), nullptr);
    EXPECT_FALSE(pm->DeleteRes(L"dot", RESKIND_BITMAP));
    EXPECT_TRUE(pm->DeleteRes(L"Modes", RESKIND_ENUM));
    EXPECT_FALSE(pm->DeleteRes(L"Modes", 5)) << "another kind";
}

} // namespace

namespace {

// A bitmap the table cannot take (no colour set for the target's BMPCOLORSET) fails its load: it used to
// count as loaded whether or not it was added.
TEST_F(PreprocessTest, BitmapNotAddedFailsTheLoad)
{
    Replace("prj/panel.def", "BMPCOLORSET\tRGB_16", "BMPCOLORSET\tNoSuchSet");
    // The count belongs to the whole process and may already be above zero, so only its growth is
    // checked.
    const unsigned before = qe::ProgramErrorCount();
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_PREPROCESSING);
    EXPECT_FALSE(pm->IsPreprocessed());
    EXPECT_EQ(pm->GetBitmap(L"logo"), nullptr);
    EXPECT_EQ(out.text.find(L"Preprocessing file logo.plk .. completed"), std::wstring::npos);
    EXPECT_EQ(out.text.find(L"arrow.plk"), std::wstring::npos) << "the walk stops there";
    EXPECT_GT(qe::ProgramErrorCount(), before) << "an unknown colour set is reported";
}

} // namespace

namespace {

// A project of the old text form: its procedures file, its ".pag" source and its option file are read.
TEST_F(PreprocessTest, LegacyProjectReadsProceduresSourceAndOptions)
{
    // The keys appear with and without blanks around "=" and the values with and without quotes;
    // all of these forms must be read.
    root.Write("prj/Old.paj", "SOURCE = \"Old.pag\"\nCODE = Old.plc\nTARGET = panel.tgt\nTARGETDEF=panel.def\n");
    std::filesystem::copy_file(std::filesystem::path(QE_TEST_DATA) / "../../../QeScreenSyntax/tests/data/whole.pag",
                               root.path() / "prj/Old.pag");
    root.Write("prj/Old.plc", "VAR_GLOBAL\n\tgOld : INT;\nEND_VAR\n");
    // Here the open itself reads the option file, whereas OptionFileSetsTheCommands has to call
    // the reader.
    root.Write("prj/Old_ppj.opt", "POSTBUILD=\"after.bat\"\n");
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(root("prj/Old.paj")), PGMERR_DONE);
    pm->WaitBckOperationEnd();
    EXPECT_TRUE(pm->IsPreprocessed()) << qe::Utf8FromWide(out.text);
    for (const wchar_t* line :
         {L"Preprocessing file Old.plc .. completed\n", L"Preprocessing file Old.pag .. completed\n",
          L"Preprocessing file Options .. completed\n"})
        EXPECT_NE(out.text.find(line), std::wstring::npos) << qe::Utf8FromWide(out.text);
    EXPECT_EQ(pm->GetPlcPrjData().m_postBuild, L"after.bat");
    EXPECT_NE(pm->GetPage(L"Accueil"), nullptr);
}

} // namespace

namespace {

TEST_F(LanguageTest, ImportFontsAndStyleFonts)
{
    TempFolder elsewhere;
    elsewhere.Write("Extra.plf",
                    "VAR_GLOBAL\n\tWide : ARRAY[0..11] OF BYTE := [0, 1, 8, 0, 2, 1, 0, 49, 0, 50, 1, 2];\nEND_VAR\n");
    elsewhere.Write("Two.plf", "VAR_GLOBAL\n\tT1 : ARRAY[0..11] OF BYTE := [0, 1, 8, 0, 2, 1, 0, 49, 0, 50, 1, 2];\n"
                               "\tT2 : ARRAY[0..11] OF BYTE := [0, 1, 8, 0, 2, 1, 0, 49, 0, 50, 1, 2];\nEND_VAR\n");
    elsewhere.Write("Font.txt", "not a font source");
    // Imported files are added at the end, so the old count is the index of the first import and
    // the count plus one that of the second.
    const int files = pm->GetFontFileNum();
    EXPECT_FALSE(pm->ImportFont(elsewhere("Font.txt")));
    ASSERT_TRUE(pm->ImportFont(elsewhere("Extra.plf")));
    EXPECT_EQ(pm->GetFontFile(files), L"Extra.plk") << "one font: converted";
    EXPECT_TRUE(std::filesystem::exists(root.path() / "prj/Extra.plk"));
    ASSERT_TRUE(pm->ImportFont(elsewhere("Two.plf")));
    EXPECT_EQ(pm->GetFontFile(files + 1), L"Two.plf") << "two fonts stay a source";
    EXPECT_FALSE(std::filesystem::exists(root.path() / "prj/Two.plk"));
    out.text.clear();
    std::filesystem::copy_file(elsewhere.path() / "Extra.plf", elsewhere.path() / "EXTRA.PLF");
    EXPECT_FALSE(pm->ImportFont(elsewhere("EXTRA.PLF"))) << "an entry differing in letter case only";
    EXPECT_NE(out.text.find(L"Font already exists in project"), std::wstring::npos);

    // A style resolves to its language's font, else its default font; a style naming itself ends.
    CFontStyle* style = pm->GetPageCode().m_fontStyles.AddItem(L"Heading1", L"Big");
    ASSERT_NE(style, nullptr);
    pm->GetPageCode().m_fontStyles.AddLanguage(0);
    pm->SetCurrLang(L"English");
    EXPECT_EQ(pm->GetFont(L"Heading1")->GetName(), L"Big");
    // English has id 0 and is current, so from here on Wide takes precedence over the style's
    // default font Big.
    style->SetFontForLang(0, L"Wide");
    EXPECT_EQ(pm->GetFont(L"Heading1")->GetName(), L"Wide");
    pm->GetPageCode().m_fontStyles.AddItem(L"Loop", L"Loop");
    // The lookup falls back to the first font of the table, as it does for a name that does not
    // exist.
    EXPECT_EQ(pm->GetFont(L"Loop")->GetName(), pm->GetFontName(0));
}

} // namespace

namespace {

// Reads the pair a resource deletion points at while the call lasts.
class DeletionReader : public qe::MessageTarget {
public:
    // Holds copies of what the notice pointed at; the object pointers serve for comparison only,
    // since the objects are being deleted.
    std::vector<std::pair<std::int32_t, void*>> seen;
    bool Post(qe::UINT, qe::WPARAM, qe::LPARAM) override { return true; }
    bool SendNotify(qe::UINT, qe::WPARAM, qe::LPARAM) override { return true; }
    // The value is a pointer to the sender's pair, so it is read here, during the call, and not
    // kept. Other messages are answered with 1 and not recorded.
    qe::LRESULT Send(qe::UINT message, qe::WPARAM code, qe::LPARAM value) override
    {
        if (message == WM_PAGEMNG_NOTIFY && code == PGMEVT_RESOURCE_DELETED) {
            const auto* pair = reinterpret_cast<const CResourceDeleted*>(value);
            seen.emplace_back(pair->kind, pair->object);
        }
        return 1;
    }
};

TEST_F(PreprocessTest, BitmapQueriesAndTheDeletionNotice)
{
    DeletionReader reader;
    auto pm = std::make_unique<CPageManager>(app(), &reader, &user, L"dravonixc");
    // A message target together with the command-line flag: the preprocessing does not need a
    // designer's loop, which the reader does not have, while notices still reach it.
    pm->SetCmdLineCompFlag(true);
    ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_DONE);
    pm->WaitBckOperationEnd();
    ASSERT_TRUE(pm->IsPreprocessed());

    // The count is one past the last index and must give an empty name.
    EXPECT_EQ(pm->GetBmpName(pm->GetBmpNum()), L"");
    EXPECT_NE(pm->GetBmpName(0), L"");
    EXPECT_FALSE(pm->IsModified()) << "an open is no change, also one that converted a font (the next save "
                                      "writes its entry)";
    // The answer says whether something changed: logo already has the mark, arrow gets it, and an
    // unknown name gives false. Only the real change makes the project modified.
    EXPECT_FALSE(pm->SetBitmapOnTarget(L"logo", true)) << "unchanged";
    EXPECT_TRUE(pm->SetBitmapOnTarget(L"arrow", true));
    EXPECT_TRUE(pm->GetBitmap(L"arrow")->GetBitmapTarget());
    EXPECT_TRUE(pm->IsModified());
    EXPECT_FALSE(pm->SetBitmapOnTarget(L"none", true));

    // The pointer is taken before the deletion and afterwards only compared with the one in the
    // notice, never followed.
    CPageObjBitmap* up = pm->GetBitmap(L"up");
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(pm->DeleteRes(L"up", RESKIND_BITMAP));
    ASSERT_EQ(reader.seen.size(), 1u);
    EXPECT_EQ(reader.seen[0], std::make_pair(std::int32_t(RESKIND_BITMAP), static_cast<void*>(up)));
    EXPECT_TRUE(std::filesystem::exists(root.path() / "prj/up.plk")) << "the file stays";
}

} // namespace

namespace {

// A ".plb" variable that does not hold width × height pixels is no bitmap: nothing is written for it.
TEST_F(PreprocessTest, ShortPlbVariableIsRefused)
{
    // The variable announces 2 × 2 = 4 pixels but holds two values after the width and height.
    root.Write("prj/icons.plb", "VAR_GLOBAL\n\tup : ARRAY[0..3] OF UDINT := [2, 2, 16#FFFFFF, 0];\nEND_VAR\n");
    root.Write("prj/logo.plk", "");
    // With the project's own bitmap entries gone, the ".plb" is the bitmap source left to fail;
    // the emptied logo.plk is no longer named.
    Replace("prj/Plant.pajx", "<bitmap availableOnTarget=\"true\">logo.plk</bitmap><bitmap>arrow.plk</bitmap>", "");
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(root("prj/Plant.pajx")), PGMERR_PREPROCESSING);
    EXPECT_FALSE(pm->IsPreprocessed());
    EXPECT_NE(out.text.find(L"Preprocessing file icons.plb .. aborted\n"), std::wstring::npos)
        << qe::Utf8FromWide(out.text);
    EXPECT_FALSE(std::filesystem::exists(root.path() / "prj/up.plk"));
}

} // namespace
