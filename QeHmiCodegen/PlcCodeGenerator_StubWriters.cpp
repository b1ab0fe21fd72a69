// Not built yet: the control writers (the runtime calls of one control) and the declarations of the
// static kinds. Each writer leaves its marker and succeeds; each declaration writes its line without the
// initialisation list. The image queries the drawing pass needs are here in full.
#include <cstdio>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/StubMarker.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeWnd.h"

using namespace qe::hmicodegen;

namespace {

// Control writers append a marker built from the page, the control and the kind of pass, while the
// declaration methods return one line of PLC text for the caller to place. The declarations share
// one path: a type name is formed from the control's version, then the instance name is taken from
// the control's generator data, registered as a global variable and printed. The data must
// therefore be attached to a control before its declaration is asked for. The image queries only
// read the page's static list.
const wchar_t* PassMode(int mode)
{
    // Only 1 means draw; every other number, 0 and 2 alike, is named refresh.
    return mode == 1 ? L"draw" : L"refresh";
}

// Registers and prints the instance of one control, so a call has a side effect on the generator
// beyond the returned text. A null control or one without data gives an empty string and registers
// nothing; reportMissing decides whether that is also reported as a program error. The line number
// comes from the caller, so the report points at the declaration method and not at this helper.
std::wstring StubDeclaration(CPlcCodeGenerator& generator, const CPageCodeObj* control, const std::wstring& type,
                             bool reportMissing, int line)
{
    // The cast is unchecked: the data attached to the control has to be a CPlcGeneratorData.
    const auto* data = control ? static_cast<const CPlcGeneratorData*>(control->GetCodeGenData()) : nullptr;
    if (!data) {
        if (reportMissing)
            ProgramError("PlcCodeGenerator", line, L"control without instance data");
        return {};
    }
    // The same name and type go to the registration and to the printed line, so the two must be
    // changed together.
    generator.AddGeneratedGlobalVar(data->GetInstanceName(), type, 0);
    return CPlcCodeGenerator::Indent() + data->GetInstanceName() + L" : " + type + L";\n";
}

// Builds the type name from a base and a version of at least two digits: Static with version 3
// gives Static03, with version 12 Static12. Version 0 gives plain Static when plainAtZero is set,
// whereas Line, which does not set it, becomes Line00.
std::wstring VersionedType(const wchar_t* base, int version, bool plainAtZero)
{
    if (plainAtZero && version == 0)
        return base;
    // Sixteen characters are enough for any 32-bit unsigned number, which has at most ten digits,
    // and the closing zero.
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%02u", unsigned(version));
    return std::wstring(base) + digits;
}

} // namespace

bool CPlcCodeGenerator::WriteEdit(CPageCodeWnd* page, CPageCodeEdit* edit, bool draw, bool background, std::wstring& out)
{
    out += StubMarker(L"WriteEdit", StubSubject(page, edit), DrawMode(draw, background));
    return true;
}

// Static text, lines and rectangles take a pass number instead of a draw flag, and PassMode turns
// it into a word.
bool CPlcCodeGenerator::WriteStatic(CPageCodeWnd* page, CPageCodeString* text, int mode, std::wstring& out)
{
    out += StubMarker(L"WriteStatic", StubSubject(page, text), PassMode(mode));
    return true;
}

bool CPlcCodeGenerator::WriteButton(CPageCodeWnd* page, CPageCodeButton* button, bool draw, std::wstring& out)
{
    out += StubMarker(L"WriteButton", StubSubject(page, button), DrawMode(draw));
    return true;
}

bool CPlcCodeGenerator::WriteLine(CPageCodeWnd* page, CPageCodeLine* line, int mode, std::wstring& out)
{
    out += StubMarker(L"WriteLine", StubSubject(page, line), PassMode(mode));
    return true;
}

bool CPlcCodeGenerator::WriteRect(CPageCodeWnd* page, CPageCodeRect* rect, int mode, std::wstring& out)
{
    out += StubMarker(L"WriteRect", StubSubject(page, rect), PassMode(mode));
    return true;
}

bool CPlcCodeGenerator::WriteCustom(CPageCodeWnd* page, CPageCodeCustomCtrl* control, bool draw, std::wstring& out)
{
    out += StubMarker(L"WriteCustom", StubSubject(page, control), DrawMode(draw));
    return true;
}

bool CPlcCodeGenerator::WriteAnimation(CPageCodeWnd* page, CPageCodeAnimation* animation, bool draw, std::wstring& out)
{
    out += StubMarker(L"WriteAnimation", StubSubject(page, animation), DrawMode(draw));
    return true;
}

bool CPlcCodeGenerator::WriteChart(CPageCodeWnd* page, CPageCodeChart* chart, bool draw, std::wstring& out)
{
    out += StubMarker(L"WriteChart", StubSubject(page, chart), DrawMode(draw));
    return true;
}

bool CPlcCodeGenerator::WriteTextBox(CPageCodeWnd* page, CPageCodeTextBox* box, bool draw, bool background,
                                     std::wstring& out)
{
    out += StubMarker(L"WriteTextBox", StubSubject(page, box), DrawMode(draw, background));
    return true;
}

bool CPlcCodeGenerator::WriteProgressBar(CPageCodeWnd* page, CPageCodeProgress* bar, bool draw, bool background,
                                         std::wstring& out)
{
    out += StubMarker(L"WriteProgressBar", StubSubject(page, bar), DrawMode(draw, background));
    return true;
}

bool CPlcCodeGenerator::WriteCheckBox(CPageCodeWnd* page, CPageCodeCheckBox* box, bool draw, bool background,
                                      std::wstring& out)
{
    out += StubMarker(L"WriteCheckBox", StubSubject(page, box), DrawMode(draw, background));
    return true;
}

bool CPlcCodeGenerator::WriteComboBox(CPageCodeWnd* page, CPageCodeComboBox* box, bool draw, bool background,
                                      std::wstring& out)
{
    out += StubMarker(L"WriteComboBox", StubSubject(page, box), DrawMode(draw, background));
    return true;
}

// The mode is written as its plain number and not through PassMode, so modes other than 1 stay
// distinguishable in the marker.
bool CPlcCodeGenerator::WriteImage(CPageCodeWnd* page, CPageCodeImage* image, int mode, std::wstring& out)
{
    out += StubMarker(L"WriteImage", StubSubject(page, image), std::to_wstring(mode).c_str());
    return true;
}

bool CPlcCodeGenerator::RefrBitmap(CPageCodeWnd* page, CPageCodeImage* image, std::wstring& out, bool background)
{
    out += StubMarker(L"RefrBitmap", StubSubject(page, image), DrawMode(false, background));
    return true;
}

// Finds the image that the given one names as its background, by comparing names within the page's
// static list. The result is the list's own object and not a copy; null means a null argument or
// no image of that name.
CPageCodeImage* CPlcCodeGenerator::GetBckImage(CPageCodeImage* image, CPageCodeWnd* page) const
{
    if (!image || !page)
        return nullptr;
    // The kind is tested before the cast, since the list mixes several kinds of control. The first
    // match wins if two images share a name.
    for (CPageCodeObj* object : page->m_staticList)
        if (object && object->m_kind == PAGEOBJ_IMAGE && object->m_name == image->m_backImage)
            return static_cast<CPageCodeImage*>(object);
    return nullptr;
}

// Collects the images that no other image of the page uses as background, in list order. With A on
// background B and B on background C, B and C are both named by another image, so only A is
// returned. From such a root, GetBckImage leads down the chain one step at a time.
void CPlcCodeGenerator::GetRootImages(CPageCodeWnd* page, std::vector<CPageCodeImage*>& images) const
{
    // Cleared before the page is tested, so a null page leaves an empty list and not the result of
    // an earlier call.
    images.clear();
    if (!page)
        return;
    for (CPageCodeObj* object : page->m_staticList) {
        if (!object || object->m_kind != PAGEOBJ_IMAGE)
            continue;
        bool isBackground = false;
        // The whole list is searched again for each image, because the one that names it may stand
        // before or after it. Skipping the object itself keeps an image that names itself as
        // background from being ruled out by its own entry.
        for (CPageCodeObj* other : page->m_staticList)
            if (other && other != object && other->m_kind == PAGEOBJ_IMAGE &&
                static_cast<CPageCodeImage*>(other)->m_backImage == object->m_name)
                isBackground = true;
        if (!isBackground)
            images.push_back(static_cast<CPageCodeImage*>(object));
    }
}

std::wstring CPlcCodeGenerator::StaticDeclaration(const CPageCodeString* control)
{
    return StubDeclaration(*this, control, VersionedType(L"Static", CPageCodeString::GetVersion(), true), true, __LINE__);
}

std::wstring CPlcCodeGenerator::ImageDeclaration(const CPageCodeImage* control)
{
    return StubDeclaration(*this, control, VersionedType(L"Image", CPageCodeImage::GetVersion(), true), true, __LINE__);
}

std::wstring CPlcCodeGenerator::LineDeclaration(const CPageCodeLine* control)
{
    // Lines and rectangles keep the digits at version 0, unlike static text, images and progress
    // bars.
    return StubDeclaration(*this, control, VersionedType(L"Line", CPageCodeLine::GetVersion(), false), true, __LINE__);
}

std::wstring CPlcCodeGenerator::RectDeclaration(const CPageCodeRect* control)
{
    return StubDeclaration(*this, control, VersionedType(L"Rect", CPageCodeRect::GetVersion(), false), true, __LINE__);
}

std::wstring CPlcCodeGenerator::ProgressDeclaration(const CPageCodeProgress* control)
{
    // A progress bar without instance data is left out without a report, as is a text box; the
    // other declarations here report it.
    return StubDeclaration(*this, control, VersionedType(L"Progress", CPageCodeProgress::GetVersion(), true), false,
                           __LINE__);
}

std::wstring CPlcCodeGenerator::TextBoxDeclaration(const CPageCodeTextBox* control)
{
    // The type name carries no version, so it is the same for every text box.
    return StubDeclaration(*this, control, L"TextBox", false, __LINE__);
}
