#pragma once
// The editors' child frames (tabs of the main frame's document area):
// - CMDIChildImpl, every editor's: the first child of the frame opens maximised, later ones keep the frame's
//   state (on the tabbed document area every child fills it).
// - CPOUChild, a POU editor's: it owns the POU's local-variables view, which the main frame's local variables
//   pane (59432) borrows while the child is the active one; deactivated, the pane closes. The view is the
//   variables grid (CPLCVarsView) over the POU document's variables data.
// - CPLCVarsMDIChild, the global variables' editor: its active document is that of its view.
// MakeEditorChild picks the child by the document's template (POU, global variables or other editors).
#include <wx/aui/tabmdi.h>
#include <wx/docmdi.h>
#include <wx/docview.h>

#include "Dravonix/shell/gui/FrameMessageWindow.h"

class CPOUDocument;
class CPlcObject;

using EditorChildBase = wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>;

class CMDIChildImpl : public EditorChildBase {
public:
    CMDIChildImpl(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);
    // The first child opens maximised (no active child when it is shown).
    bool Show(bool show = true) override;
    bool OpenedMaximised() const { return m_openedMaximised; }
    // F1 in an editor without a topic of its own: the manual's topic of the editor's kind.
    wxString GetHelpTextAtPoint(const wxPoint& point, wxHelpEvent::Origin origin) const override;
#ifdef __WXGTK__
    void GTKHandleRealized() override;
#endif

private:
    bool m_openedMaximised = false;
};

// The manual's help topic of an editor by its document's extension ("$$ST$$", "txt", ...); empty for none.
wxString EditorHelpTopic(const wxString& extension);

// Messages of the POU child: WM_APP_LIVEDEBUG (0x801C) switches its live values; WM_APP_SETDEBUGMARK (0x8019)
// and WM_APP_GETTRIGGERPOS (0x801E) go on to its editor; WM_APP_FOCUSVIEW (0x801D) focuses the editor.
inline constexpr unsigned WM_APP_SETDEBUGMARK = 0x8019, WM_APP_LIVEDEBUG = 0x801C, WM_APP_FOCUSVIEW = 0x801D,
                          WM_APP_GETTRIGGERPOS = 0x801E;

class CPOUChild : public CMDIChildImpl, public IFrameMessageWindow {
public:
    CPOUChild(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);
    bool Show(bool show = true) override;
    bool Destroy() override;
    // The local-variables view (null before the child was first active).
    wxWindow* GetLocalVarsView() const { return m_localVars; }
    // The active document as a POU document with its object; internal faults ("POUChild") otherwise.
    CPOUDocument* GetPOUDocument() const;
    CPlcObject* GetPOUObject() const;
    // The height of the local variables pane remembered at the last deactivation (-1: none).
    int GetSavedPaneHeight() const { return m_savedPaneHeight; }
    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // WM_APP_LIVEDEBUG: live while this child is the active one, not minimised, and lParam is 1; answers 1.
    std::intptr_t OnLiveDebugChanged(std::intptr_t lParam);
    bool IsLive() const { return m_live; }
    // The document loaded its variables data: the active child shows its view in the pane.
    void LocalVarsDataReady();

private:
    void OnActivate(wxActivateEvent& event);
    void Activated();
    void Deactivated();

    wxWindow* m_localVars = nullptr;
    int m_savedPaneHeight = -1;
    bool m_closing = false;
    bool m_live = false;
};

class CPLCVarsMDIChild : public CMDIChildImpl {
public:
    CPLCVarsMDIChild(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);
    // The document of the child's view (the frame's own document without one).
    wxDocument* GetActiveDocument() const;
};

// The child frame of an editor's view by its document's template; null without a main frame.
CMDIChildImpl* MakeEditorChild(wxDocument* doc, wxView* view);
