// Not built yet: the device parameters in the generated code. Writers leave their markers; value services
// answer nothing.
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

std::wstring CPlcCodeGenerator::GetParameterTempVariable(const std::wstring&, std::wstring&, std::wstring&,
                                                         std::wstring&, std::wstring&)
{
    return {};
}

std::wstring CPlcCodeGenerator::GetParameterVarRefreshCode(CPageCodeWnd*, CPageCodeObj*, const std::wstring&,
                                                           std::vector<std::wstring>&, std::wstring&, int)
{
    return {};
}

bool CPlcCodeGenerator::HasParameterInPage(CPageCodeWnd*) { return false; }

bool CPlcCodeGenerator::GenerateParametersCode(CPageCodeWnd* page, std::wstring& out, std::vector<std::wstring>&,
                                               std::wstring&, int&)
{
    out += StubMarker(L"GenerateParametersCode", StubSubject(page));
    return true;
}

bool CPlcCodeGenerator::GenerateParameterTempVariables(std::wstring& out)
{
    out += StubMarker(L"GenerateParameterTempVariables");
    return true;
}
