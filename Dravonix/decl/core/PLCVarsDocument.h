#pragma once
// CPLCVarsDocument: the data behind every table of variables: the project's global variable list, one variable
// group, or the local declarations of one POU (program, function block, function, method). It is the grid's
// data interface over rows that point at live variables of the model, so every cell edit changes the model at
// once; it keeps a snapshot of the last saved state to put back when the user discards changes, the declaration
// text, and the checks of names, types and initial values. Rows are added, deleted and copied here too (with
// the clipboard formats "ClpPlcObj" and "ClpPlcObjList").
//
// No message box is shown here: the document sends update hints to its owner's views, which show them. The
// owning document (a POU's editor document or the global variables document) implements CVarsOwnerIntf; the
// main frame's services come through CFrameServicesIntf. Toolkit-free: tests drive it on real projects.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/decl/core/VarsTypes.h"
#include "QeBase/Enum.h"
#include "QeCellGrid/EditGridIntf.h"
#include "QeTranslator/IECTextVarManager.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVarIECDeclaration.h"
#include "text/core/TextBuffer.h"

class CFrameServicesIntf;
class CPlcGlobalVars;
class CPlcObject;
class CPlcProgram;
class CPlcVar;
class CPlcVarGroup;
class CPrjManager;
class CPrjSymbols;

// The owning document as the variables data sees it.
class CVarsOwnerIntf {
public:
    virtual ~CVarsOwnerIntf() = default;
    virtual bool IsVarsReadOnly() const = 0;
    virtual void SetVarsModified(bool modified) = 0;
    // The platform's update of all views: hint and hint object (see VarsHint).
    virtual void UpdateVarsViews(int hint, void* object) = 0;
    // The name of the POU the owning document edits (empty for the global variables document).
    virtual std::wstring GetOwnerPOUName() const { return {}; }
    // A click in a POU's table: the main frame's debug context becomes the POU (its full name).
    virtual void OnVarsActivePOU(const std::wstring& /*pouName*/) {}
    // The document's save question (Ctrl+S in the declaration text); false when the user cancelled.
    virtual bool AskSaveModified() { return true; }
};

class CPLCVarsDocument;
// A document that embeds variables data: every POU document, and the global variables document (the list or
// one group). The frame's services find them through it.
class CVarsDataHolder {
public:
    virtual ~CVarsDataHolder() = default;
    virtual CPLCVarsDocument* GetVarsData() const = 0;
    // The global variables document (of the list or of a group), not a POU's.
    virtual bool IsGlobalVarsDocument() const { return false; }
};

class CPLCVarsDocument : public CEditGridDataIntf {
public:
    // The declaration text buffer: setting it modified marks the declaration as held in text form and tells
    // the owning document.
    class CPLCVarsTextBuffer : public CCrystalTextBuffer {
    public:
        explicit CPLCVarsTextBuffer(CPLCVarsDocument& document) : m_document(document) {}
        void SetModified(bool modified) override;

    private:
        CPLCVarsDocument& m_document;
    };

    CPLCVarsDocument(CPrjManager* manager, CFrameServicesIntf* frame);
    ~CPLCVarsDocument() override;
    CPLCVarsDocument(const CPLCVarsDocument&) = delete;
    CPLCVarsDocument& operator=(const CPLCVarsDocument&) = delete;

    // ---- owner and the documents that get the same hints
    void SetOwner(CVarsOwnerIntf* owner) { m_owner = owner; }
    CVarsOwnerIntf* GetOwner() const { return m_owner; }
    CFrameServicesIntf* GetFrame() const { return m_frame; }
    void AddHintDocument(CVarsOwnerIntf* document);
    void RemoveHintDocument(CVarsOwnerIntf* document);

    // ---- loading. A missing argument is an internal error; a document already loaded is loaded again (the
    // rows and the scope rebuilt), so documents reload after the model changed under them.
    bool LoadFromList(CPlcGlobalVars* list, bool takeSnapshot);
    bool LoadFromGroup(CPlcVarGroup* group, bool takeSnapshot);
    bool LoadFromPOU(CPlcProgram* pou, bool takeSnapshot);
    bool TakeWorkingCopy();
    // Puts the snapshot back into the model and rebuilds the rows from it. For a POU the copy replaces the POU
    // (through the frame); the document then shows the copy, and the replaced POU is kept until the document
    // goes (views and documents may still point at it).
    bool StoreWorkingCopy();

    // ---- what is shown
    Layout GetLayout() const;
    CPlcGlobalVars* GetGlobalVars() const { return m_list; }
    CPlcVarGroup* GetGroup() const { return m_group; }
    CPlcProgram* GetPOU() const { return m_pou; }
    // The list, group or POU (the object the declaration text belongs to, or the list).
    CPlcObject* GetScopeObject() const;
    CPrjManager* GetPrjManager() const { return m_manager; }
    const std::vector<CPlcVarData>& GetRows() const { return m_rows; }
    std::vector<CPlcVarData>& Rows() { return m_rows; }
    int GetRowCount() const { return int(m_rows.size()); }
    const CEnum& GetGroupEnum() const { return m_groupEnum; }
    CEnum& GroupEnum() { return m_groupEnum; }
    // The columns of the layout (for the grid).
    std::vector<EG_COLUMN> GetColumns() const;
    int GetColumnKind(int column) const;

    // ---- grid data slots
    void ReleaseDataSource() override;
    std::shared_ptr<const qe::DataObject> GetDataSource(int row, int col) override;
    int GetColType(int row, int col) override;
    const CEnum* GetEnum(int row, int col) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int SetElemI(int row, int col, int value, int flag) override;
    int GetElemI(int row, int col, int& value) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int AllowEdit(int row, int col) override;

    // ---- rows
    int FindVariable(const std::wstring& name) const;
    int FindRowByName(const std::wstring& name) const;
    CPlcVar* GetVariableAtRow(int row);
    bool IsResultRow(int row) const;
    void SetMultiSet(bool on) { m_multiSet = on; }
    bool IsMultiSet() const { return m_multiSet; }
    void SetCopyCommand(bool on) { m_copyCommand = on; }
    bool IsDragSource() const { return m_dragSource; }

    // ---- sorting; the column and direction are one setting of every variables table
    bool SortByColumn(int column);
    static void GetSortState(int& columnKind, bool& descending);
    static void ResetSortState();

    void ApplyGroupList();
    // Rebuilds the pin lists from the rows' pin numbers. Each section's pins must be exactly 0..n-1, else an
    // internal error and nothing changes.
    bool ReorderPins();
    void SyncResultName(int row);
    bool NameUnnamedInstance(CPlcObject* block, const std::wstring& name);
    bool RenameFromObject(CPlcObject* renamed, CPlcObject* oldCopy);

    // ---- names
    bool ValidateName(const std::wstring& name, bool messages);
    bool IsNameFreeInPOU(const std::wstring& name);
    // The declaration text's name check: a valid name that is free, or one of the scope's own variables.
    bool ValidateTextName(const std::wstring& name);
    bool SymbolExists(const std::wstring& name);

    // ---- declaration text
    bool IsDeclarationTextActive() const;
    bool SetDeclarationTextActive(bool active);
    std::wstring GetDeclarationText() const;
    void LoadDeclarationText();
    bool RegenerateDeclarationText(std::wstring& text);
    // False with the error text "<message>, near line L, column C" for a syntax error; the text is stored in
    // any case and marked valid only when it parsed.
    bool ParseDeclarationText(const std::wstring& text, std::wstring& error);
    CPLCVarsTextBuffer& GetTextBuffer() { return m_text; }
    struct TextFont {
        std::wstring face;
        int tenthsOfPoint = 100;
    };
    void CreateTextFont();
    const TextFont& GetTextFont() const { return m_font; }

    void NotifyViews(int hint, void* object);
    void NotifyOwner(CPlcObject* variable);

    // ---- adding, deleting and copying (VarsRows.cpp)
    // Insert (no source), paste (paste flag: from the clipboard) or drop (source object). The number of
    // variables added; 0 when nothing was.
    int NewVariable(CPlcObject* source, bool paste, bool validate, const std::wstring* name = nullptr);
    CPlcVar* AddVariable(const CPlcVar* var, const std::wstring* description, bool notify);
    bool DeleteRow(int row, bool notify);
    // Deletes the selected rows (the highest row first, each once); result rows are skipped and reported.
    int DeleteSelectedRows(bool& skippedResult);
    bool DeleteVariable(const std::wstring& name);
    int NextPinIndex(const CPlcVar* var) const;
    bool CanDropObject(const CPlcObject* object) const;
    // The object a drag of this process carries ("ClpPlcObj"), null for other data or a stale handle.
    static CPlcObject* DraggedObject(const qe::DataObject& data);
    // A drop of the data is taken: not while these rows are dragged, and only an object CanDropObject takes.
    bool CanAcceptDrop(const qe::DataObject& data) const;
    // The data of the selected rows for the view's Copy command (its own program-wide list).
    std::shared_ptr<const qe::DataObject> BuildCopyData();
    // The message id the view shows for the last refused paste (0 when none): 292 "no free space".
    unsigned TakePasteMessage()
    {
        const unsigned id = m_pasteMessage;
        m_pasteMessage = 0;
        return id;
    }

private:
    bool BeginLoad(const void* scope);
    void BuildListRows();
    void BuildGroupRows();
    void BuildPOURows();
    void Rebuild();
    bool IsPOUScope() const { return m_pou != nullptr; }
    void MarkModified();
    // The write for the row, or with the multi-set flag for every selected row (n: 1, 2, ...; 0 for one row).
    int WriteRows(int row, const std::function<int(int row, int n)>& write);
    // One cell write without the multi-set repetition.
    int SetElemSOne(int row, int kind, const std::wstring& text);
    int SetElemIOne(int row, int kind, int value);
    int SetSection(int row, int section);
    int SetGroupValue(int row, int value);
    int SetAttribute(int row, int gridValue);
    int AskMappingReset(int hint);
    CPlcObjList* SectionList(int section, const CPlcVar* var) const;
    bool InitEditable(const CPlcVar& var);
    std::shared_ptr<const qe::DataObject> BuildDataSource(bool copyCommand);
    bool AddToModel(CPlcVar* var, int section);
    bool PasteOne(CPlcObject* source);
    bool CreateVariable(CPlcObject* source, bool paste, bool validate, const std::wstring* name);
    bool ReallocatePasted(CPlcVar* var);
    void UpdateDeclarationTextAdd(const CPlcVar& var);
    void NotifyRowsChanged();

    bool m_copyCommand = false;
    bool m_multiSet = false;
    CPrjManager* m_manager;
    CFrameServicesIntf* m_frame;
    CPLCVarsTextBuffer m_text;
    std::unique_ptr<CPrjSymbols> m_symbols;
    std::shared_ptr<const qe::DataObject> m_dataSource;
    CVarsOwnerIntf* m_owner = nullptr;
    std::vector<CVarsOwnerIntf*> m_hintDocuments;
    bool m_sectionLayout = false;
    bool m_programLayout = false;
    CPlcGlobalVars* m_list = nullptr;
    CPlcProgram* m_pou = nullptr;
    CPlcVarGroup* m_group = nullptr;
    std::unique_ptr<CPlcObject> m_pouCopy;
    std::unique_ptr<CPlcObjList> m_snapshot;
    CPlcVarIECDeclaration m_groupDeclaration;
    std::vector<std::unique_ptr<CPlcObject>> m_replaced; // POUs a restore put out of the model
    std::uint16_t m_formatObj = 0;
    std::uint16_t m_formatList = 0;
    std::vector<CPlcVarData> m_rows;
    bool m_dragSource = false;
    bool m_addList = false;
    CEnum m_groupEnum;
    plc::CIECTextVarManager m_textManager;
    TextFont m_font;
    unsigned m_pasteMessage = 0;
};
