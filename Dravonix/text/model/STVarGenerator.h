#pragma once
// The automatic declaration's line scanner: a finished ST line is tokenised (outside a leading comment and
// without the parenthesised part) and every identifier that is no keyword, constant, enumeration value or known
// object is handed to the declaration dialog (the proposer), one after the other.
#include <functional>
#include <map>
#include <string>

#include "QeSyntax/Parser.h"

class CPlcObject;
class CPrjManager;

class STVarGenerator {
public:
    // Opens the declaration dialog for a name in the POU (proposed type "INT", type editable, name fixed).
    using Proposer = std::function<void(const std::wstring& name, CPlcObject* pou)>;

    explicit STVarGenerator(CPrjManager* manager);
    bool SetPOU(CPlcObject* pou);
    CPlcObject* GetPOU() const { return m_pou; }
    void SetProposer(Proposer proposer) { m_proposer = std::move(proposer); }
    // Scans a finished line; inComment: the line starts inside a comment. False when nothing was scanned.
    bool CheckLine(std::wstring line, bool inComment);

private:
    CPrjManager* m_manager;
    CPlcObject* m_pou = nullptr;
    CParser m_parser;
    std::map<std::wstring, bool> m_keywords;
    Proposer m_proposer;
};
