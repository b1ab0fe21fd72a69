// Not built yet: the checks before generation and the sets in the generated code. The checks pass; writers
// leave their markers; value services answer nothing.
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

bool CPlcCodeGenerator::ValidateExpressions(std::wstring&) { return true; }
bool CPlcCodeGenerator::ValidatePages() { return true; }
bool CPlcCodeGenerator::ValidateSets(std::wstring&) { return true; }
bool CPlcCodeGenerator::ValidateSetUses(std::map<std::wstring, std::vector<int>>&) { return true; }
bool CPlcCodeGenerator::VerifyAndClearSetIndexUses(std::map<std::wstring, std::vector<int>>& uses)
{
    uses.clear();
    return true;
}
void CPlcCodeGenerator::AddSetUse(const std::wstring&, std::map<std::wstring, std::vector<int>>&) {}

bool CPlcCodeGenerator::GenerateSetsVariables(std::wstring& out, bool local)
{
    out += StubMarker(L"GenerateSetsVariables", {}, local ? L"local" : L"global");
    return true;
}

bool CPlcCodeGenerator::GenerateSetsCode(std::wstring& out, CPageCodeWnd* page, std::vector<std::wstring>*,
                                         std::wstring*)
{
    out += StubMarker(L"GenerateSetsCode", StubSubject(page));
    return true;
}

bool CPlcCodeGenerator::GenerateSetsEvents(std::wstring& out)
{
    out += StubMarker(L"GenerateSetsEvents");
    return true;
}

bool CPlcCodeGenerator::GenerateSetsConstants(std::wstring& out)
{
    out += StubMarker(L"GenerateSetsConstants");
    return true;
}

bool CPlcCodeGenerator::GenerateSetInitCode(std::wstring& out, const std::wstring&)
{
    out += StubMarker(L"GenerateSetInitCode");
    return true;
}

bool CPlcCodeGenerator::PageUsesSet(CPageCodeWnd*) { return false; }
void CPlcCodeGenerator::GetSetOccurrences(CPageCodeWnd*, std::map<std::wstring, int>&) {}
bool CPlcCodeGenerator::SetHasAllSelVarConstant(const CPageSet*) const { return false; }
bool CPlcCodeGenerator::SetHasAllVisVarConstant(const CPageSet*) const { return false; }
bool CPlcCodeGenerator::SetHasAllVarConstant(const CPageSet*) const { return false; }
bool CPlcCodeGenerator::SetHasOnlyResourceStrings(const CPageSet*) const { return false; }
