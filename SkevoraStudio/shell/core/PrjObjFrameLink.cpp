/*
 * Answers the tree commands' requests about open editors by passing them to the main frame and its
 * application, keyed by the path the frame makes for an object and its kind.
 */
#include "SkevoraStudio/shell/core/PrjObjFrameLink.h"

#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

namespace skevora {

IDesignerDocument* CPrjObjFrameLink::FindObjectDocument(const void* object, int kind)
{
    const std::wstring path = m_frame.MakeDocumentPath(object, kind);
    // An object without a path counts as having no open editor.
    return path.empty() ? nullptr : m_frame.App().FindDocument(path);
}

void CPrjObjFrameLink::CloseObjectDocument(const void* object, int kind)
{
    m_frame.CloseObjectDocument(object, kind);
}

void CPrjObjFrameLink::CommitAllDocuments()
{
    m_frame.App().CommitAllDocuments();
}

bool CPrjObjFrameLink::RemoveFrameset()
{
    CPageManager* manager = m_frame.GetPageManager();
    if (!manager)
        return false;
    // All page editors are checked before the first one closes, so a refusal leaves every one of
    // them open.
    const std::vector<IDesignerDocument*> pages = m_frame.App().GetDocuments(L"CPageBuilderDoc");
    for (IDesignerDocument* page : pages)
        if (page->IsModified())
            return false;
    for (IDesignerDocument* page : pages)
        m_frame.App().CloseDocument(page->GetPathName());
    return manager->RemoveFrameset();
}

void CPrjObjFrameLink::PostFrameCommand(int command)
{
    // The callback holds the frame's address, not this link, and compares it before using it.
    CMainFrame* frame = &m_frame;
    // The frame may be gone when the call comes (the plug-in ends): only the application's frame runs it.
    m_frame.Ui().RunAfter(0, [frame, command] {
        CPageBuilderAppBase* app = TheApp();
        if (app && app->GetMainFrame() == static_cast<IDesignerFrame*>(frame))
            frame->OnFrameCommand(static_cast<qe::UINT>(command));
    });
}

} // namespace skevora
