/*
 * Holds two separate sets of texts as constant tables: error messages keyed by a number with a
 * class letter, and progress, prompt and failure texts keyed by a plain number. The first table is
 * exported as it is, together with its length. The second stays private, and its texts are fetched
 * by number through the resource string lookup, which is given the handle of the library
 * containing this code. That handle is worked out once, on first need, from the address of the
 * private table. Two index functions let a caller walk the private numbers without seeing the
 * array.
 */
#include "QeScreenHub/HmiMessages.h"

#include <dlfcn.h>
#include <iterator>

#include "QeBase/ResourceString.h"

// The header's extern declaration makes this array visible elsewhere; a const array at namespace
// scope would otherwise be local to this source. It has no end marker, so a reader must stop at
// HmiErrTabCount. Rows are not sorted by number: 2315 stands between 2304 and 2305, and the P rows
// from 2832 follow the V rows, so a binary search on the number could miss entries. The letter
// does not follow from the number's range either: 2820 is V but 2832 is P. Each number occurs
// once; keep it so when adding a row.
const PLCERR_TAB HmiErrTab[] = {
    {PLCERR_MAKECODE(1, 'C'), L"Parser not inizialized"},
    {PLCERR_MAKECODE(2, 'C'), L"Invalid token"},
    {PLCERR_MAKECODE(3, 'C'), L"Invalid file specification"},
    {PLCERR_MAKECODE(4, 'C'), L"Can't open file"},
    {PLCERR_MAKECODE(5, 'C'), L"Parser table error"},
    {PLCERR_MAKECODE(6, 'C'), L"Parser not specified"},
    {PLCERR_MAKECODE(7, 'C'), L"Unexpected end of file"},
    {PLCERR_MAKECODE(9, 'C'), L"Reserved keyword"},
    {PLCERR_MAKECODE(10, 'C'), L"Invalid element"},
    {PLCERR_MAKECODE(2048, 'P'), L"Cannot open library file"},
    {PLCERR_MAKECODE(2049, 'P'), L"Object already exists in project"},
    {PLCERR_MAKECODE(2050, 'P'), L"Error on opening the project file"},
    {PLCERR_MAKECODE(2051, 'P'), L"Error on file copy"},
    {PLCERR_MAKECODE(2052, 'P'), L"Unable to start the compiler"},
    {PLCERR_MAKECODE(2053, 'P'), L"Unsupported old file version"},
    {PLCERR_MAKECODE(3614, 'I'), L"Invalid language definition"},
    {PLCERR_MAKECODE(3615, 'I'), L"Bad resource string definition"},
    {PLCERR_MAKECODE(3616, 'I'), L"Bad enumerated type declaration"},
    {PLCERR_MAKECODE(3617, 'I'), L"Bad enumerated record definition"},
    {PLCERR_MAKECODE(3618, 'I'), L"String ID not declared in the project"},
    {PLCERR_MAKECODE(3619, 'I'), L"Enumerative type not declared in the project"},
    {PLCERR_MAKECODE(3620, 'I'), L"Enumerative-type value not declared in the project"},
    {PLCERR_MAKECODE(3621, 'I'), L"Invalid language file"},
    {PLCERR_MAKECODE(3840, 'X'), L"Incoherent enumerative definition between languages: manual fix of this issue "
                                 L"required (check enum translations and then remove one enum definition)"},
    {PLCERR_MAKECODE(3328, 'M'), L"Invalid page import script file"},
    {PLCERR_MAKECODE(3329, 'M'), L"Invalid page import script version"},
    {PLCERR_MAKECODE(3330, 'M'), L"Unsupported page import script version: software update may be required"},
    {PLCERR_MAKECODE(2304, 'V'), L"Reference to non-existent page"},
    {PLCERR_MAKECODE(2315, 'V'), L"Illegal reference to an alarm page"},
    {PLCERR_MAKECODE(2305, 'V'), L"Initial page not specified"},
    {PLCERR_MAKECODE(2312, 'V'), L"Couldn't find the module with the associated procedures"},
    {PLCERR_MAKECODE(2306, 'V'), L"Associated procedure does not exist"},
    {PLCERR_MAKECODE(2307, 'V'), L"Undefined event"},
    {PLCERR_MAKECODE(2308, 'V'), L"Associated variable does not exist"},
    {PLCERR_MAKECODE(2309, 'V'), L"Format incompatible with associated variable"},
    {PLCERR_MAKECODE(2310, 'V'), L"Invalid format specification"},
    {PLCERR_MAKECODE(2311, 'V'), L"Invalid access mode specification"},
    {PLCERR_MAKECODE(2313, 'V'), L"Missing/illegal reference to parent page"},
    {PLCERR_MAKECODE(2314, 'V'), L"Bad variable/parameter specification"},
    {PLCERR_MAKECODE(2316, 'V'), L"Invalid size in declaration of array of constants"},
    {PLCERR_MAKECODE(2317, 'V'), L"Invalid action name"},
    {PLCERR_MAKECODE(2319, 'V'), L"Parent page invoked as child"},
    {PLCERR_MAKECODE(2320, 'V'), L"Invalid image list name"},
    {PLCERR_MAKECODE(2321, 'V'), L"Invalid data type"},
    {PLCERR_MAKECODE(2322, 'V'), L"Selection variabile will be cast to 32-bit signed integer"},
    {PLCERR_MAKECODE(2323, 'V'), L"Invalid variable for 'Number of samples'"},
    {PLCERR_MAKECODE(2324, 'V'), L"Invalid number of the divisions"},
    {PLCERR_MAKECODE(2325, 'V'), L"Invalid sampling period"},
    {PLCERR_MAKECODE(2326, 'V'), L"Invalid definition of the X-axis scale"},
    {PLCERR_MAKECODE(2327, 'V'), L"Invalid definition of the Y-axis scale"},
    {PLCERR_MAKECODE(2328, 'V'), L"Invalid specification of image order"},
    {PLCERR_MAKECODE(2329, 'V'), L"Invalid colorset"},
    {PLCERR_MAKECODE(2330, 'V'), L"Invalid font format"},
    {PLCERR_MAKECODE(2331, 'V'), L"Invalid bitmap format"},
    {PLCERR_MAKECODE(2332, 'V'), L"Incompatible data type"},
    {PLCERR_MAKECODE(2333, 'V'), L"Invalid variable specified"},
    {PLCERR_MAKECODE(2334, 'V'), L"Invalid variable for X Offset"},
    {PLCERR_MAKECODE(2335, 'V'), L"Invalid value for Grid Step"},
    {PLCERR_MAKECODE(2336, 'V'), L"Invalid value for 'Samples buffer size'"},
    {PLCERR_MAKECODE(2337, 'V'), L"Invalid variable for vertical bar value"},
    {PLCERR_MAKECODE(2338, 'V'), L"Invalid variable for 'Track left'"},
    {PLCERR_MAKECODE(2339, 'V'), L"Invalid variable for 'Track right'"},
    {PLCERR_MAKECODE(2340, 'V'), L"Invalid variable for track scale Y"},
    {PLCERR_MAKECODE(2341, 'V'), L"Invalid variable for track offset Y"},
    {PLCERR_MAKECODE(2342, 'V'), L"Invalid value for the track label Y step"},
    {PLCERR_MAKECODE(2343, 'V'), L"Invalid variable for track horizontal bar"},
    {PLCERR_MAKECODE(2344, 'V'), L"Invalid variable for Clear Data"},
    {PLCERR_MAKECODE(2345, 'V'), L"Invalid variable for visibility"},
    {PLCERR_MAKECODE(2346, 'V'), L"Invalid variable for visibility track"},
    {PLCERR_MAKECODE(2347, 'V'), L"Invalid variable for sampling time"},
    {PLCERR_MAKECODE(2348, 'V'), L"Invalid variable for refresh"},
    {PLCERR_MAKECODE(2349, 'V'), L"Invalid variable for selection"},
    {PLCERR_MAKECODE(2350, 'V'), L"Invalid parameters"},
    {PLCERR_MAKECODE(2368, 'V'), L"Invalid expression"},
    {PLCERR_MAKECODE(2361, 'V'), L"Invalid limit specified for var"},
    {PLCERR_MAKECODE(2351, 'V'), L"Invalid set or variable of set"},
    {PLCERR_MAKECODE(2352, 'V'), L"Invalid use of set elements in page"},
    {PLCERR_MAKECODE(2353, 'V'), L"Recursive background image definition"},
    {PLCERR_MAKECODE(2354, 'V'), L"Image was set as background image of itself"},
    {PLCERR_MAKECODE(2355, 'V'), L"Recursive page invocation"},
    {PLCERR_MAKECODE(2356, 'V'), L"Invocation of pages from messages or frameset is not allowed"},
    {PLCERR_MAKECODE(2357, 'V'), L"Can't close a frame window using flat page model"},
    {PLCERR_MAKECODE(2358, 'V'), L"Missing or invalid page name"},
    {PLCERR_MAKECODE(2359, 'V'), L"Duplicated page name"},
    {PLCERR_MAKECODE(2360, 'V'), L"Pop-up pages can't invoke frame pages"},
    {PLCERR_MAKECODE(2369, 'V'), L"Target does not support pop-up pages invocation from pop-up pages"},
    {PLCERR_MAKECODE(2362, 'V'), L"Invalid variable for 'X data'"},
    {PLCERR_MAKECODE(2363, 'V'), L"Invalid variable for 'X Min value'"},
    {PLCERR_MAKECODE(2364, 'V'), L"Invalid variable for 'X Max value'"},
    {PLCERR_MAKECODE(2365, 'V'), L"'X Min' and 'X Max' must be both specified"},
    {PLCERR_MAKECODE(2366, 'V'), L"Invalid variable for 'Y Min value'"},
    {PLCERR_MAKECODE(2367, 'V'), L"Invalid variable for 'Y Max value'"},
    {PLCERR_MAKECODE(2370, 'V'), L"Trying to load an unsupported font, check embedded map option"},
    {PLCERR_MAKECODE(2371, 'V'), L"The page contains controls outside the page size"},
    {PLCERR_MAKECODE(2372, 'V'), L"Page contains too many elements"},
    {PLCERR_MAKECODE(2373, 'V'), L"Target doesn't support virtual keyboard from popup, use ReadOnly attribute"},
    {PLCERR_MAKECODE(2374, 'V'), L"Enumerative must not be empty"},
    {PLCERR_MAKECODE(2375, 'V'), L"Incomplete or illegal definition of keys for editing mode"},
    {PLCERR_MAKECODE(2561, 'V'), L"Bad definition of default record"},
    {PLCERR_MAKECODE(2562, 'V'), L"Bad definition of range limits"},
    {PLCERR_MAKECODE(2564, 'V'), L"Range limits in the wrong order"},
    {PLCERR_MAKECODE(2565, 'V'), L"Two or more records with overlapping ranges"},
    {PLCERR_MAKECODE(2566, 'V'), L"More than one default record in the list"},
    {PLCERR_MAKECODE(2567, 'V'), L"A list must consist of two or more records"},
    {PLCERR_MAKECODE(2568, 'V'), L"Image list includes a bitmap not defined in the project"},
    {PLCERR_MAKECODE(2816, 'V'), L"Expression ID must be specified"},
    {PLCERR_MAKECODE(2817, 'V'), L"Invalid expression ID specified"},
    {PLCERR_MAKECODE(2818, 'V'), L"Expression value must be specified"},
    {PLCERR_MAKECODE(2819, 'V'), L"Expression result data type must be specified"},
    {PLCERR_MAKECODE(2820, 'V'), L"Expression result data type not supported"},
    {PLCERR_MAKECODE(2832, 'P'), L"Invalid Modbus RTU device address specified. Allowed range: [1..247]"},
    {PLCERR_MAKECODE(2833, 'P'),
     L"Invalid Modbus TCP device address specified. Allowed syntax: 'n.n.n.n', n = [0..255]"},
    {PLCERR_MAKECODE(2834, 'P'), L"Invalid CANopen device address specified. Allowed range: [1..127]"},
};

// Other sources see the array without its bounds, where std::size does not compile, so the length
// is taken here with the rows in view. It follows added or removed rows by itself. Being a
// constant expression, it is set before any dynamic initialisation, so start-up code elsewhere can
// already read it.
const std::size_t HmiErrTabCount = std::size(HmiErrTab);

namespace {

// Keep the rows in ascending order, as the index functions promise it. The numbers have gaps, so a
// position is not the number minus 10000: 10017 is at index 17, but 10019 is at index 18. The
// conversions are bound to the callers' arguments: 10075 takes two integers, warnings first, and
// 10020 takes two strings, the language first. Line breaks matter too, since the output window
// adds none: 10008 ends without one and leaves its line open for whatever is printed next.
const qe::ResourceStringEntry kTexts[] = {
    {10000, L"Open the project '%s'\n"},
    {10001, L"Unable to set the project directory\n"},
    {10002, L"Unable to open the project\n"},
    {10003, L"Unable to open the target file '%s'\n"},
    {10004, L"Error on open the project '%s'\n"},
    {10005, L"Options"},
    {10006, L"completed\n"},
    {10007, L"aborted\n"},
    {10008, L"Preprocessing file %s .. "},
    {10009, L"Folder already exist.\nOverwrite ?"},
    {10010, L"Can't set working directory\n"},
    {10011, L"(Could not open the local copy of %s)\n"},
    {10012, L"PagEv"},
    {10013, L"PagVar"},
    {10014, L"GlobEv"},
    {10015, L"GlobVar"},
    {10016, L"\nERROR: too many custom formats defined in DEF file: found %i, max is %i\n"},
    {10017, L"\nImporting PLC project...\n"},
    {10019, L"Error on copy directory"},
    {10020, L"\nExporting language %s to %s\n"},
    {10021, L"failed: language not implemented in this project\n"},
    {10022, L"Creation of destination text file %s failed"},
    {10023, L"completed.\n"},
    {10024, L"\nImporting resources from %s\n"},
    {10025, L"The language already exists in the project\nOverwrite the local resources with those imported?"},
    {10026, L"failed.\n"},
    {10027, L"Creating the %s file...\n"},
    {10028, L"Unable to create the PLC code file '%s'\n"},
    {10029, L"Unable to create the PLL code file '%s'\n"},
    {10030, L"Incomplete or illegal definition of keys for editing mode\n"},
    {10031, L"Illegal definition of a key or a virtual key\n"},
    {10032, L"Verifing sets structure...\n"},
    {10033, L"Building the page call tree...\n"},
    {10034, L"Including aux plc source from '%s'...\n"},
    {10035, L"Associating programs with CPU tasks...\n"},
    {10036, L"Declaring global variables...\n"},
    {10037, L"\nFound an ASCII font with UNICODE project..."},
    {10038, L"\nFound a UNICODE font with ASCII project..."},
    {10039, L"Declaring fonts...\n"},
    {10040, L"Declaring bitmaps...\n"},
    {10041, L"Declaring constants...\n"},
    {10042, L"Generating main programs...\n"},
    {10043, L"Generating alarm page function blocks...\n"},
    {10044, L"Generating page-drawing function blocks...\n"},
    {10045, L"Generating page-refreshing function blocks...\n"},
    {10046, L"Generating page-parameters function blocks...\n"},
    {10047, L"PLC code generation completed\n"},
    {10048, L"PLL code generation completed\n"},
    {10049, L"Error loading template PPJX: "},
    {10050, L"Impossibile to save "},
    {10051, L"Error on generating .pagres xml\n"},
    {10052, L"ERROR saving bmpDownload.xml !"},
    {10053, L"ERROR saving fontDownload.xml !"},
    {10054, L"Language '%s' is no plain file name: no .pagres file written for it\n"},
    {10055, L"Error on add target files"},
    {10056, L"Error on create page file"},
    {10058, L"Error copying file"},
    {10060, L"Error loading template project"},
    {10065, L"ERROR copying file: %s\n"},
    {10066, L"Font already exists in project: cannot import chosen font file\n"},
    {10067, L"This project will not be compatible with previous versions of the IDE.\nSave anyway?"},
    {10070, L"This project has been made with a newer version of the IDE.\nOpen anyway?"},
    {10072, L"Color Palette loaded from file\n"},
    {10075, L"\n%d warnings, %d errors.\n\n"},
    {10076, L"Project is in the old PAJ and PAG format.\nIt will be saved in PAJX, PAGX format\n"},
    {10077, L"Project is in the old format. It will be saved in new PAJX format."},
    {10079, L"Invalid project name"},
    {10080, L"Invalid destination folder"},
    {10081, L"Destination folder is not empty"},
    {10082, L"Error on create a new project\n"},
    {10084, L"upgraded and "},
    {10085, L"Font will not be included in the project. Font '%s' is actually the same\n"},
};
// Refers to the array by name, so it must come after kTexts and inside a scope that can see it.
QE_RESOURCE_STRINGS(kTexts);

} // namespace

// Asks the loader which loaded file contains the address of kTexts. That array has internal
// linkage, so its address cannot resolve to a symbol of the same name in another library. No file
// name is written here, so renaming or moving the library does not break the lookup. The result is
// null when the loader cannot place the address or reopen the file it names.
void* ScreenHubModule()
{
    // The static local makes the search run once, even when several threads make the first call
    // together. A null result is kept as well and not tried again. Without it, each text lookup
    // would add one more dlopen reference.
    static void* module = [] {
        Dl_info info{};
        // Unlike many C calls, dladdr returns zero on failure. The file name is tested too because
        // dlopen given a null name returns the main program's handle instead of failing. The cast
        // gives both returns of the lambda the type void*; a bare nullptr would make the deduced
        // types conflict.
        if (!::dladdr(reinterpret_cast<const void*>(&kTexts), &info) || !info.dli_fname)
            return static_cast<void*>(nullptr);
        // The handle of this library, already loaded; the reference it adds is kept for the process's life.
        return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return module;
}

// Fills in no arguments: 10003 comes back with its "%s" still in place. Use it for texts such as
// 10006 and send those with conversions through FormatTranslatedString, which looks in the same
// module.
std::wstring LoadTranslatedString(unsigned number)
{
    return LoadResString(number, ScreenHubModule());
}

// Counts rows, not the span of numbers: the table has 72 rows, while 10000 to 10085 spans 86
// numbers. Valid indexes for GetPageMngTextNumber are therefore 0 to 71.
std::size_t GetPageMngTextCount()
{
    return std::size(kTexts);
}

// Index 0 gives 10000, 18 gives 10019 and 71 gives 10085. From 72 on the result is 0, which no row
// uses, so a caller can tell the end of the table from an entry. The index is unsigned, so a
// negative value passed by mistake becomes a huge one and gives 0 too.
unsigned GetPageMngTextNumber(std::size_t index)
{
    return index < std::size(kTexts) ? kTexts[index].id : 0;
}
