/*
 * Supplies the fixed data of the project trees: display strings, the icon list and the rows of
 * each context popup. The strings are registered while the program's static data is initialised,
 * and TreeString later reads them back by id and passes them through the global dictionary if
 * there is one. The popup table is built once, on the first request, and is only read afterwards.
 * Icons and popup rows are handed out as spans over that static storage, so callers copy nothing
 * and must not expect to change them.
 */
#include "Dravonix/tree/core/TreeResources.h"

#include <iterator>
#include <map>
#include <vector>

#include "QeBase/ResourceString.h"
#include "QeLexicon/DictionaryMng.h"

namespace tree {
namespace {
// Each id in the str namespace has one row here; a new id needs a row too, since this table is all
// that gets registered for the trees. The text is also what TreeString hands to the dictionary, so
// rewording an entry changes what is looked up for its translation. The %s in the root and copy
// error texts is still there when TreeString returns; filling it in is left to the caller.
const qe::ResourceStringEntry kTreeStrings[] = {
    {str::kBlocks, L"Blocks"},
    {str::kMethods, L"Methods"},
    {str::kRootFormat, L"%s Project"},
    {str::kPrograms, L"Programs"},
    {str::kFunctionBlocks, L"Function blocks"},
    {str::kFunctions, L"Functions"},
    {str::kGlobalVars, L"Global variables"},
    {str::kConstants, L"Constants"},
    {str::kRetainVars, L"Retain variables"},
    {str::kTasks, L"Tasks"},
    {str::kAutomaticVars, L"Automatic variables"},
    {str::kMappedVars, L"Mapped variables"},
    {str::kCopyError, L"Error creating a copy with name '%s'"},
    {str::kTransitions, L"Transitions"},
    {str::kActions, L"Actions"},
    {str::kCloseChildDocs, L"Close all childs documents before delete the object"},
    {str::kMacros, L"Macros"},
    {str::kStructures, L"Structures"},
    {str::kEnumerations, L"Enumerations"},
    {str::kSubRanges, L"SubRanges"},
    {str::kTypeDefs, L"TypeDefs"},
    {str::kLocalVars, L"Local variables"},
    {str::kInputVars, L"Input variables"},
    {str::kOutputVars, L"Output variables"},
    {str::kInOutVars, L"Input/output variables"},
    {str::kExternalVars, L"External variables"},
    {str::kInterfaces, L"Interfaces"},
};

// Filed under the program (null module), as the shell files its own strings.
const bool kRegistered = [] {
    // Runs as the initialiser of kRegistered, so the registration happens once and needs no call
    // from outside. Being in the same source file as TreeString, it is linked in wherever
    // TreeString is. Code that runs during the static initialisation of another source file cannot
    // count on the strings being there yet.
    qe::RegisterResourceStrings(nullptr, kTreeStrings, std::size(kTreeStrings));
    return true;
}();

// The order of this array is the order AllTreeIcons reports, so moving an entry shifts the index
// of those after it. TreeIcon::None is left out because it stands for no icon. The marked POU
// icons are left out as well: PouIcon computes them, for example 230 for PouST with the
// FunctionBlock mark gives 10230, and LanguageOf leads back to the 230 listed here.
constexpr TreeIcon kIcons[] = {
    TreeIcon::Root,         TreeIcon::PouOther,       TreeIcon::PouEncrypted,    TreeIcon::PouIL,
    TreeIcon::PouFBD,       TreeIcon::PouST,          TreeIcon::PouSFC,          TreeIcon::PouLD,
    TreeIcon::VarINT,       TreeIcon::VarDINT,        TreeIcon::VarSINT,         TreeIcon::VarUSINT,
    TreeIcon::VarUINT,      TreeIcon::VarUDINT,       TreeIcon::VarBOOL,         TreeIcon::VarREAL,
    TreeIcon::VarLREAL,     TreeIcon::VarBYTE,        TreeIcon::VarWORD,         TreeIcon::VarDWORD,
    TreeIcon::VarSTRING,    TreeIcon::FolderClosed,   TreeIcon::FolderOpen,      TreeIcon::VarFB,
    TreeIcon::Structure,    TreeIcon::Enumeration,    TreeIcon::Typedef,         TreeIcon::Subrange,
    TreeIcon::VarOtherUserType, TreeIcon::FolderInOut, TreeIcon::FolderInput,    TreeIcon::FolderOutput,
    TreeIcon::FolderLocal,  TreeIcon::FolderExternal, TreeIcon::TaskProgram,     TreeIcon::Task,
    TreeIcon::LibraryFB,    TreeIcon::LibraryFunction, TreeIcon::MacroOther,     TreeIcon::MacroIL,
    TreeIcon::MacroST,      TreeIcon::MethodsFolder,  TreeIcon::Interface,       TreeIcon::MethodPrototype,
    TreeIcon::InterfacesGroup, TreeIcon::LibraryRoot, TreeIcon::GenerationFolder,
};

// Menu 967, popup by popup.
using Rows = std::vector<MenuRow>;
// The user-folder tree's "Add" submenu.
Rows FolderAddRows()
{
    // The two end rows at the bottom close different levels: the first ends "New definition", the
    // second ends "Add". Rows that a caller appends therefore land at the top level of the popup.
    // A fresh vector is returned on each call, so popups 25 and 26 can each extend their own copy.
    return {{kMenuSubmenu, L"Add"},
            {33064, L"New &folder"},
            {32968, L"New &program"},
            {32969, L"New function &block"},
            {32970, L"New &function"},
            {33068, L"New global variables group"},
            {kMenuSubmenu, L"New definition"},
            {33350, L"Enumeration"},
            {33355, L"Interface"},
            {33351, L"Macro"},
            {33353, L"Structure"},
            {33354, L"Subrange"},
            {33352, L"TypeDef"},
            {kMenuSubmenuEnd, nullptr},
            {kMenuSubmenuEnd, nullptr}};
}
// Maps a popup's position to its rows. The entries below are not written in numeric order (28, 29
// and 32 come before 25, and 41 before 36), so the key decides the position, not the place in the
// source. A key used twice would leave just one of the two popups in the map, without an error. In
// the texts, & marks the mnemonic letter and the part after \t is only the shortcut shown; it
// binds no key.
const std::map<int, Rows>& Popups()
{
    // A complete submenu with its own start and end rows, so it can be inserted at any level
    // without upsetting the nesting around it. Popups 0, 7 and 27 share it.
    static const MenuRow newVariable[] = {{kMenuSubmenu, L"New &variable"},
                                          {32971, L"&Automatic"},
                                          {32972, L"&Mapped variable\tCtrl+Shift+M"},
                                          {32973, L"&Constant"},
                                          {32974, L"&Retain"},
                                          {kMenuSubmenuEnd, nullptr}};
    // Takes the rows by value and returns the extended copy; the argument the caller passed stays
    // as it was, which is why the callers below assign the result back. With an empty list, as for
    // popup 7, the submenu is the whole popup.
    auto withNewVariable = [&](Rows rows) {
        rows.insert(rows.end(), std::begin(newVariable), std::end(newVariable));
        return rows;
    };
    // Popups put together from shared pieces use lambdas that are called on the spot, because the
    // initialiser needs finished values and the map is const once built. Initialising a local
    // static is thread-safe in C++, so two first calls at the same time still build it once.
    static const std::map<int, Rows> popups = {
        {0, [&] {
             Rows rows{{kMenuSubmenu, L"&New object"},
                       {32968, L"New &program"},
                       {32969, L"New function &block"},
                       {32970, L"New &function"}};
             // "New object" is still open at this point, so "New variable" becomes a submenu
             // nested inside it.
             rows = withNewVariable(rows);
             // The leading end row closes "New object"; without it the import and crypt commands
             // would fall inside that submenu. The popup comes to 4 + 6 + 5 = 15 rows, with two
             // submenu starts and two ends.
             rows.insert(rows.end(), {{kMenuSubmenuEnd, nullptr},
                                      {32815, L"&Import objects"},
                                      {33096, L"Import whole library"},
                                      {33030, L"Crypt all objects"},
                                      {33031, L"Decrypt all objects"}});
             return rows;
         }()},
        {1, {{32968, L"&New program"}}},
        {2,
         {{cmd::kEditSource, L"&Edit source\tShift+Enter"},
          {33060, L"View program properties\tAlt+Enter"},
          {32845, L"Edit Program properties\tAlt+Shift+Enter"},
          {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"},
          {32955, L"D&uplicate program"},
          {cmd::kDelete, L"&Delete program\tDelete"},
          {33066, L"Rename program\tF2"},
          {32816, L"&Export to library"},
          {33028, L"Crypt"},
          {33029, L"Decrypt"}}},
        {3, {{32969, L"&New function block"}}},
        {4,
         {{cmd::kEditSource, L"&Edit source\tShift+Enter"},
          {33060, L"View Function block properties\tAlt+Enter"},
          {32845, L"Edit Function block properties\tAlt+Shift+Enter"},
          {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"},
          {32955, L"D&uplicate function block"},
          {cmd::kDelete, L"&Delete function block\tDelete"},
          {33066, L"Rename function block\tF2"},
          {33119, L"Refactoring"},
          {32816, L"&Export to library"},
          {33090, L"New &Method"},
          {33028, L"Crypt"},
          {33029, L"Decrypt"}}},
        {5, {{32970, L"&New function"}}},
        {6,
         {{cmd::kEditSource, L"&Edit source\tShift+Enter"},
          {33060, L"View Function properties\tAlt+Shift+Enter"},
          {32845, L"Edit Function properties"},
          {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"},
          {32955, L"D&uplicate function"},
          {cmd::kDelete, L"&Delete function\tDelete"},
          {33066, L"Rename function\tF2"},
          {33119, L"Refactoring"},
          {32816, L"&Export to library"},
          {33028, L"Crypt"},
          {33029, L"Decrypt"}}},
        {7, withNewVariable({})},
        {8,
         {{33060, L"&View variable properties\tAlt+Enter"},
          {cmd::kCopyName, L"&Copy (name)\tCtrl+C"},
          {32955, L"&Duplicate variable"},
          {cmd::kDelete, L"&Delete variable\tDelete"},
          {33066, L"Rename variable\tF2"},
          {33119, L"Refactoring"},
          {32816, L"&Export variable to library"}}},
        {9, {{32971, L"New &automatic variable"}, {33063, L"Rename group"}}},
        {10, {{32972, L"New &Mapped variable\tCtrl+Shift+M"}, {33063, L"Rename group"}}},
        {11, {{32973, L"New &constant"}, {33063, L"Rename group"}}},
        {12, {{32974, L"New &retain variable"}, {33063, L"Rename group"}}},
        {13,
         {{cmd::kEditSource, L"&Edit source\tShift+Enter"},
          {33060, L"View Program &properties\tAlt+Enter"},
          {32845, L"Edit Program &properties\tAlt+Shift+Enter"},
          {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"},
          {32955, L"D&uplicate program"},
          {cmd::kDelete, L"&Delete program\tDelete"},
          {33066, L"Rename program\tF2"},
          {32816, L"E&xport program to library"},
          {32931, L"New &Action"},
          {32932, L"New &Transition"},
          {33028, L"Crypt"},
          {33029, L"Decrypt"}}},
        {14,
         {{cmd::kEditSource, L"&Edit source\tShift+Enter"},
          {33060, L"View Function block &properties\tAlt+Enter"},
          {32845, L"Edit Function block &properties\tAlt+Shift+Enter"},
          {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"},
          {32955, L"D&uplicate function block"},
          {cmd::kDelete, L"&Delete function block\tDelete"},
          {33066, L"Rename function block\tF2"},
          {32816, L"E&xport function block to library"},
          {32931, L"New &Action"},
          {32932, L"New &Transition"},
          {33090, L"New &Method"},
          {33028, L"Crypt"},
          {33029, L"Decrypt"}}},
        {15, {{32931, L"New &Action"}, {32956, L"&Paste action"}}},
        {16, {{32932, L"New &Transition"}, {32956, L"&Paste transition"}}},
        {17,
         {{cmd::kEditSource, L"&Edit source\tShift+Enter"},
          {32856, L"&Copy action"},
          {32955, L"D&uplicate action"},
          {cmd::kDelete, L"&Delete action"}}},
        {18,
         {{cmd::kEditSource, L"&Edit source\tShift+Enter"},
          {32856, L"&Copy transition"},
          {32955, L"D&uplicate transition"},
          {cmd::kDelete, L"&Delete transition"}}},
        {19,
         {{cmd::kEditSource, L"&Edit source\tShift+Enter"},
          {32856, L"&Copy action"},
          {32955, L"D&uplicate action"},
          {cmd::kDelete, L"&Delete action"},
          {32931, L"New &Action"},
          {32932, L"New &Transition"}}},
        {20, {{32977, L"New &variable"}}},
        {21,
         {{33060, L"View Variable properties\tAlt+Enter"},
          {cmd::kCopyName, L"&Copy (name)\tCtrl+C"},
          {33119, L"Refactoring"}}},
        {22, {{33060, L"&View Properties\tAlt+Enter"}, {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"}}},
        {23, {{33024, L"&Add program"}, {cmd::kTaskConfiguration, L"Task &configuration"}}},
        {24,
         {{cmd::kRemoveTaskProgram, L"&Remove program\tDelete"},
          {cmd::kTaskProgramUp, L"Move &up\tCtrl+Shift+Up"},
          {cmd::kTaskProgramDown, L"Move &down\tCtrl+Shift+Down"}}},
        {28, {{33090, L"New &Method"}, {32956, L"&Paste Method"}}},
        {29,
         {{cmd::kEditSource, L"&Edit source\tShift+Enter"},
          {33060, L"View Method properties\tAlt+Enter"},
          {33095, L"Edit Method properties\tAlt+Shift+Enter"},
          {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"},
          {32856, L"&Copy method"},
          {32955, L"D&uplicate method"},
          {cmd::kDelete, L"&Delete method\tDelete"},
          {33119, L"Refactoring"}}},
        {32,
         {{33060, L"View properties"},
          {32845, L"Edit properties"},
          {33119, L"Refactoring"},
          {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"},
          {cmd::kDelete, L"Delete"},
          {32955, L"&Duplicate"},
          {32816, L"Export to library..."}}},
        // The user-folder tree: its root, a folder, a global variable group; the library tree's root folders
        // and objects.
        {25, [] {
             // The shared "Add" part gives 15 rows with its submenus already closed, and the 7
             // commands appended next bring the popup to 22.
             Rows rows = FolderAddRows();
             rows.insert(rows.end(), {{32815, L"&Import objects"},
                                      {33096, L"Import whole library"},
                                      {33030, L"Crypt all objects"},
                                      {33031, L"Decrypt all objects"},
                                      {33080, L"View all POUs"},
                                      {33081, L"View all global vars"},
                                      {33372, L"Generate libraries"}});
             return rows;
         }()},
        {26, [] {
             Rows rows = FolderAddRows();
             // Several commands here also appear in popup 25 under another text: 33030 reads
             // "Crypt objects" here and "Crypt all objects" there. The number alone does not tell
             // a handler which popup it came from. Delete is 33067 in this popup, whereas popup 27
             // uses cmd::kDelete.
             rows.insert(rows.end(), {{33066, L"Rename\tF2"},
                                      {33067, L"Delete\tDelete"},
                                      {33370, L"Edit Folder properties"},
                                      {33030, L"Crypt objects"},
                                      {33031, L"Decrypt objects"},
                                      {33082, L"Export objects to library"},
                                      {32815, L"&Import objects"},
                                      {33372, L"Generate library"}});
             return rows;
         }()},
        {27, [&] {
             Rows rows{{33066, L"Rename\tF2"}, {cmd::kDelete, L"Delete\tDelete"}};
             // Inserted at this point so that the submenu sits between rename and delete above and
             // the export and import commands below, 2 + 6 + 2 = 10 rows.
             rows = withNewVariable(rows);
             rows.insert(rows.end(), {{33082, L"Export objects to library"}, {32815, L"&Import objects"}});
             return rows;
         }()},
        {30, {{cmd::kEditCopy, L"&Copy (name)\tCtrl+C"}, {33060, L"Object Properties\tAlt+Enter"}}},
        {31, {{33060, L"View Library properties\tAlt+Enter"}}},
        // An interface, the prototypes of an interface, those that a function block implements, and that
        // implemented interface.
        {33, {{33060, L"View properties"}, {32845, L"Edit properties"}, {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"},
              {cmd::kDelete, L"Delete"}, {32955, L"&Duplicate"}, {32816, L"Export to library..."},
              {33356, L"Add method prototype"}, {33119, L"Refactoring"}}},
        {34, {{33060, L"View properties"}, {32845, L"Edit properties"}, {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"},
              {cmd::kDelete, L"Delete"}, {32955, L"&Duplicate"}, {33119, L"Refactoring"}}},
        {35, {{33357, L"Implement Method"}, {33358, L"Delete method implementation"}, {33119, L"Refactoring"}}},
        {41, {{33375, L"View properties"}, {cmd::kEditCopy, L"&Copy (name)\tCtrl+C"}}},
        {36, {{33352, L"New typedef"}}},
        {37, {{33353, L"New structure"}}},
        {38, {{33350, L"New enumeration"}}},
        {39, {{33354, L"New subrange"}}},
        {40, {{33351, L"New macro"}}},
    };
    // The reference stays valid after the call because the map is static, and ContextPopup relies
    // on that.
    return popups;
}
} // namespace

// The span covers a constant array with static storage, so it can be kept for as long as the
// program runs.
std::span<const TreeIcon> AllTreeIcons()
{
    return kIcons;
}

std::wstring TreeString(unsigned id)
{
    (void)kRegistered;
    // The null module has to match the one given at registration, since the strings were filed
    // under it.
    std::wstring text = GetResourceString(nullptr, id);
    // Without a global dictionary the registered text is returned as it is.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal()) {
        // The translation goes into a string of its own, so that a failed Translate leaves the
        // registered text intact for the fallback below.
        std::wstring translated;
        if (dictionary->Translate(text, translated))
            return translated;
    }
    return text;
}

// The span points into the rows held by the static map, which is not changed after it is built, so
// it outlives the call. Submenu end rows in it carry a null text, so check the command before
// reading the text.
std::span<const MenuRow> ContextPopup(int position)
{
    const auto& popups = Popups();
    const auto it = popups.find(position);
    // Positions 0 to 41 have rows; any other number, such as 42 or -1, yields an empty span rather
    // than an error.
    if (it == popups.end())
        return {};
    return it->second;
}

// Everything not listed gets false, including cmd::kDelete, cmd::kViewProperties and the submenu
// markers 0 and -1. Similar names are separate numbers: kMoveUp (33087) is accepted, while
// kTaskProgramUp (33026), the one popup 24 carries, is not. A new command that the tree should
// answer itself has to be added to the cases.
bool IsTreeCommand(int command)
{
    switch (command) {
    case cmd::kEditSource:
    case cmd::kEditCopy:
    case cmd::kCopyName:
    case cmd::kCrossReferences:
    case cmd::kMoveUp:
    case cmd::kMoveDown:
        return true;
    default:
        return false;
    }
}

} // namespace tree
