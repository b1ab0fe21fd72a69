/*
 * Finds undeclared names in a line of ST code and passes them to a callback. SetPOU must succeed
 * first, since it sets the scope for lookups and builds the keyword table. CheckLine then trims
 * the line, tokenises it and sends each token through a chain of filters; what passes them all
 * reaches the proposer synchronously, in line order.
 */
#include "text/model/STVarGenerator.h"

#include <memory>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"

namespace {
std::wstring Upper(std::wstring text)
{
    CPlcObject::ToUpperAscii(text);
    return text;
}
} // namespace

// A null manager is reported but the object is still built; CheckLine then answers false.
STVarGenerator::STVarGenerator(CPrjManager* manager) : m_manager(manager), m_parser(nullptr, 0, L'\'', L'\\')
{
    if (!manager)
        ProgramError("STVarGenerator", 21);
    m_parser.CreateSTtokenizer();
}

bool STVarGenerator::SetPOU(CPlcObject* pou)
{
    if (!pou) {
        ProgramError("STVarGenerator", 157);
        return false;
    }
    // A refused object leaves the previous POU and its keywords in force.
    if (!pou->IsPOU())
        return false;
    m_pou = pou;
    m_keywords.clear();
    for (TYKEYWD kind : {TYKEYWD_BODY, TYKEYWD_TYPES, TYKEYWD_NOTSYMBOL})
        if (const wchar_t* const* words = CPlcObject::GetKeywords(kind))
            for (; *words; ++words)
                m_keywords[Upper(*words)] = true;
    m_keywords[L"THIS"] = true;
    m_keywords[L"SUPER"] = true;
    return true;
}

bool STVarGenerator::CheckLine(std::wstring line, bool inComment)
{
    if (!m_manager || !m_pou || !m_manager->GetUseAutoDeclOfVar() || line.empty())
        return false;
    if (inComment) {
        std::size_t end = line.find(L"*/");
        if (end == std::wstring::npos)
            end = line.find(L"*)");
        if (end == std::wstring::npos)
            return false;
        // Drops the comment's tail with its two-character end mark: "old *) z := 1;" leaves " z :=
        // 1;".
        line.erase(0, end + 2);
    }
    if (line.empty())
        return false;
    if (const std::size_t open = line.find(L'('); open != std::wstring::npos) {
        const std::size_t close = line.rfind(L')');
        // Cuts from the first "(" to the last ")", so nested calls go in one piece: "x := f(g(1),
        // y);" becomes "x := f;". Without a closing one the rest of the line goes.
        line.erase(open, close == std::wstring::npos || close < open ? std::wstring::npos : close - open + 1);
    }
    m_parser.Parse(line.c_str());
    // Every enumeration of the project's modules (the lists themselves: a lookup with an empty pattern would
    // compare every name of the project).
    auto enums = std::make_unique<CPlcObjList>(true, L"CSTVarGenerator Enum query");
    auto addEnums = [&](CPlcModule* module) {
        if (module)
            enums->AddTail(module->GetEnums());
    };
    addEnums(m_manager->GetMainModule());
    for (const auto& module : m_manager->GetAuxModules())
        addEnums(module.get());
    addEnums(m_manager->GetTargetModule());
    for (const auto& module : m_manager->GetLibModules())
        addEnums(module.get());
    // The texts are copied out first, so the loop does not read the parser while the proposer
    // runs.
    std::vector<std::wstring> tokens;
    for (int i = 0; i < m_parser.GetSize(); ++i)
        if (!m_parser[i].isSep && !m_parser[i].isQuoted)
            tokens.push_back(m_parser[i].text);
    for (std::wstring token : tokens) {
        if (const std::size_t dot = token.find(L'.'); dot != std::wstring::npos)
            token.erase(dot);
        // The member part is already gone, so "this.a" arrives as "this" and is dropped as a
        // keyword.
        if (token.empty() || m_keywords.count(Upper(token)))
            continue;
        CPPlcConst constants;
        if (std::unique_ptr<CPlcVar> constant{constants.GetConst(token)})
            continue;
        // A "#" marks a typed literal or a qualified value that was not recognised as a constant;
        // it can never be a name to declare.
        if (token.find(L'#') != std::wstring::npos || !CPlcObject::CheckName(token))
            continue;
        bool enumValue = false;
        for (std::size_t e = 0; enums && e < enums->GetCount() && !enumValue; ++e) {
            CPlcObject* object = (*enums)[e];
            if (!object->IsKindOf(PLCOBJ_ENUM)) {
                ProgramError("STVarGenerator", 112);
                return false;
            }
            enumValue = (CPlcObject::GetCaseSensitivity() ? static_cast<CPlcEnum*>(object)->GetElements().FindEl(token)
                                                      : static_cast<CPlcEnum*>(object)->GetElements().FindElNoCase(token)) != nullptr;
        }
        if (enumValue)
            continue;
        // Looked up at each token's turn, so a name declared by an earlier proposal can be found
        // when it occurs again in the line.
        if (m_manager->FindObj(token.c_str(), nullptr, m_pou, PLCOBJ_MASK_NAMECLASH, true) ||
            m_manager->FindObj(token.c_str(), nullptr, m_pou, PLCOBJ_VAR, true))
            continue;
        if (m_proposer)
            m_proposer(token, m_pou);
    }
    // True means the line was scanned, even when nothing was proposed.
    return true;
}
