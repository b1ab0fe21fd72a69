#pragma once
// The POU text editors of the IDE: CSourceDocument (a POU document over a text buffer) with CILDocument and
// CSTDocument (templates 212 ".$$IL$$" and 230 ".$$ST$$", opened by the object's pseudo path: the body is
// read from the PLC object and written back into it on save), and their views CILView and CSTView: an edit
// view with the IL or ST colouring, the editor colours of the graphic settings, debug marks, the execution
// line, go to line, delete line, the "TEXT" context menu and the data tip, live values (the data tip and quick
// watch read through the main frame's watch manager while the project is in live debug), the frame's messages.
#include <memory>
#include <string>

#include <wx/timer.h>

#include "Dravonix/shell/gui/FrameMessageWindow.h"
#include "Dravonix/debugwin/gui/DataTip.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "text/core/SourceLanguages.h"
#include "text/core/SourceLogic.h"
#include "text/gui/EditViewWnd.h"
#include "text/gui/TextFileDocument.h"
#include "text/model/Completion.h"
#include "os/Gdi.h"

class CAutoCompleteList;
class CPrjManager;
class CSourceDocument;
class STVarGenerator;
class CWatchManager;
namespace qe {
class WindowMessageTarget;
}

// Update hints of the source documents and views (the hint object: CDocHint).
inline constexpr int kHintDocLoaded = 14, kHintLiveDebug = 16, kHintSaved = 19, kHintTrigger = 32,
                     kHintClearDebugMarks = 34, kHintTriggerRef = 35, kHintWhichView = 36, kHintBreakpoint = 37,
                     kHintExecution = 39, kHintClearExecution = 41, kHintRestartLive = 102;
// Commands of the source views; 33128 (leave full screen) goes to the main frame on Escape.
inline constexpr int ID_EDIT_GOTOLINE = 32961, ID_QUICK_WATCH = 33021, ID_ADD_TO_DEBUG_WINDOW = 33378,
                     ID_QUERY_REFERENCE = 33086, ID_LEAVE_FULL_SCREEN = 33128, ID_ADD_TO_WATCH = 33383;
// The frame's "Add symbol to watch" (F8), which "Add to watch" of the popup carries out.
inline constexpr int ID_FRAME_ADD_WATCH = 32959;
// Quick watch reads its value this long after the watch thread started.
inline constexpr int kQuickWatchDelayMs = 250;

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
    // The save question of a closing document ("Save changes to '<name>' ?"); none for an unmodified document,
    // a project open read-only or in debug mode. No puts the variables' snapshot back.
    bool OnSaveModified() override;
    // The text font: the profile's "TxtFontName"/"TxtFontDim" ("Settings") for IL and ST, 8-point "Courier" for
    // a plain source; made again by ReloadFont.
    const qe::LOGFONT& GetTextFont() const { return m_font; }
    void ReloadFont();
    // A program or function block: its views may show live values.
    bool IsDebugCapable() const;
    // The SFC chart whose action this document edits (set by the chart's editor; null for a POU's body).
    void SetSFCChart(const CPlcProgram* chart) { m_sfcChart = chart; }
    // Whether more than one step of the chart runs the action (the object's name when the name is empty).
    bool IsSFCActionOfMultipleSteps(const std::wstring& name) const;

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
    qe::LOGFONT m_font;
    const CPlcProgram* m_sfcChart = nullptr;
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
    // The pointer rests on the selection: the window's data tip and reference query.
    std::function<void()> selectionHover, afterSelectionHover;
    void OnSelectionHover() override
    {
        if (selectionHover)
            selectionHover();
    }
    void AfterSelectionHover() override
    {
        if (afterSelectionHover)
            afterSelectionHover();
    }
    // A changed line was finished (Enter, or the caret left it): the automatic declaration's scan.
    std::function<void(const std::wstring& line, bool inComment)> lineCompleted;
    void OnLineCompleted(const std::wstring& line, bool inComment) override
    {
        if (lineCompleted)
            lineCompleted(line, inComment);
    }

private:
    bool m_st;
    CSourceLanguage* m_language = nullptr;
    CSourceMarks m_marks;
    qe::COLORREF m_triggerColor = 0, m_breakpointColor = 0;
};

// The window of a source view.
class CSourceEditWnd : public CEditViewWnd,
                       public ISymbolAtFocus,
                       public IFrameMessageWindow,
                       public CAutoCompleteInterface {
public:
    CSourceEditWnd(wxWindow* parent, bool st);
    ~CSourceEditWnd() override;
    CSourceEditView& SourceView() { return static_cast<CSourceEditView&>(View()); }
    // The document; an ST view's automatic declaration scans for its POU.
    void SetDocument(CSourceDocument* doc);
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

    // ---- live values
    // Switches the view's live values (the watch manager serves the data tip while on); force resets the
    // document's instance path.
    void SetLiveDebug(bool on, bool force);
    bool IsLive() const { return m_live; }
    // Where the watch manager sends WM_APP_WATCHREFRESH.
    qe::MessageTarget* WatchTarget() const;
    // WM_APP_WATCHREFRESH: the tip shows the values of this view's items; 1 when it did.
    long OnWatchRefresh();
    // Quick watch (33021): the selection or the word at the caret read once, 250 ms after the watch thread
    // started, and shown in the force value dialog.
    void QuickWatch();
    bool QuickWatchPending() const { return m_quickWatchTimer.IsRunning(); }
    // Where quick watch shows its value (tests; else the force value dialog).
    static void SetQuickWatchHook(std::function<void(const std::wstring& expression, const std::wstring& value)> hook);
    // Add to debug window (33378): the selection or the word at the caret to the frame's debug windows.
    void AddToDebugWindow();
    // The cross-reference query of a name (automatic when the project asks for it, or forced).
    void QueryReference(const std::wstring& name, bool force);
    // The selected text, else the word at the caret.
    std::wstring SelectionOrCaretWord();
    // The full POU name of the scope object (empty when it is no POU).
    std::wstring ScopePOUName() const;
    // The object the view's names are looked up from: the document's object, or the POU that owns it.
    CPlcObject* ScopeObject() const;
    // The document's font into the view.
    void ApplyDocumentFont();
    // ---- completion (the list lives in this window) and automatic declaration (ST)
    void InsertCompletion(const std::wstring& text, int typedLength) override;
    CPlcObject* GetScopeObject() override { return ScopeObject(); }
    CPlcObject* GetEditedObject() override;
    void ShowCompletion(int kind) override;
    void DeleteCharBefore() override;
    CAutoCompleteList* CompletionList() const { return m_completion; }
    STVarGenerator* VarGenerator() const { return m_varGenerator.get(); }

    // F1: the selection or the word at the caret is the help keyword.
    wxString GetHelpTextAtPoint(const wxPoint& point, wxHelpEvent::Origin origin) const override;

private:
    void OnKey(wxKeyEvent& event);
    bool BeforeChar(wxKeyEvent& event) override;
    bool BeforeKeyDown(wxKeyEvent& event) override;
    void OnLineCompleted(const std::wstring& line, bool inComment);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnTextContextMenu(wxContextMenuEvent& event);
    void OnQuickWatchTimer(wxTimerEvent& event);
    // The selection's text with tabs as blanks, trimmed.
    std::wstring TrimmedSelection();
    void OnSelectionHover();
    void AfterSelectionHover();
    // The view's frame is not the one shown, or is minimised: it shows no live values.
    bool IsHiddenFromLive() const;
    CPrjManager* PrjManager() const;
    CWatchManager* Watch() const;
    std::intptr_t ShowFoundPosition(std::intptr_t record);

    CSourceDocument* m_doc = nullptr;
    TFXDataTip m_tip;
    std::wstring m_tipWord;
    std::wstring m_tipLine;
    int m_tipIndex = 0;
    bool m_tipFromSelection = false;
    bool m_live = false;
    bool m_menuOpen = false;
    std::unique_ptr<qe::WindowMessageTarget> m_target;
    wxTimer m_quickWatchTimer;
    std::wstring m_quickWatchExpression; // as the watch manager keeps it
    std::wstring m_quickWatchName;       // as the user wrote it
    std::wstring m_queriedSelection;     // the selection the reference query was asked for last
    CAutoCompleteList* m_completion = nullptr;
    std::unique_ptr<STVarGenerator> m_varGenerator;
};

class CSourceView : public CTextFileView {
public:
    void OnUpdate(wxView* sender, wxObject* hint) override;
    CSourceEditWnd* SourceWindow() const { return static_cast<CSourceEditWnd*>(Window()); }
    bool OnCreate(wxDocument* document, long flags) override;
    bool OnClose(bool deleteWindow) override;

protected:
    virtual bool IsST() const { return false; }
    // The listing: the variables' declaration text, the object's description, its source, project, name and
    // type in the header.
    void PrepareListing(CILPrintManager& printer) override;
    wxWindow* CreateViewFrame(wxDocument* document) override;
    CCrystalTextBuffer* DocumentBuffer(wxDocument* document) override;
    CEditViewWnd* CreateEditWindow(wxWindow* parent) override;

private:
    void OnGotoLine(wxCommandEvent& event);
    void OnUpdateGotoLine(wxUpdateUIEvent& event);
    void OnWatchCommand(wxCommandEvent& event);
    void OnUpdateWatchCommand(wxUpdateUIEvent& event);
    void OnQueryReference(wxCommandEvent& event);
    void OnActivateView(bool activate, wxView* active, wxView* deactive) override;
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
