// Not built yet: the declarations of the parameters' temporary variables. The writer leaves its marker.
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

bool CPlcCodeGenerator::GenerateParameterTempVariables(std::wstring& out)
{
    out += StubMarker(L"GenerateParameterTempVariables");
    return true;
}
