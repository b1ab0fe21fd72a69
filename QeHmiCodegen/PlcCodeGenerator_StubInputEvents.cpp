// Not built yet: the edit entry and the button events of the page blocks; each leaves its marker.
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

bool CPlcCodeGenerator::GenerateEnterEditCode(std::wstring& out, CPageCodeWnd* page, bool selectOnly)
{
    out += StubMarker(L"GenerateEnterEditCode", StubSubject(page), selectOnly ? L"select" : nullptr);
    return true;
}

bool CPlcCodeGenerator::GenerateSelectionButtons(std::wstring& out, CPageCodeWnd* page)
{
    out += StubMarker(L"GenerateSelectionButtons", StubSubject(page));
    return true;
}

bool CPlcCodeGenerator::GenerateOnActionButtonEvent(std::wstring& out, CPageCodeObjList*, CPageCodeWnd* page)
{
    out += StubMarker(L"GenerateOnActionButtonEvent", StubSubject(page));
    return true;
}
