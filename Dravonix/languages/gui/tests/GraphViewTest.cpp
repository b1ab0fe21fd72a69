// The graphic view over an FBD document under a display: networks numbered in order and laid out one under the
// other, the scroll extent, networks outside the client area hidden, the interaction modes.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/gui/tests/GraphDocTestDoc.h"
#include "Dravonix/languages/tests/FBDFixtures.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeTranslator/PlcProgram.h"

namespace {
using ViewDoc = graphdoctest::PathsDoc<CFBDDoc>;

struct ViewFixture {
    CObjectDocPaths paths;
    CPlcProgram pou{L"Main", TYSRC_FBD};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(600, 160));
    ViewDoc* doc = new ViewDoc;
    CGraphView* view = new CGraphView;
    explicit ViewFixture(const std::wstring& body)
    {
        pou.SetSourceText(body);
        doc->paths = &paths;
        doc->varsPou = &pou;
        view->SetDocument(doc);
        view->Attach(frame);
        frame->Show();
        doc->OnOpenDocument(paths.Path(L"/work/p/", &pou));
    }
    ~ViewFixture()
    {
        doc->GetEngine()->DeleteAllNetworks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        delete view; // the document goes with its last view
    }
};
} // namespace

TEST(GraphView, LoadedBodyIsNumberedLaidOutAndNotModified)
{
    ViewFixture f(fbdtest::EveryKindBody(true)->Serialize(false, false));
    CGraphManager* engine = f.doc->GetEngine();
    ASSERT_EQ(engine->GetNetworkCount(), 3);
    int height = 0;
    for (int i = 0; i < engine->GetNetworkCount(); ++i) {
        auto* network = static_cast<CScreenNetwork*>(engine->GetNetworkAt(i));
        EXPECT_EQ(network->GetNumber(), i + 1);
        height += network->GetPixelSize().cy;
    }
    EXPECT_FALSE(f.doc->IsModified());
    const wxSize extent = f.view->GetCanvas()->GetExtent();
    EXPECT_EQ(extent.y, height + 10);
    EXPECT_EQ(extent.x, engine->GetSettings().m_gridWidth * engine->GetGridCellSize().cx);
    // The client area is lower than the first network plus the next: the last one lies wholly outside.
    auto* first = static_cast<CScreenNetwork*>(engine->GetNetworkAt(0));
    auto* last = static_cast<CScreenNetwork*>(engine->GetNetworkAt(2));
    f.view->GetCanvas()->SetSize(500, first->GetPixelSize().cy / 2);
    f.view->ArrangeNetworks();
    EXPECT_TRUE(first->IsOnScreen());
    EXPECT_FALSE(last->IsOnScreen());
    // A network that never showed has no windows yet: they come when it is first scrolled into view.
    EXPECT_EQ(last->Frame(), nullptr);
    // Scrolled so that the last network is half in: shown.
    f.view->ScrollToNetwork(last, true);
    EXPECT_TRUE(last->IsOnScreen());
    EXPECT_FALSE(first->IsOnScreen());
    ASSERT_NE(last->Grid(), nullptr);
    EXPECT_FALSE(last->Grid()->VisibleArea().IsRectEmpty());
}

TEST(GraphView, SpaceTogglesConnectionModeAndEscapeLeavesNothingPending)
{
    ViewFixture f(fbdtest::EveryKindBody(true)->Serialize(false, false));
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    EXPECT_TRUE(f.view->OnViewChar(' '));
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_CONNECT);
    EXPECT_FALSE(f.view->OnEscape()); // nothing pending: handed to the main window
    EXPECT_TRUE(f.view->OnViewChar(' '));
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    EXPECT_EQ(f.view->GetTrackState(), 0);
}
