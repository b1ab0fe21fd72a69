#pragma once
// CPLCVarsDoc: the editor document of the project's global variables (pseudo path ".$$VARS$$"): the module's
// global variable list, or one global variable group when the path names a group. It embeds the variables data
// with its snapshot; its view (CPLCVarsDocView) shows the variables grid in the global variables' child frame.
// A read-only project, or one in the debug state, never asks on close and never saves.
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/shell/gui/DocumentBases.h"

class CPLCVarsView;
class CPlcVarGroup;

class CPLCVarsDoc : public CDocumentRO, public CVarsDataHolder, public CVarsOwnerIntf {
public:
    ~CPLCVarsDoc() override;
    CPLCVarsDocument* GetVarsData() const override { return m_vars.get(); }
    bool IsGlobalVarsDocument() const override { return true; }
    bool IsVarsReadOnly() const override;
    void SetVarsModified(bool modified) override { SetModifiedFlag(modified); }
    void UpdateVarsViews(int hint, void* object) override;
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;
    bool OnSaveModified() override;
    // Ctrl+S in the declaration text: the save question; Yes saves, No and Cancel keep the changes.
    bool AskSaveModified() override;
    // The group shown (null for the whole list).
    CPlcVarGroup* GetGroup() const { return m_group; }
    // The grid selects the variable of this name.
    void ShowVariable(const std::wstring& name);
    // Modified, and the project neither read-only nor in the debug state.
    bool CanSave() const;
    void AttachVarsView(CPLCVarsView* view);
    void DetachVarsView(CPLCVarsView* view);

private:
    // No: the snapshot back into the model; the project tree follows.
    void DiscardChanges();

    std::unique_ptr<CPLCVarsDocument> m_vars;
    CPlcVarGroup* m_group = nullptr;
    std::vector<CPLCVarsView*> m_views;
    wxDECLARE_DYNAMIC_CLASS(CPLCVarsDoc);
};

// The view of the global variables document: the variables grid in its child frame.
class CPLCVarsDocView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    CPLCVarsView* GetVarsView() const { return m_view; }

private:
    CPLCVarsView* m_view = nullptr;
    wxDECLARE_DYNAMIC_CLASS(CPLCVarsDocView);
};
