// A page project's life cycle with a recording designer and scripted answers: open, two saves (the files in
// their order, seen by inotify), save as, close, the project lock against a second process, and the faults
// of a failed open, a second open over an open project, the destructor and the newer-version check.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <map>
#include <regex>

#include "PageManagerFixture.h"
#include "QeBase/FileManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeScreenHub/HmiMessages.h"
#include "XmlJudge.h"

namespace {

using Codes = std::vector<qe::WPARAM>;

// Answers each notification code from a table (0 otherwise), records the codes, and what files the project
// folder held when each arrived.
class ScriptedDesigner : public qe::MessageTarget {
public:
    std::map<qe::WPARAM, qe::LRESULT> answers;
    Codes codes;

    bool Post(qe::UINT, qe::WPARAM, qe::LPARAM) override { return true; }
    bool SendNotify(qe::UINT, qe::WPARAM, qe::LPARAM) override { return true; }
    qe::LRESULT Send(qe::UINT message, qe::WPARAM code, qe::LPARAM) override
    {
        if (message != WM_PAGEMNG_NOTIFY)
            return 0;
        codes.push_back(code);
        const auto found = answers.find(code);
        return found == answers.end() ? 0 : found->second;
    }
    Codes Take() { return std::exchange(codes, {}); }
};

class ScriptedBox : public CMessageBoxHost {
public:
    std::deque<int> answers;
    std::vector<std::wstring> asked;
    int MessageBox(const std::wstring& text, const std::wstring&, unsigned) override
    {
        asked.push_back(text);
        if (answers.empty())
            return prj::IDNO;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The names of the files written (created, closed after writing, or renamed into place) in the folder, in
// order.
class WriteOrder {
public:
    explicit WriteOrder(const std::filesystem::path& folder)
        : m_fd(inotify_init1(IN_NONBLOCK)), m_watch(inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO))
    {
    }
    ~WriteOrder() { ::close(m_fd); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                const std::string name = event->len ? event->name : "";
                // Temporary files of the writers, renamed into place afterwards.
                const bool temporary = name.empty() || name[0] == '.' ||
                                       (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0);
                if (!temporary && (names.empty() || names.back() != name))
                    names.push_back(name);
                p += sizeof(inotify_event) + event->len;
            }
        return names;
    }

private:
    int m_fd;
    int m_watch;
};

std::string PageSource(int version)
{
    return "<?xml version=\"1.0\"?><PRJ_RESOURCES version=\"" + std::to_string(version) + "\"/>";
}

std::string ProjectFile(const std::string& source, const std::string& target = "panel.tgt")
{
    return "<pagProject><pages>" + source + "</pages><target id='T1'><def>panel.def</def><tgt>" + target +
           "</tgt></target><fonts><font>F.plk</font></fonts></pagProject>";
}

class PageProjectTest : public PageManagerTest {
protected:
    PageProjectTest()
    {
        root.Write("prj/Demo.pajx", ProjectFile("Demo.pagx"));
        root.Write("prj/Demo.pagx", PageSource(20181002));
        root.Write("prj/Demo.imgx", "image");
        root.Write("prj/Demo.def", "target definition copy");
        root.Write("prj/panel.def", "SCREENSIZE\t240\t128\nENUM\t103\t0\t0x000000\nENUM\t103\t1\t0xFFFFFF\n");
    }
    // A page manager with the preprocessing seam answering `starts`.
    std::unique_ptr<CPageManager> Make(bool starts = true)
    {
        auto pm = std::make_unique<CPageManager>(app(), &scripted, &user, L"dravonixc");
        pm->SetOutWindow(&out);
        pm->SetMessageBoxHost(&box);
        pm->SetPreProcessingStarter([starts](CPageManager&) { return starts; });
        return pm;
    }
    static bool Lockable(const std::wstring& path) { return CPageManager::TakeLock(path) != nullptr; }
    std::string In(const std::string& relative) const { return (root.path() / relative).string(); }

    // The version the preprocessing leaves after reading a current page source.
    CPageCodeVersionScope version{CPageCode::WriterVersion};
    TempFolder root;
    ScriptedDesigner scripted;
    ScriptedBox box;
};

TEST_F(PageProjectTest, OpenTwoSavesAndClose)
{
    auto pm = Make();
    ASSERT_EQ(pm->Open(root("prj/Demo.pajx")), PGMERR_DONE);
    EXPECT_EQ(scripted.Take(), Codes{PGMEVT_OPENING});
    EXPECT_TRUE(pm->IsOpen());
    EXPECT_TRUE(pm->HoldsLock());
    EXPECT_FALSE(Lockable(root("prj/Demo.pajx")));
    EXPECT_EQ(pm->GetWorkingDir(), root("prj/"));
    EXPECT_EQ(std::filesystem::current_path(), CallerFolder()) << "the process's current folder stays";
    EXPECT_EQ(pm->GetBaseName(), L"Demo");
    EXPECT_EQ(pm->GetPathName(), root("prj/Demo.pajx"));
    EXPECT_EQ(pm->GetPlcPrjData().GetImage(), L"Demo.imgx");
    EXPECT_EQ(pm->GetPlcPrjData().GetMainSource(), L"Demo.plc");
    EXPECT_NE(out.text.find(L"Open the project '" + root("prj/Demo.pajx") + L"'"), std::wstring::npos);
    EXPECT_TRUE(box.asked.empty());

    // A template, so that the page source holds one.
    auto templ = std::make_unique<CTemplatePage>();
    templ->SetName(L"Basic");
    auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
    page->m_name = L"Tpl";
    templ->AddPageTemplate(std::unique_ptr<CPageCodeWnd>(page));
    pm->GetTemplates().AddNewTemplate(std::move(templ));

    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        std::filesystem::remove(root.path() / "prj/Demo.pagx.bck");
        if (save == 1)
            std::filesystem::remove(root.path() / "prj/Demo.pagx");
        const std::string previous = root.Read("prj/Demo.pagx");
        pm->SetTitleBarFont(save == 1 ? L"First" : L"Second"); // the second save writes other bytes
        scripted.Take();
        WriteOrder order(root.path() / "prj");
        EXPECT_EQ(pm->Save(false), PGMERR_DONE);
        EXPECT_EQ(scripted.Take(), (Codes{PGMEVT_BEFORE_SAVE, PGMEVT_MODIFIED, PGMEVT_AFTER_SAVE}));
        // The palette is written with the page source, just before it.
        const std::vector<std::string> expected =
            save == 1 ? std::vector<std::string>{"Demo.cplx", "Demo.pagx", "Demo.pajx", "Demo.devx"}
                      : std::vector<std::string>{"Demo.pagx.bck", "Demo.cplx", "Demo.pagx", "Demo.pajx", "Demo.devx"};
        EXPECT_EQ(order.Take(), expected);
        EXPECT_EQ(root.Exists("prj/Demo.pagx.bck"), save == 2) << "the first save of a new file makes no copy";
        if (save == 2)
        {
            EXPECT_EQ(root.Read("prj/Demo.pagx.bck"), previous) << "the copy holds the file as it was";
            EXPECT_NE(root.Read("prj/Demo.pagx"), previous);
        }
    }
    const std::string source = In("prj/Demo.pagx");
    EXPECT_EQ(FirstTwoBytes(source), " ff fe");
    EXPECT_EQ(XPath16(source, "string(/PRJ_RESOURCES/@version)"), "20181002");
    EXPECT_EQ(XPath16(source, "count(/PRJ_RESOURCES/SCRIPT)"), "1");
    EXPECT_EQ(XPath16(source, "name(/PRJ_RESOURCES/*[last()])"), "TEMPLATES");
    EXPECT_EQ(XPath16(source, "name(/PRJ_RESOURCES/*[last()-1])"), "SCRIPT");
    EXPECT_EQ(XPath16(source, "string(/PRJ_RESOURCES/TEMPLATES/TEMPLATE/@name)"), "Basic");
    EXPECT_EQ(XPath16(source, "string(/PRJ_RESOURCES/TEMPLATES/TEMPLATE/PAGE/@name)"), "Tpl");
    EXPECT_NE(RunCommand("iconv -f UTF-16 -t UTF-8 " + Quoted(source)).find("<SCRIPT><![CDATA["), std::string::npos);
    EXPECT_EQ(XPath16(In("prj/Demo.pajx"), "string(/pagProject/pages)"), "Demo.pagx");
    EXPECT_EQ(XPath16(In("prj/Demo.devx"), "count(/devices/*)"), "0") << "no devices: an empty root";

    // The designer keeps the project open: open, locked, unchanged.
    scripted.answers[PGMEVT_QUERY_CLOSE] = 0;
    EXPECT_FALSE(pm->Close());
    EXPECT_EQ(scripted.Take(), Codes{PGMEVT_QUERY_CLOSE});
    EXPECT_TRUE(pm->IsOpen());
    EXPECT_FALSE(Lockable(root("prj/Demo.pajx")));
    EXPECT_EQ(pm->GetFontFileNum(), 1);

    scripted.answers[PGMEVT_QUERY_CLOSE] = 1;
    EXPECT_TRUE(pm->Close());
    EXPECT_EQ(scripted.Take(), (Codes{PGMEVT_QUERY_CLOSE, PGMEVT_MODIFIED}));
    EXPECT_FALSE(pm->IsOpen());
    EXPECT_TRUE(Lockable(root("prj/Demo.pajx")));
    EXPECT_EQ(pm->GetWorkingDir(), app());
    EXPECT_EQ(std::filesystem::current_path(), CallerFolder());
    EXPECT_EQ(pm->GetPathName(), L".pajx") << "folder and base name empty, the description still there";
    EXPECT_EQ(pm->GetFontFileNum(), 0);
    EXPECT_EQ(pm->GetTemplates().GetNumTemplates(), 0);
}

TEST_F(PageProjectTest, CancelledAndLegacySaves)
{
    // -1 to the question before the save: nothing written, 5.
    auto pm = Make();
    ASSERT_EQ(pm->Open(root("prj/Demo.pajx")), PGMERR_DONE);
    scripted.Take();
    scripted.answers[PGMEVT_BEFORE_SAVE] = -1;
    {
        WriteOrder order(root.path() / "prj");
        EXPECT_EQ(pm->Save(false), PGMERR_SAVE_CANCELLED);
        EXPECT_TRUE(order.Take().empty());
    }
    // -1 after the save: written, but 5.
    scripted.answers = {{PGMEVT_AFTER_SAVE, -1}};
    EXPECT_EQ(pm->Save(false), PGMERR_SAVE_CANCELLED);
    EXPECT_TRUE(root.Exists("prj/Demo.devx"));
    // An incompatible project asks before a save; No keeps everything; in command-line mode nobody is asked
    // and the flag goes.
    scripted.answers.clear();
    pm->SetIsIncompatibleProject(true);
    EXPECT_EQ(pm->Save(false), PGMERR_SAVE_CANCELLED);
    ASSERT_EQ(box.asked.size(), 1u);
    EXPECT_EQ(box.asked[0], LoadTranslatedString(IDS_PM_ASK_INCOMPATIBLE));
    pm->SetCmdLineCompFlag(true);
    EXPECT_EQ(pm->Save(false), PGMERR_DONE);
    EXPECT_FALSE(pm->IsIncompatibleProject());
    EXPECT_EQ(box.asked.size(), 1u);
    EXPECT_TRUE(pm->Close()) << "command-line mode asks nothing";
    box.asked.clear();

    // A legacy project: the notice at open, the old-format message at the first non-quiet save only, and
    // the ".pag" source saved as "<base>.pagx".
    root.Write("old/Old.paj", "SOURCE = Old.pag\nTARGET = panel.tgt\nFONT = F.plk\n");
    root.Write("old/Old.pag", "legacy page source");
    pm->SetCmdLineCompFlag(false);
    ASSERT_EQ(pm->Open(root("old/Old.paj")), PGMERR_DONE);
    EXPECT_NE(out.text.find(LoadTranslatedString(IDS_PM_OLD_PAJ_FORMAT)), std::wstring::npos);
    EXPECT_EQ(pm->GetPathName(), root("old/Old.paj"));
    EXPECT_EQ(pm->Save(true), PGMERR_DONE);
    EXPECT_TRUE(box.asked.empty()) << "quiet";
    EXPECT_EQ(pm->GetPathName(), root("old/Old.paj")) << "the legacy mark goes only with the message";
    EXPECT_EQ(pm->Save(false), PGMERR_DONE);
    EXPECT_EQ(pm->Save(false), PGMERR_DONE);
    ASSERT_EQ(box.asked.size(), 1u);
    EXPECT_EQ(box.asked[0], LoadTranslatedString(IDS_PM_OLD_FORMAT_NOTICE));
    EXPECT_EQ(pm->GetSourceFile(), L"Old.pagx");
    EXPECT_EQ(pm->GetPathName(), root("old/Old.pajx"));
    EXPECT_EQ(root.Read("old/Old.pag"), "legacy page source") << "the old source is left alone";
    EXPECT_EQ(XPath16(In("old/Old.pajx"), "string(/pagProject/pages)"), "Old.pagx");
    EXPECT_EQ(XPath16(In("old/Old.pagx"), "string(/PRJ_RESOURCES/@version)"), "20181002");

    // A project that names no page source gets one instead of a save onto its folder's name.
    root.Write("none/None.pajx", ProjectFile(""));
    scripted.answers[PGMEVT_QUERY_CLOSE] = 1;
    ASSERT_EQ(pm->Open(root("none/None.pajx")), PGMERR_DONE);
    EXPECT_EQ(pm->Save(true), PGMERR_DONE);
    EXPECT_EQ(pm->GetSourceFile(), L"None.pagx");
    EXPECT_TRUE(root.Exists("none/None.pagx"));
}

TEST_F(PageProjectTest, LockAgainstASecondProcessAndOpenOverAnOpenProject)
{
    root.Write("b/B.pajx", ProjectFile("B.pagx"));
    auto pm = Make();
    ASSERT_EQ(pm->Open(root("prj/Demo.pajx")), PGMERR_DONE);
    // Another process opening the same project meanwhile gets 2.
    const pid_t child = ::fork();
    if (child == 0) {
        CPageManager other(app(), nullptr, nullptr, L"dravonixc");
        other.SetPreProcessingStarter([](CPageManager&) { return true; });
        const int first = other.Open(root("prj/Demo.pajx"));
        const int second = other.Open(root("b/../prj/Demo.pajx")); // another spelling: one lock
        ::_exit(first * 10 + second);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), PGMERR_LOCKED * 10 + PGMERR_LOCKED);

    // Opening B while the designer keeps A: 8, and A keeps its own lock (B's was held apart).
    scripted.answers[PGMEVT_QUERY_CLOSE] = 0;
    EXPECT_EQ(pm->Open(root("b/B.pajx")), PGMERR_CLOSE_REFUSED);
    EXPECT_TRUE(pm->IsOpen());
    EXPECT_EQ(pm->GetBaseName(), L"Demo");
    EXPECT_FALSE(Lockable(root("prj/Demo.pajx")));
    EXPECT_TRUE(Lockable(root("b/B.pajx")));
    // Now the designer lets A go: B is open and locked, A's lock released.
    scripted.answers[PGMEVT_QUERY_CLOSE] = 1;
    EXPECT_EQ(pm->Open(root("b/B.pajx")), PGMERR_DONE);
    EXPECT_EQ(pm->GetBaseName(), L"B");
    EXPECT_TRUE(Lockable(root("prj/Demo.pajx")));
    EXPECT_FALSE(Lockable(root("b/B.pajx")));
    EXPECT_EQ(pm->Open(root("b/B.pajx")), PGMERR_LOCKED) << "its own open project too";
    EXPECT_TRUE(pm->Close());
    EXPECT_TRUE(Lockable(root("b/B.pajx")));

    // The destructor closes without asking (the designer could keep the project open otherwise) and frees
    // the lock.
    ASSERT_EQ(pm->Open(root("b/B.pajx")), PGMERR_DONE);
    scripted.Take();
    scripted.answers[PGMEVT_QUERY_CLOSE] = 0;
    pm.reset();
    EXPECT_EQ(scripted.Take(), Codes{PGMEVT_MODIFIED});
    EXPECT_TRUE(Lockable(root("b/B.pajx")));
    EXPECT_EQ(std::filesystem::current_path(), CallerFolder());
}

TEST_F(PageProjectTest, AFailedOpenLeavesNothingBehind)
{
    struct Row {
        const char* why;
        std::string file;
        std::string text;
        enuPageMngError result;
        unsigned message; // printed and kept in the output window
    };
    const std::vector<Row> rows{
        {"no target file", "bad/Bad.pajx", ProjectFile("Bad.pagx", ""), PGMERR_NO_TARGET, IDS_PM_TARGET_FILE_FAILED},
        {"not well formed", "bad/Bad.pajx", "<pagProject><fonts><font>X.plk</font>", PGMERR_NOT_OPENED,
         IDS_PM_OPEN_FAILED},
        {"another extension", "bad/Bad.txt", ProjectFile("Bad.pagx"), PGMERR_NOT_OPENED, IDS_PM_OPEN_FAILED},
        {"an unreadable target definition", "bad/Bad.pajx",
         "<pagProject><target><def>missing.def</def><tgt>t.tgt</tgt></target><fonts><font>X.plk</font></fonts>"
         "</pagProject>",
         PGMERR_PREPROCESSING, IDS_PM_OPEN_PROJECT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        root.Write(row.file, row.text);
        auto pm = Make();
        // The preprocessing reads the target definition, as the background task does.
        pm->SetPreProcessingStarter(
            [](CPageManager& m) {
                return m.GetTargetDef().Open(CFileManager::GetFullFilename(m.GetTargetDefFile(), m.GetWorkingDir())) ==
                       CTargetDef::openOk;
            });
        EXPECT_EQ(pm->Open(root(row.file)), row.result);
        const std::wstring message = LoadTranslatedString(row.message);
        EXPECT_NE(out.text.find(message.substr(0, message.find(L'%'))), std::wstring::npos);
        EXPECT_FALSE(pm->IsOpen());
        EXPECT_FALSE(pm->HoldsLock());
        EXPECT_TRUE(Lockable(root(row.file))) << "the same project can be opened again at once";
        EXPECT_EQ(pm->GetWorkingDir(), app());
        EXPECT_EQ(std::filesystem::current_path(), CallerFolder());
        EXPECT_EQ(pm->GetFontFileNum(), 0);
        // The next project opens as if nothing had happened: nothing of the failed one mixes in, and the
        // target definition reads again.
        ASSERT_EQ(pm->Open(root("prj/Demo.pajx")), PGMERR_DONE);
        EXPECT_EQ(pm->GetFontFileNum(), 1);
        EXPECT_EQ(pm->GetFontFile(0), L"F.plk");
        EXPECT_TRUE(pm->GetTargetDef().IsOpen());
    }
    auto pm = Make(false);
    EXPECT_EQ(pm->Open(root("prj/Demo.pajx")), PGMERR_PREPROCESSING);
    EXPECT_EQ(pm->Open(L""), PGMERR_LOCKED) << "an empty path takes no lock";
}

TEST_F(PageProjectTest, NewerPageSourceIsJudgedInTheProjectFolder)
{
    root.Write("prj/Demo.pagx", PageSource(20181003));
    // The current folder is elsewhere, with an older file of the same name: the project's own counts.
    root.Write("elsewhere/Demo.pagx", PageSource(20181002));
    qe::SetCurrentFolder(root("elsewhere"));
    EXPECT_TRUE(CPageManager::IsNewerThanActual(root("prj/Demo.pajx")));
    EXPECT_FALSE(CPageManager::IsNewerThanActual(root("elsewhere/none.pajx")));
    root.Write("prj/Gone.pajx", ProjectFile("Gone.pagx"));
    EXPECT_FALSE(CPageManager::IsNewerThanActual(root("prj/Gone.pajx"))) << "a source that is not found";

    auto pm = Make();
    box.answers = {prj::IDNO};
    EXPECT_EQ(pm->Open(root("prj/Demo.pajx")), PGMERR_NOT_OPENED);
    ASSERT_EQ(box.asked.size(), 1u);
    EXPECT_EQ(box.asked[0], LoadTranslatedString(IDS_PM_ASK_NEWER));
    EXPECT_FALSE(pm->HoldsLock());
    box.answers = {prj::IDYES};
    EXPECT_EQ(pm->Open(root("prj/Demo.pajx")), PGMERR_DONE) << "asked again, not locked out";
    EXPECT_EQ(box.asked.size(), 2u);
    root.Write("prj/Demo.pagx", PageSource(20181002));
    EXPECT_FALSE(CPageManager::IsNewerThanActual(root("prj/Demo.pajx")));
}

TEST_F(PageProjectTest, SaveAsElsewhereIntoItselfAndBelow)
{
    auto pm = Make();
    ASSERT_EQ(pm->Open(root("prj/Demo.pajx")), PGMERR_DONE);
    ASSERT_EQ(pm->Save(true), PGMERR_DONE);

    // Another folder: a copy under the new name; the files the save rewrites go, the others stay.
    std::wstring newPath;
    EXPECT_EQ(pm->SaveAs(root("copy"), L"New", false, &newPath), L"");
    EXPECT_EQ(newPath, root("copy/New.pajx"));
    for (const char* kept : {"copy/New.pajx", "copy/New.pagx", "copy/New.devx", "copy/New.imgx", "copy/Demo.def",
                             "copy/panel.def"})
        EXPECT_TRUE(root.Exists(kept)) << kept;
    for (const char* gone : {"copy/Demo.pajx", "copy/Demo.pagx", "copy/Demo.devx", "copy/Demo.imgx"})
        EXPECT_FALSE(root.Exists(gone)) << gone;
    EXPECT_EQ(pm->GetWorkingDir(), root("copy") + L"/");
    EXPECT_EQ(pm->GetFullPrjName(), root("prj/Demo.pajx")) << "the project opened stays the one locked";

    // An existing folder: asked (No ends it) unless told not to ask; emptied then.
    root.Write("full/stray.txt", "x");
    EXPECT_EQ(pm->SaveAs(root("full/"), L"Full", true, nullptr), LoadTranslatedString(IDS_PM_CREATE_PRJ_FAILED));
    EXPECT_TRUE(root.Exists("full/stray.txt"));
    EXPECT_EQ(pm->SaveAs(root("full/"), L"Full", false, nullptr), L"");
    EXPECT_FALSE(root.Exists("full/stray.txt"));
    EXPECT_TRUE(root.Exists("full/Full.pajx"));

    // Into the working folder itself: nothing is emptied or copied, the project is not lost.
    EXPECT_EQ(pm->SaveAs(root("full"), L"Same", false, nullptr), L"");
    for (const char* kept : {"full/Full.pajx", "full/Full.pagx", "full/Same.pajx", "full/Same.pagx", "full/Demo.def"})
        EXPECT_TRUE(root.Exists(kept)) << kept;

    // A folder below it is refused before anything is emptied.
    root.Write("full/sub/keep.txt", "x");
    EXPECT_EQ(pm->SaveAs(root("full/sub"), L"Sub", false, nullptr), LoadTranslatedString(IDS_PM_COPY_DIR_FAILED));
    EXPECT_TRUE(root.Exists("full/sub/keep.txt"));
    EXPECT_TRUE(root.Exists("full/Same.pajx"));
}

} // namespace

// A page project file that does not load says why after "Unable to open the project": where the XML reader
// stopped (a file cut short), or the old form's line.
TEST_F(PageProjectTest, AFileThatDoesNotLoadIsNamedWithTheReason)
{
    const std::string whole = ProjectFile("Demo.pagx");
    root.Write("prj/Cut.pajx", whole.substr(0, whole.size() / 2));
    root.Write("prj/Old.paj", "SOURCE = \"Old.pag\"\nTARGET = panel.tgt\nSTRING = x\n");
    const struct {
        const char* file;
        std::wregex reason;
    } rows[] = {
        {"prj/Cut.pajx", std::wregex(L".*/prj/Cut\\.pajx: line [0-9]+, column [0-9]+: .+\n")},
        {"prj/Old.paj", std::wregex(L".*/prj/Old\\.paj\\(3\\): .+\n")},
        {"prj/Gone.pajx", std::wregex(L"cannot read .*/prj/Gone\\.pajx\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        auto pm = Make();
        EXPECT_EQ(pm->Open(root(row.file)), PGMERR_NOT_OPENED);
        const std::wstring failed = LoadTranslatedString(IDS_PM_OPEN_FAILED);
        const std::size_t at = out.text.find(failed);
        ASSERT_NE(at, std::wstring::npos) << qe::Utf8FromWide(out.text);
        EXPECT_TRUE(std::regex_match(out.text.substr(at + failed.size()), row.reason)) << qe::Utf8FromWide(out.text);
    }
}
