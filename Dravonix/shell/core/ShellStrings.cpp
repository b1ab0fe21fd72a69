/*
 * Holds the shell's texts by number and serves them to the rest of the program. The table is
 * registered under the null module, once while static objects are constructed and again on each
 * call of RegisterDravonixShellStrings. LoadTranslatedString reads a text back by number and
 * passes it through the global dictionary, while InitCustomisationStrings reads its strings
 * untranslated and hands them to CCustomOption and CPlcSource. Reads from the null module find
 * these texts only after the table has been registered.
 */
#include "Dravonix/shell/core/ShellStrings.h"

#include <iterator>

#include "QeBase/ResourceString.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeTranslator/PlcSource.h"

namespace {
// The shell's strings (the program's own resources).
const qe::ResourceStringEntry kShellStrings[] = {
    {107, L"Error detected in the current debug session.\nPlease restart the Debug Mode"},
    {116, L"Error detected in the current debug session.\nTry to reset the target to solve this problem"},
    {117, L"Ix-Vento"},
    {190, L"ERROR connecting to target"},
    {193, L"Update on-board source code"},
    {228, L"The debug symbols on the target device do not match the PLC application.\nDownload the debug symbols now?"},
    {229, L"Update on-board debug symbols"},
    {270, L"Can not open project after an automatic update of some libraries.\n\nDo you want to try to open it again "
          L"with automatic update disabled?"},
    {381, L"Error while importing library.\nPlease refer to the output window for more details."},
    {1513, L"Error while creating new project"},
    {1514, L"Save current project ?"},
    {1515, L"Failed to save project"},
    {1743, L"No name"},
    {1744, L"READ ONLY"},
    {1762, L"Project will be opened in READ ONLY mode because some of its source files are read-only"},
    // Target control.
    {131, L"COLD restart will be executed:\n\n- Retain area (if any) will be reset\n- Data area will be reset\n- PLC "
          L"application will be rebooted\n\nProceed?"},
    {234, L"WARM restart will be executed:\n\n- Data area will be reset\n- PLC application will be rebooted\n\n"
          L"Proceed?"},
    {235, L"PLC application will be rebooted.\n\nProceed?"},
    {258, L"This command will reboot the target device. Proceed?"},
    {260, L"Cannot transfer the REBOOT command to the target device"},
    {1905, L"Cannot transfer the STOP command to PLC run-time"},
    {1906, L"Cannot transfer the START command to PLC run-time"},
    {1908, L"This command will stop the PLC run-time. Proceed?"},
    {1909, L"Warning"},
    {1545, L"Object name already exist"},
    {1815, L"CopyOf_%s"},
    {175, L"Upload in progress"},
    {1519, L"Project options"},
    {1680, L"Program options"},
    // Simulation mode.
    {173, L"No target definition file for simulator (TGSX) found.\nUnable to run simulator"},
    {1859, L"Unable to run simulation"},
    {1860, L"Another program instance is already connected to the simulator\nFurther connections aren't allowed."},
    // Target selection and change.
    {205, L"Error: current target '%s' not found in catalog!"},
    {1699, L"This operation requires to save the project.\nContinue the operation ?"},
    {1700, L"Fail to change target file."},
    {1892, L"The resources of the new target are not compatible with the resources of the old one.\nIf you continue, "
           L"old resources will be lost and overwritten with the new ones.\nAre you sure?"},
    {1927, L"'Recompile all' command will generate a 'Cold restart',\nand ALL retain data areas will be reinitialized.\n\n"
           L"Are you sure you want to continue?"},
    // The status bar's state panes and the download road.
    {104, L"HALTED"},
    {108, L"DEBUG ERROR"},
    {1523, L"Project is not compiled\nDo you want to compile ?"},
    {1547, L"NOT CONNECTED"},
    {1548, L"CONNECTED"},
    {1549, L"ERROR"},
    {1625, L"DIFF. CODE"},
    {1631, L"SIM. NOT READY"},
    {1775, L"The application code is already in the target system,\ncontinue anyway ?"},
    {1837, L"EDIT MODE"},
    {1838, L"DEBUG MODE"},
    {1839, L"READ ONLY"},
    {1904, L"NO CODE"},
    {1910, L"SOURCE OK"},
    {1911, L"DIFF. CODE (SYM)"},
    {1916, L"NOT RUNNING"},
    {1922, L"Cold restart required: both retain and non-retain variables will be reset. Continue?"},
    {1924, L"Warm restart required: non-retain variables will be reset. Continue?"},
    {1925, L"Improper answer from target, download aborted"},
    {1772, L"Download operation refused by the target system:\ntarget can not accept downloads now"},
    {1773, L"PLC will be reset on the system, continue ?"},
    {1774, L"Communication, invalid image file or PLC file error"},
    {1778, L"The target cannot accept new PLC code"},
    {1884, L"Communication parameters non set.\nPlease configure communication"},
    {1914, L"PLC application currently executing on the target device and on-board source code file do not match.\n"
           L"An updated source code file is available.\n\nDownload that file now?"},
    {111, L"Oscilloscope"},
    {125, L"Debug"},
    {134, L"Error converting old DEF files"},
    {136, L"Error loading catalog from\n"},
    {137, L"index.html"},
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
    {1697, L"Unable to start this tool"},
    {1698, L"Empty"},
    {1701, L"No menu string defined"},
    {1702, L"No command defined"},
    {1703, L"Executable file (*.exe)|*.exe||"},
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
    {132, L"%d POUs correctly %s."},
    {135, L"Error performing %s on those items:\n%s"},
    {138, L"crypt"},
    {140, L"decrypt"},
    {142, L"Error while encrypting POU %s: data is too short.\n"},
    {148, L"POUs"},
    {152, L"No POUs have been %s."},
    {154, L"decrypted"},
    {155, L"Invalid password for %s"},
    {156, L"Impossible to decrypt POU %s"},
    {172, L"crypted"},
    {393, L"Pou"},
    {1948, L"\n%s has an invalid IEC declaration.\nFix it before continue."},
    {40010, L"Impossible to encrypt POU %s"},
    // Object, library and symbol commands, generated libraries and the object information page.
    {1470, L"Delete the selected PLC Object ?\n\nType  - %s\nName - %s"},
    {286, L"This will delete all child elements. Continue?"},
    {1683, L"Error creating a copy with name '%s'"},
    {1682, L"Variables group already exist"},
    {1520, L"Error on load library files"},
    {277, L"All libraries successfully refreshed"},
    {328, L"No occurrences found for name %s"},
    {325, L"Successfully refactored %ld occurrences"},
    {322, L"Project must be saved before executing refactoring"},
    {1491, L"Error"},
    {1926, L"You need to save current project, continue?"},
    {1921, L"Error: can't load file"},
    {1501, L"Import Objects"},
    {184, L"Generated %d libraries in %s"},
    {200, L"Invalid XML config file.\nCan't continue."},
    {194, L"Select a symbol to view its properties."},
    {196, L"Can not load xsl file: %s"},
    {276, L"New method"},
    {231, L"Method implementation"},
    {1830, L"New program"},
    {1832, L"New function"},
    {1727, L"Library"},
    {165, L"Action"},
};

// Registers the table from its constructor, so one object at namespace scope puts the strings in
// place without a call from outside. It declares no destructor, so it takes nothing back at exit.
struct Registrar {
    // std::size takes the count from the array itself, so an entry added to the table is
    // registered with no number to keep in step. It needs the real array: a plain pointer to the
    // entries would not compile.
    Registrar() { qe::RegisterResourceStrings(nullptr, kShellStrings, std::size(kShellStrings)); }
};
// Defined after kShellStrings because objects of one source file are initialised in the order of
// their definition. Between source files no such order holds, so a static initialiser elsewhere
// that reads these strings cannot count on this object having run and has to call
// RegisterDravonixShellStrings first.
const Registrar kRegistrar;
} // namespace

// Lets a caller register the table at a moment it chooses. A reference to this function also makes
// the linker take the object file out of a static library; with nothing referring to it, the file
// may be left out, and kRegistrar with it.
void RegisterDravonixShellStrings()
{
    // Uses the same module, table and count as Registrar. Keep the two calls alike, so that both
    // ways of registering give the same strings.
    qe::RegisterResourceStrings(nullptr, kShellStrings, std::size(kShellStrings));
}

// Reads the resource first and asks the dictionary second, falling back to the resource's own
// text. Placeholders come back unfilled, such as the %s in 1524: FormatTranslatedString puts the
// arguments in, so a translation has to keep the placeholders in number, order and type.
std::wstring LoadTranslatedString(unsigned id, void* module)
{
    std::wstring text = GetResourceString(module, id);
    // There may be no global dictionary, and then the resource text is returned as it is. The
    // pointer is asked for on every call and never kept, so no stale dictionary is used here.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal()) {
        std::wstring translated;
        // The lookup goes by wording, not by id: 1744 and 1839 both read "READ ONLY" and are
        // looked up as the same text. Rewording an entry in the table therefore changes what the
        // dictionary is asked for, and its translation may no longer be found.
        if (dictionary->Translate(text, translated))
            return translated;
    }
    // Reached without a dictionary or when Translate returns false; whatever it may have left in
    // its output is dropped.
    return text;
}

// Reads with GetResourceString instead of LoadTranslatedString, so that no dictionary can alter
// file extensions or the key. The table must be registered before this runs.
void InitCustomisationStrings()
{
    // The key is trimmed once, up front, because two receivers take it: CCustomOption::Init and
    // the source writer must work with the same characters.
    std::wstring privateKey = GetResourceString(nullptr, 180);
    const auto first = privateKey.find_first_not_of(L" \t");
    // A text of blanks and tabs alone gives an empty key. Otherwise the last search cannot fail,
    // since a character that is not blank was found: for "\tab " first is 1 and the last is 2, so
    // substr(1, 2) gives "ab". Blanks inside the key stay.
    privateKey = first == std::wstring::npos
                     ? std::wstring()
                     : privateKey.substr(first, privateKey.find_last_not_of(L" \t") - first + 1);
    // The arguments are matched by position and are all wide strings, so two of them swapped would
    // still compile. The trimmed key goes in sixth place, even when it is empty.
    CCustomOption::Init(GetResourceString(nullptr, 159), GetResourceString(nullptr, 160),
                        GetResourceString(nullptr, 1893), GetResourceString(nullptr, 178),
                        GetResourceString(nullptr, 1895), privateKey, GetResourceString(nullptr, 367),
                        GetResourceString(nullptr, 368));
    // An empty key leaves s_libPrivateKey as it was instead of wiping a value set elsewhere.
    if (!privateKey.empty())
        CPlcSource::s_libPrivateKey = privateKey;
}
