#pragma once
// The macro editors' data without a toolkit: the working copy of a macro's parameters that the parameter grid
// shows and edits (two columns, the name and the description), and what storing writes back into the macro.
#include <string>

#include "QeTranslator/PlcObjList.h"

class CPlcMacro;
class CPlcVar;

namespace macroedit {

inline constexpr int kColName = 0, kColDescription = 1;
inline constexpr const wchar_t* kDuplicateName = L"Error: duplicated macro parameter name";

// The answer to a cell edit: refused values keep the cell's old value; `modified` when the working copy changed.
struct CellEdit {
    bool accepted = true;
    bool modified = false;
    std::wstring error; // shown as an error box when not empty
};

class CMacroParams {
public:
    CMacroParams() = default;
    CMacroParams(const CMacroParams&) = delete;
    CMacroParams& operator=(const CMacroParams&) = delete;

    // The working copy becomes copies of the macro's parameters.
    void Load(const CPlcMacro& macro);
    int Count() const { return static_cast<int>(m_params.GetCount()); }
    CPlcVar* At(int row) const;
    const CPlcObjList& List() const { return m_params; }

    // Column 0 the name, column 1 the description, other columns empty; false for a row without parameter.
    bool GetCell(int row, int column, std::wstring& text) const;
    // A name taken by another parameter (compared with regard to case) is refused; the own name is accepted
    // and changes nothing; every ";" of a description becomes a blank; other columns are accepted unchanged.
    CellEdit SetCell(int row, int column, const std::wstring& text);

    // A new parameter at the end: a copy of the variable under `uniqueName`, or without one a default
    // variable with an empty name. Answers the new parameter.
    CPlcVar* Add(const CPlcVar* from, const std::wstring& uniqueName);
    // False for a row outside the list.
    bool Delete(int row);
    // The row of the first parameter with this name (the project's case rule), -1 when none or empty.
    int Find(const std::wstring& name) const;

    // The body and copies of the working list into the macro, which then reprocesses its body.
    void Store(CPlcMacro& macro, const std::wstring& body) const;

private:
    CPlcObjList m_params{false, L"Macro parameters"};
};

} // namespace macroedit
