// The programs: their task bindings are built; PageDraw, PageRefresh and PageTrend are not yet and leave
// their markers.
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

void CPlcCodeGenerator::GenerateTaskAssociation(std::wstring& out)
{
    out += L"PROGRAM PageDraw WITH Draw;\n";
    out += L"PROGRAM PageRefresh WITH Refresh;\n\n";
    if (existsTrend())
        out += L"PROGRAM PageTrend WITH Trend;\n\n";
}

bool CPlcCodeGenerator::GeneratePrograms(std::wstring& out)
{
    Indent().clear();
    out += StubMarker(L"GeneratePrograms");
    return true;
}

bool CPlcCodeGenerator::GenerateProgramTrend(std::wstring& out, bool initialisation)
{
    out += StubMarker(L"GenerateProgramTrend", {}, initialisation ? L"init" : L"program");
    return true;
}
