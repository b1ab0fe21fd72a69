/*
 * Supplies the editors with the designer's services by forwarding each call to the application
 * object. The object is looked up afresh on every call, so the host holds no state and gives a
 * neutral answer while there is no application. The detached host shares only the untranslated
 * text lookup.
 */
#include "SkevoraStudio/resources/editors/core/EditorHost.h"

#include "SkevoraStudio/resources/editors/core/EditorStrings.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

namespace skevora {
namespace {

class CAppEditorHost : public CEditorHost {
public:
    CPageManager* PageManager() override
    {
        CPageBuilderAppBase* app = TheApp();
        return app && app->GetMainFrame() ? app->GetMainFrame()->GetPageManager() : nullptr;
    }
    qe::LRESULT SendToFrame(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        CPageBuilderAppBase* app = TheApp();
        return app ? app->FrameRouter().OnFrameMessage(message, wParam, lParam) : 0;
    }
    void PostToFrame(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        SendToFrame(message, wParam, lParam);
    }
    int MessageBox(const std::wstring& text, unsigned flags) override
    {
        CPageBuilderAppBase* app = TheApp();
        // Without an application nobody can answer, so the caller gets Cancel and not a consent.
        return app ? app->MessageBox(text, flags) : kIdCancel;
    }
    std::wstring Text(unsigned id) override
    {
        CPageBuilderAppBase* app = TheApp();
        return app ? app->LoadTranslatedString(id, EditorModule()) : EditorText(id);
    }
    void* ResolvePath(const std::wstring& path, int kind) override
    {
        CPageBuilderAppBase* app = TheApp();
        return app ? app->DocumentPaths().Resolve(path, kind) : nullptr;
    }
    bool SaveProject() override
    {
        CPageBuilderAppBase* app = TheApp();
        IDesignerFrame* frame = app ? app->GetMainFrame() : nullptr;
        CPageManager* manager = frame ? frame->GetPageManager() : nullptr;
        if (!manager || !manager->IsOpen())
            return false;
        // An unmodified project counts as saved without calling the frame; otherwise the frame's
        // result decides.
        return !manager->IsModified() || frame->SaveHmiProject();
    }
};

} // namespace

std::wstring CDetachedEditorHost::Text(unsigned id)
{
    return EditorText(id);
}

CEditorHost& DesignerEditorHost()
{
    // Created on the first call and shared by all callers, who must not delete it.
    static CAppEditorHost host;
    return host;
}

} // namespace skevora
