// A page's own variables: declared among the globals under "<page>_<name>" and given their initial values
// by the code of the page rather than by the declaration.
#include <cstdio>

#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcVar.h"

namespace {

// A null manager or page gives a null module, which both callers take to mean a page without
// variables. A module that is not null also proves the page is not null, and GenerateInitLocalVars
// relies on this when it uses page->m_name.
CPagePlcModule* ModuleOf(CPageProcManager* procs, const CPageCodeWnd* page)
{
    return procs && page ? procs->GetPagePLCModule(page->m_name) : nullptr;
}

} // namespace

// A null page or a frameset page gives an empty text. The externals list lives for this one call,
// so nothing collected for a page reaches the next.
std::wstring CPlcCodeGenerator::GenerateLocalVariables(CPageCodeWnd* page)
{
    std::wstring text;
    if (!page || IsFramesetPage(page))
        return text;
    std::vector<std::wstring> externals;
    GenerateBaseLocalVar(text, page, externals);
    return text;
}

// Appends to out and returns true on every path: a page without a module has nothing to declare
// and counts as success.
bool CPlcCodeGenerator::GenerateBaseLocalVar(std::wstring& out, CPageCodeWnd* page, std::vector<std::wstring>& externals)
{
    CPagePlcModule* module = ModuleOf(m_procs, page);
    if (!module)
        return true;
    for (int i = 0; i < module->GetVarsNum(); ++i) {
        const auto* var = dynamic_cast<const CPlcVar*>(module->GetVar(i));
        if (!var)
            continue;
        std::wstring declaration = var->GetAddressString(true);
        // The page prefix is joined straight to this text, so leading blanks must go: "  cnt :
        // INT" on page Main becomes "Main_cnt : INT;". A text of blanks only is emptied, since
        // erasing up to npos removes it all.
        declaration.erase(0, declaration.find_first_not_of(L' '));
        std::wstring unused;
        DeclareExternal(var->GetName(), page, externals, unused);
        out += Indent() + page->m_name + L"_" + declaration + L";\n";
    }
    return true;
}

// The names must match those GenerateBaseLocalVar declares, "<page>_<name>". The result stays
// empty when no variable has initial values.
std::wstring CPlcCodeGenerator::GenerateInitLocalVars(CPageCodeWnd* page)
{
    std::wstring text;
    CPagePlcModule* module = ModuleOf(m_procs, page);
    if (!module)
        return text;
    const std::wstring& indent = Indent();
    for (int i = 0; i < module->GetVarsNum(); ++i) {
        const auto* var = dynamic_cast<const CPlcVar*>(module->GetVar(i));
        if (!var || !var->HasInitValues())
            continue;
        // The empty text doubles as the sign that the heading is still to be written.
        if (text.empty())
            text += L"\n" + indent + L"(* Setting init value of local variables *)\n";
        const std::wstring name = indent + page->m_name + L"_" + var->GetName();
        const CPlcInit& init = var->GetInit();
        if (var->GetTypeClass() == TYVAR_STRING) {
            // The literal as the declaration writes it, its "$" escapes kept: the bare text would end the
            // literal at its first apostrophe.
            const std::wstring& literal = init.GetInitString();
            if (literal.size() >= 2 && literal.front() == L'\'' && literal.back() == L'\'')
                text += name + L" := " + literal + L";\n";
            else
                text += name + L" := '" + (init.GetCount() ? init[0].String : std::wstring()) + L"';\n";
            continue;
        }
        if (var->GetNumElems() <= 1) {
            // A BOOL is derived from its number, so any value but 0 gives TRUE and no value gives
            // FALSE. Other scalars take over the initial value as it is written.
            if (var->GetTypeClass() == TYVAR_BOOL)
                text += name + L" := " + (init.GetCount() && init[0].Value != 0 ? L"TRUE" : L"FALSE") + L";\n";
            else
                text += name + L" := " + init.GetInitString() + L";\n";
            continue;
        }
        // Array elements of value 0 get no statement, so values 0, 5, 0 give one assignment, for
        // the element at index 1.
        for (std::size_t e = 0; e < init.GetCount(); ++e) {
            const double value = init[e].Value;
            if (value == 0)
                continue;
            wchar_t number[64];
            // The value is narrowed to float first, so the printed digits are those a REAL can
            // hold: 16777217 is written as 16777216.000000.
            if (var->GetTypeClass() == TYVAR_REAL)
                std::swprintf(number, std::size(number), L"%.*f", 6, double(float(value)));
            else if (var->GetTypeClass() == TYVAR_LREAL)
                std::swprintf(number, std::size(number), L"%.*f", 15, value);
            else if (var->HasSign())
                std::swprintf(number, std::size(number), L"%d", int(value));
            else
                std::swprintf(number, std::size(number), L"%u", unsigned(value));
            std::wstring subscript = var->GetSubscriptString(int(e));
            // The statement writes its own brackets, so a subscript "[2]" is reduced to "2" and
            // ends up as "[ 2 ]".
            if (subscript.size() >= 2 && subscript.front() == L'[' && subscript.back() == L']')
                subscript = subscript.substr(1, subscript.size() - 2);
            text += name + L"[ " + subscript + L" ] := " + number + L";\n";
        }
    }
    if (!text.empty())
        text += L"\n";
    return text;
}
