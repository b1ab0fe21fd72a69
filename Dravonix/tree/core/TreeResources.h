#pragma once
// The project trees' resources without a window: the icon ids of their image list, the strings they show and
// the context menu 967 with its popups in position order. The window half draws the icons
// (Dravonix/tree/gui/TreeIcons.cpp) and builds the menus from these rows.
#include <cstdint>
#include <span>
#include <string>

namespace tree {

// Icon ids of the image list (the resource ids the trees name); an item shows one of these or -1.
enum class TreeIcon : int {
    None = -1,
    Root = 126,          // root and Tasks
    PouOther = 129,      // POU of any other language; variables of LINT, ULINT, LWORD
    PouEncrypted = 942,
    PouIL = 212,
    PouFBD = 211,
    PouST = 230,
    PouSFC = 233,
    PouLD = 663,
    VarINT = 194,
    VarDINT = 196,
    VarSINT = 207,
    VarUSINT = 209,
    VarUINT = 204,
    VarUDINT = 200,
    VarBOOL = 138,
    VarREAL = 259,
    VarLREAL = 363,
    VarBYTE = 353,
    VarWORD = 350,
    VarDWORD = 357,
    VarSTRING = 952,
    FolderClosed = 132,
    FolderOpen = 135,
    VarFB = 949,
    Structure = 991,
    Enumeration = 994,
    Typedef = 997,
    Subrange = 999,
    VarOtherUserType = 1442,
    FolderInOut = 989,
    FolderInput = 968,
    FolderOutput = 957,
    FolderLocal = 962,
    FolderExternal = 965,
    TaskProgram = 987, // programs of a task and of a library
    Task = 1349,
    LibraryFB = 225,
    LibraryFunction = 227,
    MacroOther = 936,
    MacroIL = 236,
    MacroST = 238,
    MethodsFolder = 1412,
    // Icons of the user-folder trees and the object-oriented items.
    Interface = 2101,        // interfaces, as definitions and as implemented ones
    MethodPrototype = 2102,  // method prototypes, implemented or not
    InterfacesGroup = 2103,  // the "Interfaces" item of a function block
    LibraryRoot = 2104,      // "Project libraries" and the folder of each library
    GenerationFolder = 2105, // a folder that is generated as a library
};

// The kind of a POU beside its language: its icon is the language's with the kind's mark in the upper left
// corner (programs have none).
enum class PouMark : int { Program = 0, FunctionBlock = 1, Function = 2, Method = 3, Action = 4, Transition = 5 };
inline constexpr int kPouMarkStep = 10000;
// The icon of a POU of the language icon (PouIL ... PouOther) and kind; the encrypted icon stays as it is.
inline TreeIcon PouIcon(TreeIcon language, PouMark mark)
{
    if (language == TreeIcon::PouEncrypted || language == TreeIcon::None)
        return language;
    return static_cast<TreeIcon>(static_cast<int>(language) + kPouMarkStep * static_cast<int>(mark));
}
inline PouMark MarkOf(TreeIcon icon)
{
    const int value = static_cast<int>(icon);
    return value >= kPouMarkStep && value < 6 * kPouMarkStep ? static_cast<PouMark>(value / kPouMarkStep)
                                                             : PouMark::Program;
}
inline TreeIcon LanguageOf(TreeIcon icon)
{
    const int value = static_cast<int>(icon);
    return value >= kPouMarkStep && value < 6 * kPouMarkStep ? static_cast<TreeIcon>(value % kPouMarkStep) : icon;
}

// Overlays (0: none): 1 pointer, 2 program that no task runs, 3 public, 4 private, 5 protected method.
// 6 to 10 mark the prototypes of an implemented interface: 6 not implemented, 7 implemented with another
// signature; 8, 9 and 10 the same for a prototype inherited from a base interface (8 another signature, 9
// implemented, 10 not implemented).
enum class TreeOverlay : int { None = 0, Pointer = 1, NotInTask = 2, Public = 3, Private = 4, Protected = 5,
                              NotImplemented = 6, SignatureDiffers = 7, InheritedDiffers = 8,
                              InheritedImplemented = 9, InheritedNotImplemented = 10,
                              Locked = 11 }; // 11: a read-only (locked) object or folder

// Every icon of the list, in the list's order.
std::span<const TreeIcon> AllTreeIcons();

// Strings of the trees.
namespace str {
inline constexpr unsigned kBlocks = 133, kMethods = 274, kRootFormat = 1560, kPrograms = 1561,
                          kFunctionBlocks = 1562, kFunctions = 1563, kGlobalVars = 1564, kConstants = 1565,
                          kRetainVars = 1566, kTasks = 1569, kAutomaticVars = 1627, kMappedVars = 1628,
                          kCopyError = 1683, kTransitions = 1757, kActions = 1758, kCloseChildDocs = 1766,
                          kMacros = 1804, kStructures = 1864, kEnumerations = 1865, kSubRanges = 1866,
                          kTypeDefs = 1867, kLocalVars = 40630, kInputVars = 40631, kOutputVars = 40632,
                          kInOutVars = 40633, kExternalVars = 40634, kInterfaces = 1303;
} // namespace str
// The string resource, translated by the dictionary when it has a translation.
std::wstring TreeString(unsigned id);

// Commands of the menus and the keys.
namespace cmd {
inline constexpr int kEditSource = 32831, kDelete = 32828, kViewProperties = 33060, kTaskConfiguration = 33039,
                     kRemoveTaskProgram = 33025, kTaskProgramUp = 33026, kTaskProgramDown = 33027,
                     kCrossReferences = 33086, kMoveUp = 33087, kMoveDown = 33088, kEditCopy = 57634,
                     kCopyName = 33121;
} // namespace cmd

// Messages to the main frame.
inline constexpr unsigned WM_OPEN_GLOBAL_VARS = 1038, WM_SHOW_XREF = 1039, WM_SHOW_OBJECT_PROPERTIES = 1040;

// One row of a popup: a command with its text, or the start (command 0, the submenu's text) or end
// (command -1) of a submenu.
struct MenuRow {
    int command;
    const wchar_t* text;
};
inline constexpr int kMenuSubmenu = 0, kMenuSubmenuEnd = -1;
inline constexpr int kContextMenu = 967;
// The rows of popup `position` of menu 967; empty for a position this program does not have (the folder
// tree's popups come with that tree).
std::span<const MenuRow> ContextPopup(int position);
// Whether the tree answers the command itself (copy, cross references, moving a task's program, edit source).
bool IsTreeCommand(int command);

} // namespace tree
