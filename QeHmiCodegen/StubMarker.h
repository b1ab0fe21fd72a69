#pragma once
// The marker a member not built yet writes where its text will stand: "(* STUB WriteEdit Main.Ok draw *)".
// Its builder replaces the member and the goldens that hold the marker.
#include <string>

#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeWnd.h"

namespace qe::hmicodegen {

inline std::wstring StubMarker(const wchar_t* member, const std::wstring& subject = {}, const wchar_t* mode = nullptr)
{
    std::wstring text = CPlcCodeGenerator::Indent() + L"(* STUB " + member;
    if (!subject.empty())
        text += L" " + subject;
    if (mode && *mode)
        text += std::wstring(L" ") + mode;
    return text + L" *)\n";
}

inline std::wstring StubSubject(const CPageCodeObj* page, const CPageCodeObj* control = nullptr)
{
    std::wstring text = page ? page->m_name : std::wstring();
    if (control)
        text += L"." + control->m_name;
    return text;
}

inline const wchar_t* DrawMode(bool draw, bool background = false)
{
    return draw ? L"draw" : background ? L"background" : L"refresh";
}

} // namespace qe::hmicodegen
