#pragma once
// The bases of the editors' documents: CDocumentRO (a document that can be read-only, locked read-only, and
// tells the main frame when it becomes modified) and CPOUDocument (a POU's editor: its object from the pseudo
// path, the instance path, the title "<name>[ - <instance>][ *]", the documents of the objects it owns).
// Until the editors land, the editor templates' stand-in views sit on these documents.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "QeShell/gui/DocWindows.h"

class CPlcModule;
class CPlcObject;
class CPLCVarsView;

// The frame messages of the documents.
inline constexpr unsigned WM_DOC_MODIFIED = 0x411, WM_POU_SAVED = 0x412, WM_DOC_CLOSING = 0x413, WM_DOC_CLOSED = 0x414;
// Update hints of the bases: the hint object carries the number and its data (30: the read-only byte).
inline constexpr int kHintReadOnly = 30;
// 36: the view that takes the focus stores itself in the wxView* the data points to.
inline constexpr int kHintFocusView = 36;
struct CDocHint : wxObject {
    CDocHint(int code, void* value) : hint(code), data(value) {}
    int hint;
    void* data;
};

class CDocumentRO : public qe::shell::CPseudoDocument {
public:
    // Set: the document stays read-only whatever SetReadOnly is asked.
    void SetLocked(bool locked) { m_locked = locked; }
    bool IsLocked() const { return m_locked; }
    bool IsReadOnly() const { return m_readOnly; }
    // Read-only = locked or flag; the views get hint 30.
    virtual void SetReadOnly(bool readOnly);
    // A change of the object (true when the document took it); the base takes none.
    virtual bool OnObjectChanged(CPlcObject*) { return false; }
    virtual std::wstring GetDocDescription() const { return GetTitle().ToStdWstring(); }
    // Set on an already modified document: nothing. Otherwise the flag, the title (" *" when modified) and,
    // when set, WM_DOC_MODIFIED to the main frame.
    virtual void SetModifiedFlag(bool modified);
    void Modify(bool modified) override { SetModifiedFlag(modified); }
    // A message to the main frame (nothing without one).
    virtual void SendFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // The title without the mark; the bases' title rule adds " *".
    virtual std::wstring BuildTitle() const { return m_plainTitle; }
    void UpdateTitle();
    void SetPlainTitle(const std::wstring& title) { m_plainTitle = title; }
    // The child frame's label: the title and " *" while modified.
    std::wstring FrameLabel() const;
    // A pseudo path resolves to its object (the main frame's numbers); an unknown number opens nothing.
    bool DoOpenDocument(const wxString& file) override;
    CPlcObject* GetPLCObject() const { return m_object; }
    // The object after the frame replaced it (a restored working copy).
    void SetPLCObject(CPlcObject* object) { m_object = object; }
    // The module of a global variables' document (null for an object's).
    CPlcModule* GetModule() const { return m_module; }

protected:
    CPlcObject* m_object = nullptr;
    CPlcModule* m_module = nullptr;
    bool m_readOnly = false;
    bool m_locked = false;
    std::wstring m_plainTitle;

private:
    wxDECLARE_DYNAMIC_CLASS(CDocumentRO);
};

// The save question of a modified document that closes ("Save changes to <title>?"): Yes saves, No drops the
// changes; false for Cancel or a failed save.
bool SaveModifiedAsking(wxDocument& doc, const std::wstring& title, const std::function<void()>& dropChanges);

class CPOUDocument : public CDocumentRO, public CVarsDataHolder, public CVarsOwnerIntf {
public:
    // Views still over the variables data let go of it (their layout is saved first).
    ~CPOUDocument() override;
    // ---- the variables working copy: loaded with a snapshot when the document opens, put back when the user
    // discards the changes, taken again after a save.
    CPLCVarsDocument* GetVarsData() const override { return m_vars.get(); }
    bool IsVarsReadOnly() const override { return IsReadOnly(); }
    void SetVarsModified(bool modified) override { SetModifiedFlag(modified); }
    void UpdateVarsViews(int hint, void* object) override;
    // The variables views over this document's data (the local-variables pane) get its hints too.
    void AttachVarsView(CPLCVarsView* view);
    void DetachVarsView(CPLCVarsView* view);
    std::wstring GetOwnerPOUName() const override;
    void OnVarsActivePOU(const std::wstring& pouName) override;
    // The save question while the document stays open: Yes saves, No and Cancel keep the changes.
    bool AskSaveModified() override { return !IsModified() || SaveModifiedAsking(*this, BuildTitle(), [] {}); }
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;

    const std::wstring& GetInstancePath() const { return m_instancePath; }
    // The instance path; with outputs asked, split through the debug symbols into the owner's path and the
    // variable (both left empty without symbols or without an instance path).
    std::wstring GetInstancePath(std::wstring* ownerPath, std::wstring* variable) const;
    void CopyInstancePath(std::wstring& path) const { path = m_instancePath; }
    void SetInstancePath(const std::wstring& path);
    // The POU's full name ("block.method" for a method), empty without an object.
    std::wstring GetFullPath() const;
    // The full path (or the name), case-normalised, cut before the first "/".
    std::wstring GetRootObjectName() const;
    // The instance paths of the edited function block (of the block owning the edited method) the debug
    // symbols know; empty for other objects or without symbols.
    std::vector<std::wstring> GetFuncBlockInstances() const;
    // What the watch takes for a variable of the editor: in a program the variable's full path as the debug
    // symbols know it (a global's name), in a function block with an instance path "<instance>.<name>",
    // case-normalised; empty otherwise (also without symbols for a program, or for a name they lack).
    std::wstring GetWatchExpression(const std::wstring& name) const;
    // "<name>", " - <instance>" with an instance path.
    std::wstring BuildTitle() const override;
    std::wstring GetDocDescription() const override;
    // Closes the documents of the objects this document's object owns; with discard their changes are
    // dropped, otherwise each must agree to close (a refusal ends with false).
    bool CloseChildDocuments(bool discard);
    bool OnSaveModified() override;
    bool Close() override;

private:
    // Discard: the snapshot back into the model; the document then edits the restored POU.
    void DiscardVarsChanges();

    std::wstring m_instancePath;
    bool m_closePending = false; // closed with the document that owns its object
    std::unique_ptr<CPLCVarsDocument> m_vars;
    std::vector<CPLCVarsView*> m_varsViews;
    wxDECLARE_DYNAMIC_CLASS(CPOUDocument);
};

// The macro editors' child frame: a two-row splitter, the macro's variables above and the editor below.
// Messages of its editors: WM_APP_GETSPLITTERPOS (0x8000: the saved upper height into *lParam, answer 43947),
// WM_APP_SETSPLITTERPOS (0x8001: the upper height, at most 90% of the client), WM_APP_SAVESPLITTERPOS (0x8002).
inline constexpr unsigned WM_APP_GETSPLITTERPOS = 0x8000, WM_APP_SETSPLITTERPOS = 0x8001,
                          WM_APP_SAVESPLITTERPOS = 0x8002;
class wxSplitterWindow;
class CMDISplitterChild;
// Makes the child for the view with the editor's window made by makeLower (its parent given).
CMDISplitterChild* MakeSplitterChild(wxDocument* doc, wxView* view,
                                     const std::function<wxWindow*(wxWindow* parent)>& makeLower);
std::intptr_t SplitterChildMessage(CMDISplitterChild* child, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam);
wxSplitterWindow* SplitterOf(CMDISplitterChild* child);

// The macro templates' stand-in view on the splitter child.
class CMacroStandInView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    CMDISplitterChild* GetSplitterChild() const { return m_child; }

private:
    CMDISplitterChild* m_child = nullptr;
    wxDECLARE_DYNAMIC_CLASS(CMacroStandInView);
};
