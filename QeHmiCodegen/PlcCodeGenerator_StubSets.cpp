// Not built yet: the set variables, constants, events and code of the page blocks. Writers leave their
// markers.
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

// Every writer here appends a single marker to the caller's text and returns true. The flag of
// this one only picks the word that tells the local from the global declarations.
bool CPlcCodeGenerator::GenerateSetsVariables(std::wstring& out, bool local)
{
    out += StubMarker(L"GenerateSetsVariables", {}, local ? L"local" : L"global");
    return true;
}

// The two pointer parameters are never dereferenced, so null is accepted for both, and whatever
// they point to stays unchanged.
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

// The string argument does not reach the marker.
bool CPlcCodeGenerator::GenerateSetInitCode(std::wstring& out, const std::wstring&)
{
    out += StubMarker(L"GenerateSetInitCode");
    return true;
}
