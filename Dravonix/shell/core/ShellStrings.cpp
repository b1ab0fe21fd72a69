#include "Dravonix/shell/core/ShellStrings.h"

#include <iterator>

#include "QeBase/ResourceString.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeTranslator/PlcSource.h"

namespace {
// The shell's strings (the program's own resources).
const qe::ResourceStringEntry kShellStrings[] = {
    {111, L"Oscilloscope"},
    {119, L"https://www.dravonix.example/"},
    {125, L"Debug"},
    {134, L"Error converting old DEF files"},
    {136, L"Error loading catalog from\n"},
    {137, L"DRManual.pdf"},
    {139, L"The Redistributable Source Module must be unpacked.\nPlease select the destination folder for the "
          L"unpacked project"},
    {145, L"Operators and blocks"},
    {151, L"Error opening project\n\nPlease refer to the output window for more details."},
    {159, L".ppjs"},
    {160, L".ppjx"},
    {167, L"targetdef"},
    {168, L"..\\Kalvani\\Kalvani.exe"},
    {169, L"..\\..\\Catalog"},
    {178, L".pll"},
    {179, L"ClpFormatXML"},
    {180, L" "},
    {199, L"Can not load device template '%s' from Catalog!\nResources configuration may be incomplete.\n\nPlease "
          L"check you have all the necessary custom devices installed in the catalog.\n\nKeep the incomplete element "
          L"in the project anyway? (choose 'No' to delete it)"},
    {254, L"Local variables"},
    {264, L"Default"},
    {266, L"Main"},
    {367, L".plcprj"},
    {368, L".plclib"},
    {392, L"Cross Reference"},
    {401, L"Properties Window"},
    {578, L"Build"},
    {580, L"Find in project"},
    {1510, L"Project"},
    {1524, L"Can't open file : %s."},
    {1664, L"Watch"},
    {1670, L"Output"},
    {1698, L"Empty"},
    {1728, L"All files (*.*)|*.*||"},
    {1732, L"Error querying target definitions from catalog!"},
    {1887, L"Resources"},
    {1888, L"Resources"},
    {1889, L"Welcome"},
    {1890, L" "},
    {1891, L"Catalog Manager not correctly installed !\nYou can not create new projects without it.\n\nPlease "
           L"reinstall the application to solve this problem"},
    {1896, L"PLC run-time status"},
    {1937, L"Library Tree"},
    {shellstr::kReplaceUnpackedProject, L"The project %s already exists.\nDo you want to replace it with the "
                                        L"unpacked project?"},
    {shellstr::kInvalidPassword, L"Invalid password"},
};

struct Registrar {
    Registrar() { qe::RegisterResourceStrings(nullptr, kShellStrings, std::size(kShellStrings)); }
};
const Registrar kRegistrar;
} // namespace

void RegisterDravonixShellStrings()
{
    qe::RegisterResourceStrings(nullptr, kShellStrings, std::size(kShellStrings));
}

std::wstring LoadTranslatedString(unsigned id, void* module)
{
    std::wstring text = GetResourceString(module, id);
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal()) {
        std::wstring translated;
        if (dictionary->Translate(text, translated))
            return translated;
    }
    return text;
}

void InitCustomisationStrings()
{
    std::wstring privateKey = GetResourceString(nullptr, 180);
    const auto first = privateKey.find_first_not_of(L" \t");
    privateKey = first == std::wstring::npos
                     ? std::wstring()
                     : privateKey.substr(first, privateKey.find_last_not_of(L" \t") - first + 1);
    CCustomOption::Init(GetResourceString(nullptr, 159), GetResourceString(nullptr, 160),
                        GetResourceString(nullptr, 1893), GetResourceString(nullptr, 178),
                        GetResourceString(nullptr, 1895), privateKey, GetResourceString(nullptr, 367),
                        GetResourceString(nullptr, 368));
    if (!privateKey.empty())
        CPlcSource::s_libPrivateKey = privateKey;
}
