// Fuzz entry: a help item file, then the addresses of a few topics.
#include <cstddef>
#include <cstdint>
#include <string>

#include "QeAssist/HelpMng.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The documentation folder is the current one; the manual need not exist for the lookup to run.
    CHelpMng help(L".", L"DRManual.pdf", L"en", L"Help");
    help.LoadHelpItemsText(std::string(reinterpret_cast<const char*>(data), size), L"fuzz");
    if (help.ItemCount() > kHelpMaxItems)
        __builtin_trap();
    for (const wchar_t* topic : {L"", L"1", L"TriggerDlg", L":LIB.Object"})
        help.HelpAddress(topic);
    return 0;
}
