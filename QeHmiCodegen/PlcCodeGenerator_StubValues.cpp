// Not built yet: variable references with their types, the display formats and the font inputs. Value
// services answer nothing, except those callers stop on: the edit format is accepted with word 0 and a
// chart format is "16#00000000".
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

bool CPlcCodeGenerator::GetVariableNameAndType(const std::wstring&, CPageCodeWnd*, std::wstring&, std::wstring&, bool,
                                               bool* isConstant)
{
    if (isConstant)
        *isConstant = false;
    return false;
}

bool CPlcCodeGenerator::HasVariableIdx(const wchar_t*) { return false; }
void CPlcCodeGenerator::GetProcExternals(CPageCodeWnd*, CPlcObjList&) {}
void CPlcCodeGenerator::ProcedureVarsDecl(const CPageCodeObj*, CPageCodeWnd*, CPlcObjList&) {}

std::wstring CPlcCodeGenerator::GetVariableIndexCode(CPageCodeWnd*, std::vector<std::wstring>&, std::wstring&)
{
    return {};
}

std::wstring CPlcCodeGenerator::GetChartFormatStr(const std::wstring&, std::uint32_t, CPageCodeObj*,
                                                  const std::wstring&, CPageCodeWnd*, const std::wstring&, bool)
{
    return L"16#00000000";
}

bool CPlcCodeGenerator::GetEditFormatProp(const std::wstring&, const std::wstring&, const std::wstring&,
                                          const CSimpleEnum*, CPageCodeObj*, CPageCodeWnd*, CPlcVar*, int,
                                          unsigned long& flags)
{
    flags = 0;
    return true;
}

std::wstring CPlcCodeGenerator::GetDeclaringFBCodeFromType(const std::wstring& pageName, const std::wstring& prefix)
{
    return L"fb" + prefix + pageName + L" : " + prefix + pageName + L";\n";
}

bool CPlcCodeGenerator::IsDynamicFontVar(const std::wstring&, const std::wstring&) const { return false; }
void CPlcCodeGenerator::SetFontProperty(CPlcGeneratorData&, const std::wstring&, const std::wstring&) const {}
