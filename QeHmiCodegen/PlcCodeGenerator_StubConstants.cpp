// Not built yet: constants, resource tables and the strings, enumerations and expressions of the generated
// code. Writers leave their markers; value services answer nothing.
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

bool CPlcCodeGenerator::GenerateExplicitString(const std::wstring&, std::wstring&) { return false; }
std::wstring CPlcCodeGenerator::GetFinalStringToAssignInPlc(const std::wstring&, bool, bool) { return {}; }
std::wstring CPlcCodeGenerator::ReplaceInvalidChars(const std::wstring&) { return {}; }
std::wstring CPlcCodeGenerator::GetPlcMultiByteString(const std::wstring&) { return {}; }

bool CPlcCodeGenerator::IsResourceString(const std::wstring&, int& index) const
{
    index = -1;
    return false;
}

std::wstring CPlcCodeGenerator::GetLangResourceString(const std::wstring&, int) const { return {}; }
const CSimpleEnum* CPlcCodeGenerator::GetEnumDefinition(const std::wstring&) const { return nullptr; }
std::wstring CPlcCodeGenerator::GetFinalEnumToAssignInPlc(const CSimpleEnum*, bool) const { return {}; }
std::wstring CPlcCodeGenerator::GetExpressionGlobalVariable(const std::wstring&, std::wstring&) const { return {}; }
