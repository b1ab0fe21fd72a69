// Not built yet: the alarm page blocks, the global timer and the expressions resolver; each leaves its
// marker.
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

bool CPlcCodeGenerator::GenerateAlarmWnds(std::wstring& out)
{
    out += StubMarker(L"GenerateAlarmWnds");
    return true;
}

bool CPlcCodeGenerator::GenerateGlobTimer(std::wstring& out)
{
    out += StubMarker(L"GenerateGlobTimer");
    return true;
}

bool CPlcCodeGenerator::GenerateExpressionsResolver(std::wstring& out)
{
    out += StubMarker(L"GenerateExpressionsResolver");
    return true;
}
