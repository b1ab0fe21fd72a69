/*
 * Draws one page of the project, or its frame set, into a caller's vector of pixels without
 * opening a window. The renderer handed out is a closure that passes each request to DrawPage.
 * There the page is opened as a document whose host answers for the missing application, a page
 * window core is filled from the document's working object, and the core paints into a separate
 * image. The caller's pixels are written only in the last loop, so an early return on failure
 * leaves them as they were.
 */
#include "SkevoraStudio/shell/core/PageImages.h"

#include "QeScreenHub/PageManager.h"
#include "QeScreenWidgets/PageObjMng.h"
#include "QeScreenWidgets/PageWndCore.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "SkevoraStudio/shell/core/PageBuilderDoc.h"

namespace skevora {
namespace {

// Where the throw-away document's messages go: nowhere.
class NoWindow : public qe::MessageTarget {
public:
    bool Post(qe::UINT, qe::WPARAM, qe::LPARAM) override { return false; }
    qe::LRESULT Send(qe::UINT, qe::WPARAM, qe::LPARAM) override { return 0; }
    bool SendNotify(qe::UINT, qe::WPARAM, qe::LPARAM) override { return false; }
};

// The throw-away document's surroundings: the project's page manager and the one page it edits; no windows, no
// boxes, no other documents.
class ImageDocHost : public CPageDocHost {
public:
    ImageDocHost(CPageManager& manager, CPageCodeWnd& page) : m_manager(manager), m_page(page) {}
    CPageManager* GetPageManager() override { return &m_manager; }
    qe::MessageTarget* GetMainWindow() override { return &m_window; }
    int MessageBox(const std::wstring&, unsigned) override { return kIdCancel; }
    std::vector<CPageBuilderDoc*> GetPageDocuments() override { return {}; }
    void CloseDocument(CPageBuilderDoc&) override {}
    // Whatever path is asked for, the answer is the one page given at construction. That is why
    // DrawPage can open its document under a made-up path.
    void* ResolvePagePath(const std::wstring&) override { return &m_page; }
    IPageValueDialogs* GetValueDialogs() override { return nullptr; }
    void UpdateAllViews(CPageBuilderDoc&, int, CPageCodeObj*) override {}

private:
    CPageManager& m_manager;
    CPageCodeWnd& m_page;
    NoWindow m_window;
};

// The page window's events: a picture is never edited.
class NoEvents : public CPageEventIntf {
public:
    void OnObjDblClick(UINT, int, int, CPageObj*) override {}
    CPageObj* OnObjClick(UINT, int, int, CPageObj*) override { return nullptr; }
    void OnPropertiesChanged(CPageObj*) override {}
    bool CanDeleteObj(CPageObj*) override { return false; }
    void SetModified(bool) override {}
    bool CanDropData(const qe::DataObject&) override { return false; }
    int DropData(const qe::DataObject&, int, int) override { return 0; }
    void OnKeyDown(UINT, UINT, UINT) override {}
    void OnPageSizeChanged() override {}
};

bool DrawPage(CPageManager& manager, const PageImageContext& makeContext, const std::wstring& name, int width,
              int height, std::vector<std::uint32_t>& pixels)
{
    // One operand is widened before the multiplication, so a large width and height do not
    // overflow int. The vector may be longer than the picture, but not shorter.
    if (width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height) || !makeContext)
        return false;
    CPageCodeWnd* source = name.empty() ? manager.GetFrameset() : manager.GetPage(name.c_str());
    if (!source)
        return false;
    // The host, document, events and page window are declared in the order they depend on each
    // other. They are destroyed in reverse, so the page window goes before the objects it was
    // attached to.
    ImageDocHost host(manager, *source);
    CPageBuilderDoc document(host);
    if (document.OnOpenDocument(std::wstring(L"image") + kPageDocSuffix) != PageOpenResult::Opened ||
        !document.GetWorkingObject())
        return false;
    NoEvents events;
    CPageWndCore page(name.empty());
    page.Attach(&events, &document);
    page.SetPropIntf(&document);
    page.SetGridDimension(CSize(1, 1));
    page.ViewGrid(false);
    if (!CPageObjMng::UpdatePageWnd(&page, document.GetWorkingObject(), &document) || !page.GetFrameObj())
        return false;

    qe::PixelImage image(width, height);
    // The image starts with the caller's pixels, so spots the page does not paint come back with
    // the colour they had.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = qe::PixelOf(pixels[i]);
    {
        // The context lives only inside this block and is destroyed before the pixels are read
        // back.
        std::unique_ptr<qe::CDC> dc = makeContext(image);
        if (!dc)
            return false;
        // The page's own corner is the picture's; it is painted as the page editor paints it (the background in
        // the target's colour, the frame, the objects), without the grid.
        const CRect frame = page.GetFrameObj()->GetRect();
        // With a frame at left 20 and top 10 the origin becomes (-20, -10), so the page's point
        // (20, 10) lands on pixel (0, 0).
        dc->SetViewportOrg(-frame.left, -frame.top);
        page.Paint(*dc, frame);
    }
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        pixels[i] = qe::ColorOfPixel(image.pixels[i]);
    return true;
}

} // namespace

PageRenderer MakePageImageRenderer(CPageManager& manager, PageImageContext makeContext)
{
    // The manager is captured by reference and the context factory is moved into the closure.
    return [&manager, makeContext = std::move(makeContext)](const std::wstring& name, int width, int height,
                                                          std::vector<std::uint32_t>& pixels) {
        return DrawPage(manager, makeContext, name, width, height, pixels);
    };
}

} // namespace skevora
