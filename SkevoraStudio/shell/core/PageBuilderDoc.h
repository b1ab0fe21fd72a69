#pragma once
// The page editor's document without a toolkit: one page of the page project, or its frame set, edited on a
// private working copy. The page window and the page objects change the copy; the document keeps the objects
// inserted and deleted since the last commit, records undo snapshots (the copy's XML) and writes the copy back
// into the project model when the user saves, closes the page or the project is saved. It is also the service
// provider of the page objects (CPageObjIntf) and the value lists of their drop-down properties (CPropIntf).
//
// The wxDocument of the plug-in (gui/PageBuilderDocWx) holds one and forwards the framework's calls; the view's
// rules (PageBuilderViewCore.h) and the tests drive it directly. Everything runs on the user-interface thread.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/UndoRedoList.h"
#include "QeScreenWidgets/PageObjIntf.h"
#include "SkevoraStudio/shell/core/PageValueDialogs.h"
#include "os/MessageTarget.h"

class CPageManager;

namespace skevora {

class CDocumentPaths;
class CPageBuilderDoc;
class CPageWndCore;

// The suffix of a page document's pseudo path (resource 5316).
inline constexpr const wchar_t* kPageDocSuffix = L".$$PAG$$";

// Update hints of the page document's views.
enum PageUpdateHint {
    HINT_WRITE_PAGE_CODE = 2, // the view writes its page objects into their models
    HINT_CLOSING = 3,         // the view clears the property panes
    HINT_RELOAD = 9,          // the view rebuilds the page window from the working object
};

// What a page document needs of the application around it.
class CPageDocHost {
public:
    virtual CPageManager* GetPageManager() = 0;
    // The application's main window (the frame's messages 0x2B10 ... 0x2B31); null when none.
    virtual qe::MessageTarget* GetMainWindow() = 0;
    // A message box over the main window: the text, MB_* flags; the button pressed.
    virtual int MessageBox(const std::wstring& text, unsigned flags) = 0;
    // Every open page document, this one included.
    virtual std::vector<CPageBuilderDoc*> GetPageDocuments() = 0;
    // Closes a page document and its windows (the document is deleted).
    virtual void CloseDocument(CPageBuilderDoc& document) = 0;
    // The object a pseudo path names (enuDocType 0); null when none.
    virtual void* ResolvePagePath(const std::wstring& path) = 0;
    virtual IPageValueDialogs* GetValueDialogs() = 0;
    // The views of the document re-read the page; object: the hint's object (null for none).
    virtual void UpdateAllViews(CPageBuilderDoc& document, int hint, CPageCodeObj* object) = 0;
    // The document's title changed (its name, and "*" while modified).
    virtual void TitleChanged(CPageBuilderDoc&) {}

protected:
    ~CPageDocHost() = default;
};

// Result of opening a pseudo path.
enum class PageOpenResult {
    Opened,  // the page or frame set is being edited
    Default, // not a page document's path: the framework's default opening decides
    Failed,  // the number names nothing (0, a made-up, stale or foreign handle)
};

class CPageBuilderDoc : public CPropIntf, public CPageObjIntf {
public:
    explicit CPageBuilderDoc(CPageDocHost& host);
    ~CPageBuilderDoc() override;
    CPageBuilderDoc(const CPageBuilderDoc&) = delete;
    CPageBuilderDoc& operator=(const CPageBuilderDoc&) = delete;

    // ---- the framework's document
    PageOpenResult OnOpenDocument(const std::wstring& path);
    // The working object's name, "*" appended while modified.
    std::wstring GetTitle() const;
    void SetModifiedFlag(bool modified);
    bool IsModified() const { return m_modified; }
    // Writes a modified copy back; always true (closing goes on).
    bool SaveModified();
    // The views clear the property panes (hint 3).
    void OnCloseDocument();

    // ---- the working copy
    bool AddInsertedObject(CPageCodeObj* object);
    bool AddDeletedObject(CPageCodeObj* object);
    // Files the inserted objects into the working object and removes (deletes) the deleted ones.
    void CommitObjectChanges();
    // Unless a guard is set: commit, then a snapshot (an equal consecutive one is not kept twice).
    void RecordSnapshot();
    // The copy into the project model: commit, the source's CopyData, not modified, views write hint 2.
    bool WriteBackPage();
    std::wstring GetPageName() const;
    bool IsFrameset() const;
    CPageCodeWnd* GetSourceObject() const { return m_source; }
    CPageCodeWnd* GetWorkingObject() const { return m_working; }
    // The working object as the undo history stores it.
    std::wstring WorkingXml() const;

    // ---- undo history (the view's commands)
    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }
    bool Undo();
    bool Redo();
    CUndoRedoList& History() { return m_undo; }

    // ---- guards: no snapshot while any is set
    bool IsOpening() const { return m_opening; }
    bool IsGuarded() const { return m_opening || m_reloading || m_restoring; }
    void SetReloading(bool on) { m_reloading = on; }
    void SetRestoring(bool on) { m_restoring = on; }

    // The page window (set by the view when it creates it; null before and after).
    void SetPageWnd(CPageWndCore* wnd) { m_pageWnd = wnd; }
    CPageWndCore* GetPageWnd() const { return m_pageWnd; }
    CPageManager* GetPageManager() const;
    CPageDocHost& Host() { return m_host; }

    // ---- CPropIntf
    const PROP_VAL* GetPropertyValues(const wchar_t* name, int& count) override;

    // ---- CPageObjIntf
    CPageObjFont* GetFont(const wchar_t* name) override;
    CPageObjBitmap* GetBitmap(const wchar_t* name) override;
    CPageImgList* GetImageList(const wchar_t* name) override;
    CPageCodeWnd* GetCurrentPage() override { return m_working; }
    CPropIntf* GetPropIntf() override { return this; }
    bool ResizeChildWnd(const wchar_t* name, int value) override;
    bool IsNameUnique(const wchar_t* name) override;
    bool IsIdUnique(int id) override;
    bool IsTouchScrSupp() override;
    bool HasJoyPad() override;
    bool UseTransparency() override;
    CSize GetScreenDim() override;
    CSize GetGridDimension() override;
    CPoint GetNearGridPoint(CPoint point) override;
    void UpdateView(bool modified) override;
    void UpdateProperties(CPageObj* object) override;
    COLORREF IsTransparentColor(COLORREF colour, bool* transparent) override;
    COLORREF GetTransparentColor() override;
    COLORREF GetGridColor() override;
    CPageObjFont* GetTitleBarFont() override;
    COLORREF GetTitleBarColor() override;
    COLORREF GetTitleBarBackColor() override;
    COLORREF GetPageBkgndColor() override;
    bool BrowseValue(CPageObj* object, const std::wstring& name, std::wstring& value) override;
    std::wstring SearchResString(const wchar_t* id) override;
    CPageEnum* FindPagesEnum(const wchar_t* name) override;
    bool IsExplicitNameOfParam(const std::wstring& text) override;
    CPageCodeActionIntf* GetActionIntf() override;
    int GetAppearanceID(const wchar_t* name) override;
    std::wstring GetAppearanceName(int id) override;
    int GetCurrLanguage() override;
    std::wstring GetVarType(const std::wstring& name) override;
    bool GetParamLimits(const std::wstring& name, std::wstring& minimum, std::wstring& maximum,
                        std::wstring& format) override;
    CPlcObjList* GetGlobVarsList() override;
    CPlcObjList* GetTargetVarsList() override;
    CPlcObjList* GetExpoVarsList() override;
    CPlcObjList* GetPageLocalVars(CPageCodeObj* page) override;
    bool NotifyFramesetChanged() override { return SaveModified(); }
    bool GetSetElemInfo(const std::wstring& name, SetElemInfo& info) override;
    std::wstring GetSetElemText(const std::wstring& reference) override;
    bool GetSetElemLimits(const std::wstring& name, SetElemLimits& limits) override;
    std::wstring GetCustomFormat(const std::wstring& name) override;
    void SetSelectionOrder(CPageObj* object, int order) override;

    // The records a list returned last (tests read them); the named list's records.
    const std::vector<PROP_VAL>& ValueList(const std::wstring& name) const;

private:
    struct NamedList {
        std::wstring name;
        std::vector<PROP_VAL> records;
    };
    NamedList& List(const wchar_t* name);
    const PROP_VAL* Answer(NamedList& list, int& count);
    void FillOpenLists();
    void Snapshot();
    bool StepHistory(bool undo);
    // BrowseValue's dialogs.
    bool RunDialog(ValueDialogRequest request, std::wstring& value);
    bool BrowseFormat(CPageObj* object, const std::wstring& name, std::wstring& value);
    bool BrowseLimits(const std::wstring& name, std::wstring& value);
    bool BrowseTrack(CPageObj* object, const std::wstring& name, std::wstring& value);
    CPageObj* SingleSelection(bool& fault);

    CPageDocHost& m_host;
    CPageWndCore* m_pageWnd = nullptr;
    CPageObj* m_browsed = nullptr; // the object BrowseValue runs for
    std::vector<CPageCodeObj*> m_inserted;
    std::vector<CPageCodeObj*> m_deleted;
    CPageCodeWnd* m_source = nullptr;
    CPageCodeWnd* m_working = nullptr;
    std::unique_ptr<CPageCode> m_model;
    std::vector<NamedList> m_lists;
    CUndoRedoList m_undo;
    bool m_opening = false;
    bool m_reloading = false;
    bool m_restoring = false;
    bool m_modified = false;
};

} // namespace skevora
