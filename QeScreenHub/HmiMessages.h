#pragma once
// The messages of the HMI tools: the table HmiErrTab of numbered messages with their class letters (C text
// parser, P project files and device addresses, I language files, M page import scripts, V page validation,
// image lists and expressions, X language coherence) that the page manager installs into its HMI error list,
// and the page manager's own numbered texts (10000-10087), translated through the dictionary.
#include <cstddef>
#include <string>

#include "QeLexicon/ResString.h"
#include "QeTranslator/PlcErrors.h"

extern const PLCERR_TAB HmiErrTab[];
extern const std::size_t HmiErrTabCount;

// Numbers of the page manager's texts used by this library.
enum PageMngText : unsigned {
    IDS_PM_OPEN_PROJECT = 10000,            // "Open the project '%s'\n"
    IDS_PM_SET_PRJ_DIR_FAILED = 10001,      // "Unable to set the project directory\n"
    IDS_PM_OPEN_FAILED = 10002,             // "Unable to open the project\n"
    IDS_PM_TARGET_FILE_FAILED = 10003,      // "Unable to open the target file '%s'\n"
    IDS_PM_OPEN_PROJECT_ERROR = 10004,      // "Error on open the project '%s'\n"
    IDS_PM_OPTIONS = 10005,                 // "Options"
    IDS_PM_COMPLETED = 10006,               // "completed\n"
    IDS_PM_ABORTED = 10007,                 // "aborted\n"
    IDS_PM_PREPROCESSING_FILE = 10008,      // "Preprocessing file %s .. "
    IDS_PM_FOLDER_EXISTS = 10009,           // "Folder already exist.\nOverwrite ?"
    IDS_PM_SET_WORKING_DIR = 10010,         // "Can't set working directory\n"
    IDS_PM_EXPVARS_LOCAL_COPY = 10011,      // "(Could not open the local copy of %s)\n"
    IDS_PM_PAGE_EVENT_PREFIX = 10012,       // "PagEv"
    IDS_PM_PAGE_VAR_PREFIX = 10013,         // "PagVar"
    IDS_PM_GLOBAL_EVENT_PREFIX = 10014,     // "GlobEv"
    IDS_PM_GLOBAL_VAR_PREFIX = 10015,       // "GlobVar"
    IDS_PM_TOO_MANY_CUSTOM_FORMATS = 10016, // "\nERROR: too many custom formats defined in DEF file: ..."
    IDS_PM_IMPORTING_PLC_PROJECT = 10017,   // "\nImporting PLC project...\n"
    IDS_PM_COPY_DIR_FAILED = 10019,
    IDS_PM_EXPORTING_LANGUAGE = 10020,       // "\nExporting language %s to %s\n"
    IDS_PM_LANGUAGE_NOT_IMPLEMENTED = 10021, // "failed: language not implemented in this project\n"
    IDS_PM_CREATE_TEXT_FILE_FAILED = 10022,  // "Creation of destination text file %s failed"
    IDS_PM_COMPLETED_DOT = 10023,            // "completed.\n"
    IDS_PM_IMPORTING_RESOURCES = 10024,      // "\nImporting resources from %s\n"
    IDS_PM_ASK_OVERWRITE_LANGUAGE = 10025,   // "The language already exists in the project\nOverwrite ...?"
    IDS_PM_FAILED_DOT = 10026,               // "failed.\n"     // "Error on copy directory"
    // the generation run
    IDS_PM_CREATING_FILE = 10027,
    IDS_PM_PLC_FILE_FAILED = 10028,
    IDS_PM_PLL_FILE_FAILED = 10029,
    IDS_PM_EDIT_KEYS_ILLEGAL = 10030,
    IDS_PM_KEY_ILLEGAL = 10031,
    IDS_PM_VERIFYING_SETS = 10032,
    IDS_PM_BUILDING_CALL_TREE = 10033,
    IDS_PM_INCLUDING_AUX = 10034,
    IDS_PM_ASSOCIATING_TASKS = 10035,
    IDS_PM_DECLARING_GLOBALS = 10036,
    IDS_PM_ASCII_FONT = 10037,
    IDS_PM_UNICODE_FONT = 10038,
    IDS_PM_DECLARING_FONTS = 10039,
    IDS_PM_DECLARING_BITMAPS = 10040,
    IDS_PM_DECLARING_CONSTANTS = 10041,
    IDS_PM_GENERATING_PROGRAMS = 10042,
    IDS_PM_GENERATING_ALARMS = 10043,
    IDS_PM_GENERATING_DRAWING = 10044,
    IDS_PM_GENERATING_REFRESH = 10045,
    IDS_PM_GENERATING_PARAMS = 10046,
    IDS_PM_PLC_GENERATED = 10047,
    IDS_PM_PLL_GENERATED = 10048,
    IDS_PM_PPJX_TEMPLATE_FAILED = 10049,
    IDS_PM_PPJX_SAVE_FAILED = 10050,
    IDS_PM_PAGRES_FAILED = 10051,
    IDS_PM_BMP_DOWNLOAD_FAILED = 10052,
    IDS_PM_FONT_DOWNLOAD_FAILED = 10053,
    IDS_PM_LANGUAGE_NAME_INVALID = 10054,
    IDS_PM_ADD_TARGET_FILES = 10055,         // "Error on add target files"
    IDS_PM_CREATE_PAGE_FILE = 10056,         // "Error on create page file"
    IDS_PM_COPYING_FILE = 10058,             // "Error copying file"
    IDS_PM_LOAD_TEMPLATE_PROJECT = 10060,    // "Error loading template project"
    IDS_PM_COPY_FILE_ERROR = 10065,          // "ERROR copying file: %s\n"
    IDS_PM_FONT_EXISTS = 10066,              // "Font already exists in project: cannot import chosen font file\n"
    IDS_PM_ASK_INCOMPATIBLE = 10067,         // "This project will not be compatible with ...\nSave anyway?"
    IDS_PM_ASK_NEWER = 10070,                // "This project has been made with a newer version ...\nOpen anyway?"
    IDS_PM_PALETTE_LOADED = 10072,           // "Color Palette loaded from file\n"
    IDS_PM_SUMMARY = 10075,                  // "\n%d warnings, %d errors.\n\n"
    IDS_PM_OLD_PAJ_FORMAT = 10076,           // "Project is in the old PAJ and PAG format.\n..."
    IDS_PM_OLD_FORMAT_NOTICE = 10077,        // "Project is in the old format. It will be saved in new PAJX format."
    IDS_PM_INVALID_PROJECT_NAME = 10079,     // "Invalid project name"
    IDS_PM_INVALID_DEST_FOLDER = 10080,      // "Invalid destination folder"
    IDS_PM_DEST_NOT_EMPTY = 10081,           // "Destination folder is not empty"
    IDS_PM_CREATE_PRJ_FAILED = 10082,        // "Error on create a new project\n"
    IDS_PM_UPGRADED = 10084,                 // "upgraded and "
    IDS_PM_FONT_SAME = 10085, // "Font will not be included in the project. Font '%s' is actually the same\n"
    // the command-line compiler runs
    IDS_PM_COMPILING = 10090,
    IDS_PM_COMPILER_NOT_STARTED = 10091,
    IDS_PM_CONFIGURE_COMM = 10092,
    IDS_PM_DOWNLOADING = 10093,
    IDS_PM_RSM_OK = 10094,
    IDS_PM_RSM_ERROR = 10095,
    IDS_PM_BATCH_FILE_FAILED = 10096,
    IDS_PM_DOWNLOAD_FAILED = 10097,
};

// The handle of this library's module, under which its texts are registered.
void* ScreenHubModule();

// The text of the number, translated when the dictionary has a translation; as stored otherwise.
std::wstring LoadTranslatedString(unsigned number);

// The translated text used as a printf format ("%s" takes wide strings). A text whose conversions do not
// fit the arguments is reported as a program error and returned unformatted.
template <typename... Args> std::wstring FormatTranslatedString(unsigned number, const Args&... args)
{
    return FormatResString(number, ScreenHubModule(), args...);
}

// Every registered text number (ascending), for checks of the table.
std::size_t GetPageMngTextCount();
unsigned GetPageMngTextNumber(std::size_t index);
