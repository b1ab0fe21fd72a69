// Not built yet: the generated global variables, the control instance data and the local variables and
// initialisation of the page blocks. Writers leave their markers; the retained globals are empty.
#include "QeHmiCodegen/StubMarker.h"

using namespace qe::hmicodegen;

// Writers that produce text either append a marker to the caller's string and return true, or, for
// the two that return a wstring, hand the marker back for the caller to place. The per-control
// data methods produce no text at all and just report success. Nothing here reads or changes
// generator state, so these methods put no order of calls on each other.
bool CPlcCodeGenerator::GenerateGlobalVars(std::wstring& out, bool plcExported)
{
    // The export flag changes only the marker's last argument: the word for an exported PLC, a
    // null pointer otherwise.
    out += StubMarker(L"GenerateGlobalVars", {}, plcExported ? L"exported" : nullptr);
    return true;
}

// The output parameter is unnamed because it is not touched: text the caller has already gathered
// stays as it was, and true means success with nothing added.
bool CPlcCodeGenerator::GenerateRetainGlobVars(std::wstring&)
{
    return true;
}

// This and the data methods below look at none of their arguments, so a null control or page also
// yields true, and no instance data is attached to the control here.
bool CPlcCodeGenerator::GenerateAnimationData(const std::wstring&, CPageCodeAnimation*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateButtonData(const std::wstring&, CPageCodeButton*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateChartData(const std::wstring&, CPageCodeChart*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateCheckBoxData(const std::wstring&, CPageCodeCheckBox*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateComboBoxData(const std::wstring&, CPageCodeComboBox*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateCustomData(const std::wstring&, CPageCodeCustomCtrl*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateEditData(const std::wstring&, CPageCodeEdit*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateImageData(const std::wstring&, CPageCodeImage*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateLineData(const std::wstring&, CPageCodeLine*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateProgressData(const std::wstring&, CPageCodeProgress*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateRectData(const std::wstring&, CPageCodeRect*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateStaticData(const std::wstring&, CPageCodeString*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateTextBoxData(const std::wstring&, CPageCodeTextBox*, CPageCodeWnd*) { return true; }
bool CPlcCodeGenerator::GenerateTrendData(const std::wstring&, CPageCodeTrend*, CPageCodeWnd*) { return true; }

std::wstring CPlcCodeGenerator::GenerateLocalVariables(CPageCodeWnd* page)
{
    return StubMarker(L"GenerateLocalVariables", StubSubject(page));
}

// Unlike its two neighbours this one appends to the caller's text; the list of strings is left
// unchanged.
bool CPlcCodeGenerator::GenerateBaseLocalVar(std::wstring& out, CPageCodeWnd* page, std::vector<std::wstring>&)
{
    out += StubMarker(L"GenerateBaseLocalVar", StubSubject(page));
    return true;
}

std::wstring CPlcCodeGenerator::GenerateInitLocalVars(CPageCodeWnd* page)
{
    return StubMarker(L"GenerateInitLocalVars", StubSubject(page));
}
