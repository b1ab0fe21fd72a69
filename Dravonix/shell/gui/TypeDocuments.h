#pragma once
// The documents of the type editors, opened by the pseudo paths ".$$STRUCT$$", ".$$ENUM$$", ".$$SUBRANGE$$",
// ".$$TYPEDEF$$" and ".$$MTHDPROT$$": each holds the editor's data (Dravonix/decl/core/TypeEditors.h) for the
// object the path names, and its view shows the type grid (CTypeGridView) in a child frame of the main frame.
// Save stores the data into the object; closing a modified editor asks, unless the project is read-only or in
// the debug state (then the edits are dropped without a question).
#include <memory>
#include <string>

#include "Dravonix/decl/core/TypeEditors.h"
#include "Dravonix/shell/gui/DocumentBases.h"

class CTypeGridView;

class CTypeDoc : public CDocumentRO, public CTypeOwnerIntf {
public:
    ~CTypeDoc() override;
    CTypeGridData* GetTypeData() const { return m_data.get(); }
    // The data shared with the view's window, which may outlive the document by a few events.
    std::shared_ptr<CTypeGridData> ShareTypeData() const { return m_data; }
    TypeEditorKind Kind() const { return m_kind; }

    // ---- CTypeOwnerIntf
    bool IsTypeReadOnly() const override;
    void SetTypeModified(bool modified) override;
    void UpdateTypeViews(int hint, void* object) override;
    bool ReplaceDefinition(CPlcObject* oldDefinition, CPlcObject* newDefinition) override;

    // ---- the document
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;
    bool OnSaveModified() override;
    bool Close() override;
    // The prototype renamed in the project: the result rows follow (true when it is this document's).
    bool OnObjectChanged(CPlcObject* object) override;
    std::wstring BuildTitle() const override;
    // The caption of the window list.
    std::wstring GetDocDescription() const override;
    // Modified, and the project neither read-only nor in the debug state.
    bool CanSave() const;
    // The save question's text.
    std::wstring SaveQuestion() const;

protected:
    explicit CTypeDoc(TypeEditorKind kind = TypeEditorKind::Struct) : m_kind(kind) {}

private:
    void DropChanges();

    TypeEditorKind m_kind;
    std::shared_ptr<CTypeGridData> m_data;
    wxDECLARE_DYNAMIC_CLASS(CTypeDoc);
};

class CStructDoc : public CTypeDoc {
public:
    CStructDoc() : CTypeDoc(TypeEditorKind::Struct) {}
    wxDECLARE_DYNAMIC_CLASS(CStructDoc);
};
class CEnumDoc : public CTypeDoc {
public:
    CEnumDoc() : CTypeDoc(TypeEditorKind::Enum) {}
    wxDECLARE_DYNAMIC_CLASS(CEnumDoc);
};
class CSubrangeDoc : public CTypeDoc {
public:
    CSubrangeDoc() : CTypeDoc(TypeEditorKind::Subrange) {}
    wxDECLARE_DYNAMIC_CLASS(CSubrangeDoc);
};
class CTypeDefDoc : public CTypeDoc {
public:
    CTypeDefDoc() : CTypeDoc(TypeEditorKind::TypeDef) {}
    wxDECLARE_DYNAMIC_CLASS(CTypeDefDoc);
};
class CMethodPrototypeDoc : public CTypeDoc {
public:
    CMethodPrototypeDoc() : CTypeDoc(TypeEditorKind::MethodPrototype) {}
    wxDECLARE_DYNAMIC_CLASS(CMethodPrototypeDoc);
};

// The view of a type document: the type grid in its child frame; it takes the frame's Insert (33124) and
// Delete (33125) of the structure and enumeration editors.
class CTypeDocView : public wxView {
public:
    CTypeDocView();
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    CTypeGridView* GetGridView() const { return m_view; }

private:
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    CTypeGridView* m_view = nullptr;
    wxDECLARE_DYNAMIC_CLASS(CTypeDocView);
};

// The five editors take their templates' places (before the templates are made).
void RegisterTypeEditors();
