#pragma once
// Find in project: an error list whose entries are the results, each with the PLC link of its place. The
// search engine comes with the find-in-project feature; until then a find yields no result.
#include <string>

#include "QeTranslator/PlcErrors.h"

class COutWindow;
class CPlcObjList;
class CPrjSymbols;

namespace prj {
using SearchFlags = unsigned;
}

class CFindManager : public CPlcErrors {
public:
    CFindManager(CPrjSymbols* symbols, COutWindow* window) : m_symbols(symbols), m_window(window) {}
    // Text, whole word, match case, flags, location, objects, scope; the number of results.
    int FindInPrj(const std::wstring&, bool, bool, prj::SearchFlags, int, const CPlcObjList*, const std::wstring&)
    {
        Reset();
        return 0;
    }
    int NumFinds() const override { return CPlcErrors::NumFinds(); }
    int GetResultSetId() const { return m_resultSetId; }
    // The results document (root "findResults").
    std::wstring GetResultsXML() const { return L"<findResults/>"; }

private:
    CPrjSymbols* m_symbols;
    COutWindow* m_window;
    int m_resultSetId = 0;
};
