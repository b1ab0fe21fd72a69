/*
 * Looks up an editor text by its number in a built-in English table and passes it through the
 * global dictionary when there is one. Formatting builds on that lookup, so an argument goes into
 * the translated text and is not itself translated.
 */
#include "text/core/TextStrings.h"

#include <map>

#include "QeLexicon/DictionaryMng.h"

namespace {
const std::map<int, const wchar_t*>& Table()
{
    static const std::map<int, const wchar_t*> table = {
        {8606, L"Cannot find string \"%s\""},
        {8615, L"&Undo %s\tCtrl+Z"},
        {8616, L"&Redo %s\tCtrl+Y"},
        {8617, L"&Undo\tCtrl+Z"},
        {8618, L"&Redo\tCtrl+Y"},
        {8619, L"Unknown"},
        {8620, L"Paste"},
        {8621, L"Delete Selection"},
        {8622, L"Cut"},
        {8623, L"Delete"},
        {8624, L"Typing"},
        {8625, L"Backspace"},
        {8626, L"Indent"},
        {8627, L"Drag And Drop"},
        {8628, L"Replace"},
        {8629, L"Auto Indent"},
        // The source editors'.
        {318, L"Single-line comments (//) are not supported in this project format"},
        {1494, L"Save changes to '%s' ?"},
        {1553, L"No symbols available for the project running on the target.\n\nProject must be compiled and/or "
               L"downloaded."},
        {1616, L"Illegal keyword: '%s' at line %d"},
        {1617, L"Unbalanced comments in source code"},
        {1782, L"Action associated with multiple steps\nUnable to set the trigger"},
        {1874, L"Device disconnected: cannot download copy-variable code"},
    };
    return table;
}
} // namespace

std::wstring LoadTextString(int id)
{
    const auto it = Table().find(id);
    if (it == Table().end())
        return {};
    std::wstring text = it->second;
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal()) {
        // Menu texts are looked up without their accelerator, as menus are translated.
        const size_t tab = text.find(L'\t');
        std::wstring translated;
        // Translate gets the text up to the tab, or the whole text when there is no tab, and the
        // accelerator is put back behind the result. Number 8617 is looked up as "&Undo" and
        // "\tCtrl+Z" is appended again; without a translation the English text stays.
        if (dictionary->Translate(text.substr(0, tab), translated))
            text = translated + (tab == std::wstring::npos ? std::wstring() : text.substr(tab));
    }
    return text;
}

std::wstring FormatTextString(int id, const std::wstring& argument)
{
    std::wstring text = LoadTextString(id);
    const size_t at = text.find(L"%s");
    // One "%s" is replaced, the first; an unknown number arrives here as an empty text.
    if (at != std::wstring::npos)
        text.replace(at, 2, argument);
    return text;
}
