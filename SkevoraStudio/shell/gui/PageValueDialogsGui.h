#pragma once
// The page document's value dialogs on wxWidgets: each request of a browse button ("..." in the properties pane)
// or of a drop on an empty spot of a page runs the designer's dialog of its kind, modal over the frame's dialog
// parent, and answers as the dialog closed (OK: the value written; Cancel: untouched). The frame's windows install
// one as the page editor's value dialogs for as long as they live.
#include <functional>

#include "SkevoraStudio/resources/core/SelVarModel.h"
#include "SkevoraStudio/shell/core/PageValueDialogs.h"

class CPageManager;
class wxWindow;

namespace skevora {

class CMainFrame;

class CPageValueDialogsGui : public IPageValueDialogs {
public:
    // parent: the window the dialogs belong to when they open; manager: the page project's (null: none); frame: the
    // main frame the selection dialogs' "Add" buttons reach (null: they add nothing).
    CPageValueDialogsGui(std::function<wxWindow*()> parent, std::function<CPageManager*()> manager,
                         std::function<CMainFrame*()> frame);
    bool Run(const ValueDialogRequest& request, std::wstring& value) override;
    int AskObjectKind(int typeCode, bool parameter) override;
    // What the selection dialogs' "Add" buttons ask of the main frame.
    SelectionHost Host() const;

private:
    CPageManager* Manager() const;
    bool RunTrack(const ValueDialogRequest& request, std::wstring& value);

    std::function<wxWindow*()> m_parent;
    std::function<CPageManager*()> m_manager;
    std::function<CMainFrame*()> m_frame;
};

} // namespace skevora
