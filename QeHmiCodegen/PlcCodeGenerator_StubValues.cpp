// Not built yet: the display formats of charts and edits. A chart format is "16#00000000"; the edit format
// is accepted with word 0.
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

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
