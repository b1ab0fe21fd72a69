#pragma once
// The IL and ST macro editors (templates 236 ".$$MACIL$$" and 238 ".$$MACST$$"): one child split in two rows,
// the macro's parameters above in a grid of names and descriptions, its body below in the IL or ST view. The
// document edits a working copy of the parameters; Save writes body and parameters into the macro, which then
// reprocesses its body.
#include <memory>

#include <wx/panel.h>

#include "QeCellGrid/EditGridIntf.h"
#include "text/gui/source/SourceEditors.h"
#include "text/model/MacroParams.h"

class CEditGrid;
class CMDISplitterChild;
class CPlcMacro;
class CPlcVar;

// Commands of the parameter grid (the frame's Insert/Delete var and record).
inline constexpr int ID_MACRO_VAR_INSERT = 32812, ID_MACRO_VAR_DELETE = 32813, ID_MACRO_RECORD_INSERT = 33124,
                     ID_MACRO_RECORD_DELETE = 33125;

class CMacroDocument : public CSourceDocument, public CEditGridDataIntf {
public:
    CMacroDocument();
    ~CMacroDocument() override;
    CPlcMacro* GetMacro() const;
    macroedit::CMacroParams& Params() { return m_params; }
    // IL 0 and ST 3 by the macro's language; 7 for another or without a macro.
    int GetSourceLanguage() const override;
    bool DoOpenDocument(const wxString& file) override;
    // Body and parameters into the macro (only when modified), then the frame hears of it and the macro is
    // reprocessed.
    bool Save() override;
    // No question (the changes dropped) while the project is read-only or in the debug state.
    bool OnSaveModified() override;
    bool IsLocked() const;

    // A new parameter at the end: from the clipboard's copied variable (its name made unique in the macro;
    // nothing without one), else an empty one. Null when nothing was added.
    CPlcVar* AddParameter(bool fromClipboard);
    bool DeleteParameter(int row);
    // The row's parameter for the clipboard ("ClpPlcObj": a handle of a copy kept by the grid's copy list,
    // and its name as text); null for a row outside the list.
    std::shared_ptr<const qe::DataObject> CopyRow(int row);

    // The grid's data.
    int GetRecordNum() override { return m_params.Count(); }
    int GetElemS(int row, int col, std::wstring& text) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int AllowEdit(int row, int col) override;
    // Where an error box of a refused cell goes (tests; else a message box of the frame).
    static void SetErrorHook(std::function<void(const std::wstring&)> hook);

private:
    macroedit::CMacroParams m_params;
    wxDECLARE_ABSTRACT_CLASS(CMacroDocument);
};

class CMacroILDoc : public CMacroDocument {
public:
    std::wstring GetSuffix() const override { return L".$$MACIL$$"; }

private:
    wxDECLARE_DYNAMIC_CLASS(CMacroILDoc);
};

class CMacroSTDoc : public CMacroDocument {
public:
    std::wstring GetSuffix() const override { return L".$$MACST$$"; }

private:
    wxDECLARE_DYNAMIC_CLASS(CMacroSTDoc);
};

// The upper row: the parameter grid.
class CMacroParsView : public wxPanel, public CEditGridViewIntf, public IFrameMessageWindow {
public:
    CMacroParsView(wxWindow* parent, CMacroDocument& doc);
    ~CMacroParsView() override;
    // Hint 1: the grid again from the working list.
    void Rebuild();
    CEditGrid& Grid() { return *m_grid; }
    bool HasGridFocus() const;
    void OnInsert(bool fromClipboard);
    void OnDelete();
    void OnCopy();
    void OnCut();
    void OnPaste();
    bool CanDelete() const;
    bool CanCopy() const;
    // A parameter by name (a found object): the cursor on its row; false when there is none.
    bool ShowParameter(const std::wstring& name);

    int OnContextMenu(int x, int y) override;
    // WM_APP_SHOWFOUNDOBJ with a found record naming a parameter (its name information): the cursor on its
    // row and 2; 0 for a record without a name or a name that is no parameter.
    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    void OnKey(wxKeyEvent& event);
    void ErrorBox(const std::wstring& text);

    CMacroDocument& m_doc;
    std::unique_ptr<CEditGrid> m_grid;
};

// The lower row: the body's view; the child, the parameter grid and the routing of the edit commands.
class CMacroView : public CSourceView {
public:
    CMacroView();
    bool OnCreate(wxDocument* document, long flags) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    CMacroParsView* ParsView() const { return m_pars; }

protected:
    wxWindow* CreateViewFrame(wxDocument* document) override;
    CEditViewWnd* CreateEditWindow(wxWindow* parent) override;
    void PrepareListing(CILPrintManager& printer) override;
    virtual const wchar_t* ChildName() const = 0;

private:
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    CMDISplitterChild* m_child = nullptr;
    CMacroParsView* m_pars = nullptr;
    wxDECLARE_ABSTRACT_CLASS(CMacroView);
};

class CMacroILView : public CMacroView {
protected:
    const wchar_t* ChildName() const override { return L"CMacroILChild"; }

private:
    wxDECLARE_DYNAMIC_CLASS(CMacroILView);
};

class CMacroSTView : public CMacroView {
protected:
    bool IsST() const override { return true; }
    const wchar_t* ChildName() const override { return L"CMacroSTChild"; }

private:
    wxDECLARE_DYNAMIC_CLASS(CMacroSTView);
};

// Puts the macro editors in place of their templates' stand-ins (before the templates are made).
void RegisterMacroEditors();
