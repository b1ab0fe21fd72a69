#pragma once
// The common part of the designer's grid editors' documents (string table, enumerations, expressions, font styles,
// image lists, sets, variables): the grid's data interface, the modified flag that marks the page project, the
// title the document recomputes, the hints to its views, and the commit into the page project model.
//
// A working-copy document (string table, enumerations, image lists) writes its rows into the model in SaveModified;
// a document on the model itself changes the model at every accepted edit and SaveModified only clears its flag.
// Nothing is ever written to the pseudo path a document is opened by.
#include <functional>
#include <string>

#include "QeCellGrid/EditGridIntf.h"
#include "SkevoraStudio/resources/editors/core/EditorHost.h"

namespace skevora {

// Document-to-view hints.
enum class EditorHint : int {
    DataLoaded = 1,
    VariableAdded = 4,
    VariablesLoaded = 5,
    VariableRemoved = 6,
    StringAdded = 7,
    StringRemoved = 8,
    RecordAdded = 10,
    RecordRemoved = 11,
    SetLayout = 12,
    SetType = 13,
};

class CGridDocument : public CEditGridDataIntf {
public:
    explicit CGridDocument(CEditorHost& host) : m_host(host) {}
    ~CGridDocument() override = default;
    CGridDocument(const CGridDocument&) = delete;
    CGridDocument& operator=(const CGridDocument&) = delete;

    // Opens the object the pseudo path names; false (the document stays empty) without a page project or object.
    virtual bool OnOpenDocument(const std::wstring& path) = 0;
    // The window title: the editor's caption, the object, "*" while modified.
    virtual std::wstring GetTitle() const = 0;
    // Writes a working copy into the model when modified and clears the flag; false when the text could not be
    // kept (the window then stays open).
    virtual bool SaveModified();
    // Nothing is written to a pseudo path.
    bool OnSaveDocument(const std::wstring&) { return false; }

    bool IsModified() const { return m_modified; }
    // Stores the flag, tells the title listener and, when set, marks the page project modified (0x2B11, lParam 1).
    virtual void SetModifiedFlag(bool modified = true);

    // The views' listener of hints (hint, row; -1 for none) and the title's listener.
    std::function<void(EditorHint, int)> onUpdate;
    std::function<void(const std::wstring&)> onTitle;

    CEditorHost& Host() const { return m_host; }
    const std::wstring& GetPathName() const { return m_path; }

protected:
    void UpdateAllViews(EditorHint hint, int row = -1);
    void TitleChanged();
    // The model's page manager when a page project is open, else null.
    CPageManager* OpenProject() const;
    // "*" while modified, else empty.
    std::wstring ModifiedMark() const { return m_modified ? L"*" : L""; }

    std::wstring m_path;

private:
    CEditorHost& m_host;
    bool m_modified = false;
};

// The decimal text of a number, as the grids show integers; and the integer a typed text starts with (leading
// blanks and a sign allowed; 0 without digits).
std::wstring DecimalText(long long value);
long long LeadingInteger(const std::wstring& text);

} // namespace skevora
