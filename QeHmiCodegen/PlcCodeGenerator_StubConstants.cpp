// Not built yet: constants and resource tables of the generated code. Writers leave their markers.
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

bool CPlcCodeGenerator::GenerateExplicitVars(std::wstring& out)
{
    out += StubMarker(L"GenerateExplicitVars");
    return true;
}

bool CPlcCodeGenerator::GenerateConstants(std::wstring& out)
{
    out += StubMarker(L"GenerateConstants");
    return true;
}

bool CPlcCodeGenerator::GenerateResourceIDDeclaration(std::wstring& out)
{
    out += StubMarker(L"GenerateResourceIDDeclaration");
    return true;
}
