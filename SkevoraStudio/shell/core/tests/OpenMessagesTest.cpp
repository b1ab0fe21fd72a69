// The project tree's open messages reaching the hosted frame through the IDE's main window: each opens the document
// of the right kind by its pseudo path (the path names the object again), hands the page to a page's variables and
// procedures, and an object that is not part of the open project (made up, removed, of another kind) opens nothing.
#include <gtest/gtest.h>

#include "FrameTestSupport.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "SkevoraStudio/shell/core/DocTemplates.h"
#include "SkevoraStudio/shell/core/PrjObjTree.h"

using namespace skevora;
using namespace skevora::test;

namespace {

class OpenMessages : public DesignerHost {
protected:
    void SetUp() override
    {
        DesignerHost::SetUp();
        const fs::path project = MakeProject("open");
        ASSERT_FALSE(project.empty());
        ASSERT_TRUE(Load());
        ASSERT_TRUE(OpenAndPreprocess(project));
        for (CPageCodeObj* object : *Manager().GetObjList())
            if (object && object->m_kind == PAGEOBJ_WND && !page)
                page = static_cast<CPageCodeWnd*>(object);
        ASSERT_NE(page, nullptr);
        global = Manager().CreateEventW(nullptr, L"GlobalProc");
        local = Manager().CreateEventW(page->m_name.c_str(), L"LocalProc");
        ASSERT_NE(global, nullptr);
        ASSERT_NE(local, nullptr);
        ui->opened.clear();
    }
    void Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) { window.Send(message, wParam, lParam); }
    // What the last message opened: the object its path names for the kind, and the page handed over; null when
    // nothing (or something of another suffix) opened.
    void* Opened(int kind, std::wstring* pageGiven = nullptr)
    {
        if (ui->opened.size() != 1)
            return nullptr;
        const auto [path, handed] = ui->opened.front();
        ui->opened.clear();
        const std::wstring suffix = SpecOfKind(kind)->suffix;
        if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
            return nullptr;
        if (pageGiven)
            *pageGiven = handed;
        void* object = Frame().App().DocumentPaths().Resolve(path, kind);
        return object ? object : reinterpret_cast<void*>(1); // a fixed document names no object
    }
    CPageCodeWnd* page = nullptr;
    CPlcObject* global = nullptr;
    CPlcObject* local = nullptr;
};

} // namespace

TEST_F(OpenMessages, EachMessageOpensTheDocumentOfItsKind)
{
    PrjOpenObjectRecord pageRecord{page->m_name, page, false};
    Send(WM_HMI_OPEN_OBJECT, 0, reinterpret_cast<qe::LPARAM>(&pageRecord));
    EXPECT_EQ(Opened(DOCKIND_PAGE), page);

    std::wstring handed;
    Send(WM_HMI_OPEN_OBJECT, 7, reinterpret_cast<qe::LPARAM>(&pageRecord));
    EXPECT_EQ(Opened(DOCKIND_LOCALVARS, &handed), Manager().GetPageLocalVars(page));
    EXPECT_EQ(handed, page->m_name);

    PrjOpenObjectRecord procedureRecord{page->m_name, local, false};
    Send(WM_HMI_OPEN_OBJECT, 8, reinterpret_cast<qe::LPARAM>(&procedureRecord));
    EXPECT_EQ(Opened(DOCKIND_PROCEDURE, &handed), local);
    EXPECT_EQ(handed, page->m_name);

    Send(WM_HMI_OPEN_PROCEDURE, 0, reinterpret_cast<qe::LPARAM>(global));
    EXPECT_EQ(Opened(DOCKIND_PROCEDURE), global);

    Send(WM_HMI_OPEN_GLOBAL_VARS, 0, reinterpret_cast<qe::LPARAM>(Manager().GetGlobVarsList()));
    EXPECT_EQ(Opened(DOCKIND_GLOBALVARS), Manager().GetGlobVarsList());

    for (int kind : {DOCKIND_STRINGTABLE, DOCKIND_FONTSTYLES, DOCKIND_EXPRESSIONS}) {
        SCOPED_TRACE(kind);
        Send(WM_HMI_OPEN_DOCUMENT, 0, kind);
        EXPECT_EQ(Opened(kind), reinterpret_cast<void*>(1));
    }

    // The frame set opens only while the project uses one.
    CPageCode& code = Manager().GetPageCode();
    code.SetFrameSetEnable(false);
    Send(WM_HMI_OPEN_OBJECT, 10, 0);
    EXPECT_TRUE(ui->opened.empty());
    code.SetFrameSetEnable(true);
    Send(WM_HMI_OPEN_OBJECT, 10, 0);
    EXPECT_EQ(Opened(DOCKIND_PAGE), &code.m_frameset);

    // The same page again names the same path (the frame's document manager finds the open document by it).
    Send(WM_HMI_OPEN_OBJECT, 0, reinterpret_cast<qe::LPARAM>(&pageRecord));
    Send(WM_HMI_OPEN_OBJECT, 0, reinterpret_cast<qe::LPARAM>(&pageRecord));
    ASSERT_EQ(ui->opened.size(), 2u);
    EXPECT_EQ(ui->opened[0].first, ui->opened[1].first);
}

TEST_F(OpenMessages, AnObjectOutsideTheProjectOpensNothing)
{
    CPageCodeWnd foreignPage;
    foreignPage.m_name = page->m_name;
    int notAnObject = 0;
    PrjOpenObjectRecord foreign{page->m_name, &foreignPage, false};
    PrjOpenObjectRecord wrongKind{page->m_name, global, false};
    PrjOpenObjectRecord noObject{page->m_name, nullptr, false};
    struct Case {
        const char* what;
        qe::UINT message;
        qe::WPARAM wParam;
        qe::LPARAM lParam;
    };
    const Case cases[] = {
        {"a page of no project", WM_HMI_OPEN_OBJECT, 0, reinterpret_cast<qe::LPARAM>(&foreign)},
        {"its local variables", WM_HMI_OPEN_OBJECT, 7, reinterpret_cast<qe::LPARAM>(&foreign)},
        {"a procedure as a page", WM_HMI_OPEN_OBJECT, 0, reinterpret_cast<qe::LPARAM>(&wrongKind)},
        {"a page without object", WM_HMI_OPEN_OBJECT, 0, reinterpret_cast<qe::LPARAM>(&noObject)},
        {"no record", WM_HMI_OPEN_OBJECT, 0, 0},
        {"a selector of nothing", WM_HMI_OPEN_OBJECT, 3, reinterpret_cast<qe::LPARAM>(&foreign)},
        {"a page as a procedure", WM_HMI_OPEN_OBJECT, 8, reinterpret_cast<qe::LPARAM>(&foreign)},
        {"a made-up procedure", WM_HMI_OPEN_PROCEDURE, 0, reinterpret_cast<qe::LPARAM>(&notAnObject)},
        {"a made-up variables list", WM_HMI_OPEN_GLOBAL_VARS, 0, reinterpret_cast<qe::LPARAM>(&notAnObject)},
        {"a made-up enumeration", WM_HMI_OPEN_DOCUMENT, reinterpret_cast<qe::WPARAM>(&notAnObject), RESKIND_ENUM},
        {"a made-up bitmap", WM_HMI_OPEN_DOCUMENT, reinterpret_cast<qe::WPARAM>(&notAnObject), RESKIND_BITMAP},
        {"a made-up image list", WM_HMI_OPEN_DOCUMENT, reinterpret_cast<qe::WPARAM>(&notAnObject), RESKIND_IMAGELIST},
        {"a made-up set", WM_HMI_OPEN_DOCUMENT, reinterpret_cast<qe::WPARAM>(&notAnObject), RESKIND_SET},
        {"a kind of nothing", WM_HMI_OPEN_DOCUMENT, 0, 11},
        {"a negative kind", WM_HMI_OPEN_DOCUMENT, 0, -1},
    };
    const std::size_t registered = Frame().App().DocumentPaths().Count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send(c.message, c.wParam, c.lParam);
        EXPECT_TRUE(ui->opened.empty());
        ui->opened.clear();
    }
    // No address of them became a path.
    EXPECT_EQ(Frame().App().DocumentPaths().Count(), registered);

    // A procedure removed from the project is stale: its old address opens nothing.
    ASSERT_TRUE(Manager().RemoveEvent(L"", L"GlobalProc"));
    Send(WM_HMI_OPEN_PROCEDURE, 0, reinterpret_cast<qe::LPARAM>(global));
    EXPECT_TRUE(ui->opened.empty());

    // Without an open project nothing opens at all.
    ASSERT_TRUE(Frame().CloseHmiProject());
    Send(WM_HMI_OPEN_DOCUMENT, 0, DOCKIND_STRINGTABLE);
    Send(WM_HMI_OPEN_OBJECT, 10, 0);
    EXPECT_TRUE(ui->opened.empty());
}
