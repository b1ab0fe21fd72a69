#pragma once
// The POU text editors of the IDE: CSourceDocument (a POU document over a text buffer) with CILDocument and
// CSTDocument (templates 212 ".$$IL$$" and 230 ".$$ST$$", opened by the object's pseudo path: the body is
// read from the PLC object and written back into it on save), and their views CILView and CSTView: an edit
// view with the IL or ST colouring, the editor colours of the graphic settings, debug marks, the execution
// line, go to line, delete line, the "TEXT" context menu and the data tip.
#include <memory>
#include <string>

#include "Dravonix/shell/gui/FrameMessageWindow.h"
#include "Dravonix/debugwin/gui/DataTip.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "text/core/SourceLanguages.h"
#include "text/core/SourceLogic.h"
#include "text/gui/EditViewWnd.h"
#include "text/gui/TextFileDocument.h"

class CPrjManager;
class CSourceDocument;

// Update hints of the source documents and views (the hint object: CDocHint).
inline constexpr int kHintDocLoaded = 14, kHintLiveDebug = 16, kHintSaved = 19, kHintTrigger = 32,
                     kHintClearDebugMarks = 34, kHintTriggerRef = 35, kHintWhichView = 36, kHintBreakpoint = 37,
                     kHintExecution = 39, kHintClearExecution = 41;
// Commands of the source views.
inline constexpr int ID_EDIT_GOTOLINE = 32961, ID_QUICK_WATCH = 33021, ID_ADD_TO_DEBUG_WINDOW = 33378;

class CSourceDocument : public CPOUDocument {
public:
    CSourceDocument();
    CCrystalTextBuffer& Buffer() { return m_buffer; }
    // IL 0, ST 3, a plain source 7.
    virtual int GetSourceLanguage() const { return kSourcePlain; }
    // The pseudo path's suffix of the document (".$$IL$$", ".$$ST$$"); empty for a plain source.
    virtual std::wstring GetSuffix() const { return {}; }

    bool DoOpenDocument(const wxString& file) override;
    // The body into the object (joined with LF, checked for compiler keywords, with a new modification
    // date); the frame is told with WM_POU_SAVED. True when there was nothing to store.
    bool StoreToObject();
    // File > Save: the write-back, then the variables' snapshot.
    bool Save() override;
    bool IsStored() const { return m_stored; }
    // The keyword check with its message box; false when the text is refused.
    bool CheckSourceKeywords(const std::wstring& text);
    // Where the refusal's message goes (tests; else a message box of the frame).
    static void SetMessageHook(std::function<void(const std::wstring&)> hook);

private:
    class CSampleTextBuffer : public CCrystalTextBuffer {
    public:
        explicit CSampleTextBuffer(CSourceDocument& doc) : m_doc(doc) {}
        void SetModified(bool modified) override;

    private:
        CSourceDocument& m_doc;
    };
    CSampleTextBuffer m_buffer;
    bool m_stored = false;
    wxDECLARE_DYNAMIC_CLASS(CSourceDocument);
};

class CILDocument : public CSourceDocument {
public:
    int GetSourceLanguage() const override { return kSourceIL; }
    std::wstring GetSuffix() const override { return L".$$IL$$"; }

private:
    wxDECLARE_DYNAMIC_CLASS(CILDocument);
};

class CSTDocument : public CSourceDocument {
public:
    int GetSourceLanguage() const override { return kSourceST; }
    std::wstring GetSuffix() const override { return L".$$ST$$"; }

private:
    wxDECLARE_DYNAMIC_CLASS(CSTDocument);
};

// The toolkit-free side of a source view in its window: marks, colours, the smart highlight's language.
class CSourceEditView : public CWxEditView {
public:
    CSourceEditView(CEditViewWnd& window, bool st);
    CSourceMarks& Marks() { return m_marks; }
    CSourceLanguage* Language() { return m_language; }
    bool IsST() const { return m_st; }
    int LineMarkImage(std::uint32_t flags) const override;
    void GetLineAttributes(int line, qe::COLORREF& background, qe::COLORREF& text, bool& fillToEnd) const override;
    // The editor colours of the graphic settings (the profile's "GraphicSettings").
    void ApplyEditorColors();

private:
    bool m_st;
    CSourceLanguage* m_language = nullptr;
    CSourceMarks m_marks;
    qe::COLORREF m_triggerColor = 0, m_breakpointColor = 0;
};

// The window of a source view.
class CSourceEditWnd : public CEditViewWnd, public ISymbolAtFocus, public IFrameMessageWindow {
public:
    CSourceEditWnd(wxWindow* parent, bool st);
    CSourceEditView& SourceView() { return static_cast<CSourceEditView&>(View()); }
    void SetDocument(CSourceDocument* doc) { m_doc = doc; }
    CSourceDocument* GetDocument() const { return m_doc; }
    bool GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression) override;
    // The ST expression under a point of a line (base: none; the ST view answers).
    bool GetExpressionAt(const std::wstring& line, int index, std::wstring& expression, CPlcObject*& object);
    // The data tip's handshake (WM_APP_DATATIP).
    long OnDataTip(int lParam);
    TFXDataTip& DataTip() { return m_tip; }
    // Go to line: 1-based, beyond the end the last line; 0 or less nothing.
    void GoToLine(int line);
    // Text, or the name of a copied variable ("ClpPlcObj": a handle of the variables' copy list; a stale or
    // foreign handle inserts nothing).
    std::optional<std::wstring> DroppedText(const qe::DataObject& data) override;
    // The "TEXT" context menu.
    static wxMenu* CreateTextPopup();
    // WM_APP_GETTRIGGERPOS from the POU child: while the view has the focus, the record gets the object's full
    // path and the caret line (IL: the 1-based line, flags 5; ST: the line's pragma reference, flags 20); 1 when
    // it was filled. Other frame messages are not this window's (0).
    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // The position question answered without the focus test (the message handler's work).
    bool FillDebugPosition(struct DEBUGPOSREC& record);

private:
    void OnKey(wxKeyEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnTextContextMenu(wxContextMenuEvent& event);
    CPrjManager* PrjManager() const;

    CSourceDocument* m_doc = nullptr;
    TFXDataTip m_tip;
    std::wstring m_tipWord;
};

class CSourceView : public CTextFileView {
public:
    void OnUpdate(wxView* sender, wxObject* hint) override;
    CSourceEditWnd* SourceWindow() const { return static_cast<CSourceEditWnd*>(Window()); }
    bool OnCreate(wxDocument* document, long flags) override;
    bool OnClose(bool deleteWindow) override;

protected:
    virtual bool IsST() const { return false; }
    wxWindow* CreateViewFrame(wxDocument* document) override;
    CCrystalTextBuffer* DocumentBuffer(wxDocument* document) override;
    CEditViewWnd* CreateEditWindow(wxWindow* parent) override;

private:
    void OnGotoLine(wxCommandEvent& event);
    void OnUpdateGotoLine(wxUpdateUIEvent& event);
    void OnWatchCommand(wxCommandEvent& event);
    void OnUpdateWatchCommand(wxUpdateUIEvent& event);
    wxDECLARE_DYNAMIC_CLASS(CSourceView);
    wxDECLARE_EVENT_TABLE();
};

class CILView : public CSourceView {
private:
    wxDECLARE_DYNAMIC_CLASS(CILView);
};

class CSTView : public CSourceView {
protected:
    bool IsST() const override { return true; }

private:
    wxDECLARE_DYNAMIC_CLASS(CSTView);
};

// Puts the IL and ST editors in place of their templates' stand-ins (before the templates are made).
void RegisterSourceEditors();
