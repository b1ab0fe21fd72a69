#pragma once
// The sets editor's document (pseudo path handle + ".$$SETS$$"): it works on the project's set itself. Its layout
// follows the set: an array set (one array variable, offset and size), a "STRINGS" set (string ids and visibility)
// or any other ("VARIANT": variables or device parameters with format, alignment, limits, visibility and
// selectability). It also holds what the view's buttons, cell buttons and drops do to the set.
#include <string>

#include "QeBase/Enum.h"
#include "SkevoraStudio/resources/editors/core/GridDocument.h"

class CPageSet;
class CPlcVar;
class CParameter;

namespace skevora {

enum class SetLayoutKind { Array, Strings, Variant };

class CSetsDoc : public CGridDocument {
public:
    explicit CSetsDoc(CEditorHost& host);

    bool OnOpenDocument(const std::wstring& path) override;
    std::wstring GetTitle() const override;

    const CEnum* GetEnum(int row, int col) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int SetElemI(int row, int col, int index, int flag) override;
    int GetElemI(int row, int col, int& value) override;
    int AllowEdit(int row, int col) override { return row >= 0 && row < GetRecordNum() && col >= 0 && col < ColumnCount(); }
    int GetRecordNum() override;

    CPageSet* Set() const { return m_set; }
    SetLayoutKind Layout() const;
    int ColumnCount() const;

    // Insert (36025, not on an array set) at the row after the selection, or 0 without one; Remove (36026).
    bool Insert(int selectedRow);
    bool Remove(int row);
    // The radio buttons "VARIANT" and "STRINGS": after question 5107 (not Cancel) the type changes and the set is
    // emptied (hints 13, 12). False when nothing changed.
    bool ChangeType(const std::wstring& type);
    // The check boxes: "Dynamic" flips the flag (hint 13); "Array" asks 5107 and makes or unmakes an array set.
    void ToggleDynamic();
    bool ToggleArray();

    // After a cell button's variable or parameter choice on a VARIANT set's column 0, 3 or 4 (column 0 also sets
    // format, alignment and, for a parameter, the limits); the name is written into the column.
    bool ApplyChosenName(int row, int col, const std::wstring& name);
    // The format a variable of that IEC type shows: "%s" for STRING, the target's real format (or "%f") for REAL,
    // "%d" for every other; and its alignment: "Left" for STRING, else "Right".
    std::wstring DefaultFormat(const std::wstring& iecType) const;
    static std::wstring DefaultAlign(const std::wstring& iecType);

    // Drops: a variable or a parameter at the row after the selection (0 without one); false when refused (the
    // refusals with message 5099 show it). The row the cursor goes to, through the out argument.
    bool DropVariable(const CPlcVar& variable, int selectedRow, int& cursorRow);
    bool DropParameter(const CParameter& parameter, int selectedRow, int& cursorRow);

private:
    bool SetText(int row, int col, const std::wstring& text);
    void Refused5099(const std::wstring& first, const std::wstring& second);

    CPageSet* m_set = nullptr;
    CEnum m_alignments;
};

} // namespace skevora
