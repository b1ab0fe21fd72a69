/*
 * Stateless helpers: each call looks up the main frame afresh, so object lookups follow the
 * application's current top window.
 */
#include "Dravonix/languages/gui/GraphDocSupport.h"

#include <cwctype>
#include <fstream>
#include <sstream>

#include <wx/app.h>

#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/Utf8.h"
#include "QeTranslator/PlcProgram.h"

namespace graphdoc {

CMainFrame* MainFrame()
{
    // The cast also yields null when the top window is missing or of another class.
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

CPlcObject* ObjectOfDocPath(const std::wstring& path)
{
    CMainFrame* frame = MainFrame();
    return frame ? frame->ObjectOfDocPath(path) : nullptr;
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail)
{
    // Keeps the unsigned offset below from wrapping: for "a.FBD" and ".fbd" it is 5 - 4 = 1. An
    // empty tail matches every text.
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::towlower(text[text.size() - tail.size() + i]) != std::towlower(tail[i]))
            return false;
    return true;
}

bool IsPouKind(const CPlcObject& object)
{
    switch (object.GetObjType()) {
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD:
        return true;
    default:
        return false;
    }
}

bool ReadUtf8File(const std::wstring& path, std::wstring& text)
{
    // Binary mode keeps line ends as stored; a failed open leaves `text` unchanged.
    std::ifstream in(WideToUtf8String(path), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = qe::Utf8ToWide(bytes.str());
    return true;
}

} // namespace graphdoc
