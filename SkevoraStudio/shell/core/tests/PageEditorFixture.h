#pragma once
// The page editor headless: the HMI example's project opened by a page manager, a page document over it with a
// recording host (main window messages, message boxes, scripted value dialogs), and a view over a page window core.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeHmiTest/HmiExampleProject.h"
#include "QeScreenWidgets/PageWndCore.h"
#include "SkevoraStudio/shell/core/DocumentPaths.h"
#include "SkevoraStudio/shell/core/PageBuilderDoc.h"
#include "SkevoraStudio/shell/core/PageBuilderViewCore.h"
#include "os/Profile.h"

namespace pagetest {

// Value dialogs that record every request and answer as scripted.
class RecordingDialogs : public skevora::IPageValueDialogs {
public:
    std::vector<skevora::ValueDialogRequest> requests;
    bool confirm = true;
    std::wstring answer = L"Counter";
    int objectKind = 2048;
    std::vector<std::pair<int, bool>> kindQuestions;

    bool Run(const skevora::ValueDialogRequest& request, std::wstring& value) override
    {
        requests.push_back(request);
        if (confirm)
            value = answer;
        return confirm;
    }
    int AskObjectKind(int typeCode, bool parameter) override
    {
        kindQuestions.emplace_back(typeCode, parameter);
        return objectKind;
    }
};

// The main window on the test's thread: every message handled at once, recorded.
struct Message {
    qe::UINT message;
    qe::WPARAM wParam;
    qe::LPARAM lParam;
};
class RecordingWindow : public qe::MessageTarget {
public:
    std::vector<Message> messages;
    // What the frame does with a message, when the test wires panes (null: only recorded).
    std::function<void(qe::UINT, qe::WPARAM, qe::LPARAM)> frame;
    bool Post(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        messages.push_back({message, wParam, lParam});
        return true;
    }
    qe::LRESULT Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        messages.push_back({message, wParam, lParam});
        if (frame)
            frame(message, wParam, lParam);
        return 0;
    }
    bool SendNotify(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        return Post(message, wParam, lParam);
    }
};

class Host : public skevora::CPageDocHost, public skevora::CPageViewHost {
public:
    explicit Host(CPageManager* manager) : manager(manager) {}

    CPageManager* GetPageManager() override { return manager; }
    qe::MessageTarget* GetMainWindow() override { return &main; }
    int MessageBox(const std::wstring& text, unsigned) override
    {
        boxes.push_back(text);
        return 1;
    }
    std::vector<skevora::CPageBuilderDoc*> GetPageDocuments() override { return documents; }
    void CloseDocument(skevora::CPageBuilderDoc& document) override { closed.push_back(&document); }
    void* ResolvePagePath(const std::wstring& path) override { return paths.Resolve(path, 0); }
    skevora::IPageValueDialogs* GetValueDialogs() override { return &dialogs; }
    void UpdateAllViews(skevora::CPageBuilderDoc&, int hint, CPageCodeObj* object) override
    {
        hints.push_back(hint);
        for (skevora::CPageBuilderViewCore* view : views)
            view->OnUpdate(hint, object);
    }
    void UpdateScrollSizes() override { ++scrollUpdates; }
    void FocusView() override { ++focus; }

    // The messages of that number sent so far.
    std::vector<Message> Sent(qe::UINT message) const
    {
        std::vector<Message> found;
        for (const Message& m : main.messages)
            if (m.message == message)
                found.push_back(m);
        return found;
    }

    CPageManager* manager;
    RecordingWindow main;
    std::vector<std::wstring> boxes;
    std::vector<skevora::CPageBuilderDoc*> documents;
    std::vector<skevora::CPageBuilderDoc*> closed;
    skevora::CDocumentPaths paths;
    RecordingDialogs dialogs;
    std::vector<skevora::CPageBuilderViewCore*> views;
    std::vector<int> hints;
    int scrollUpdates = 0;
    int focus = 0;
};

// The example opened once per test, page "Main" in a document with its view.
class PageEditorTest : public HmiExampleProject {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateProject());
        pm = Open();
        ASSERT_TRUE(pm);
        host = std::make_unique<Host>(pm.get());
        main = pm->GetPage(L"Main");
        ASSERT_NE(main, nullptr);
        profile = std::make_unique<qe::Profile>(work.path() / "Skevora.ini");
    }
    void TearDown() override
    {
        views.clear();
        host->views.clear();
        pages.clear();
        documents.clear();
        host.reset();
        pm.reset();
    }

    // A document opened on the page's pseudo path, in the host's list.
    skevora::CPageBuilderDoc& OpenDocument(CPageCodeWnd* page)
    {
        auto document = std::make_unique<skevora::CPageBuilderDoc>(*host);
        EXPECT_EQ(document->OnOpenDocument(host->paths.MakeDocumentPath(L"/prj/", page, 0)),
                  skevora::PageOpenResult::Opened);
        host->documents.push_back(document.get());
        documents.push_back(std::move(document));
        return *documents.back();
    }
    // The view of the document over a page window core of its own, filled.
    skevora::CPageBuilderViewCore& OpenView(skevora::CPageBuilderDoc& document)
    {
        pages.push_back(std::make_unique<skevora::CPageWndCore>(document.IsFrameset()));
        views.push_back(std::make_unique<skevora::CPageBuilderViewCore>(document, *pages.back(), *host, profile.get()));
        host->views.push_back(views.back().get());
        EXPECT_TRUE(views.back()->InitialUpdate());
        return *views.back();
    }
    // A click of the page window at page point (x, y) (grid 1: window pixels are page units).
    skevora::CPageObj* Click(skevora::CPageBuilderViewCore& view, int x, int y)
    {
        return view.OnObjClick(1, x, y, view.PageWnd().GetObjFromPos({x, y}));
    }
    skevora::CPageObj* Insert(skevora::CPageBuilderViewCore& view, skevora::WORD kind, int x, int y)
    {
        view.StartInsert(kind);
        return Click(view, x, y);
    }

    std::unique_ptr<CPageManager> pm;
    std::unique_ptr<Host> host;
    CPageCodeWnd* main = nullptr;
    std::unique_ptr<qe::Profile> profile;
    std::vector<std::unique_ptr<skevora::CPageBuilderDoc>> documents;
    std::vector<std::unique_ptr<skevora::CPageWndCore>> pages;
    std::vector<std::unique_ptr<skevora::CPageBuilderViewCore>> views;
};

} // namespace pagetest
