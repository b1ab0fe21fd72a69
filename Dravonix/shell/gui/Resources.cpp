/*
 * Keeps the window half's texts in one table keyed by number and registers them together with the
 * shell's strings. Command entries hold two texts in one string, which PromptPart and ToolTipPart
 * take apart at the first line break. Registration has to run before a text is looked up by its
 * number. Not every line break in the table marks a tooltip: entry 1740 is a two-line question and
 * entry 118 a list of fields, so the two functions suit the command entries only.
 */
#include "Dravonix/shell/gui/Resources.h"

#include <mutex>

#include "QeBase/ResourceString.h"
#include "text/core/TextCommands.h"

namespace {
// The program's string table. Commands: prompt, a line break, tooltip.
const qe::ResourceStringEntry kStrings[] = {
    {111, L"Oscilloscope"},
    {137, L"index.html"},
    {145, L"Operators and blocks"},
    {179, L"ClpFormatXML"},
    {254, L"Local variables"},
    {264, L"Default"},
    {266, L"Main"},
    {310, L"FBD Bar"},
    {312, L"LD Bar"},
    {313, L"SFC Bar"},
    {392, L"Cross Reference"},
    {401, L"Properties Window"},
    {1510, L"Project"},
    {1511, L"Target variables"},
    {1512, L"Target blocks"},
    {1664, L"Watch"},
    {1670, L"Output"},
    {1698, L"Empty"},
    {1705, L"Network"},
    {1728, L"All files (*.*)|*.*||"},
    {1820, L"Operator and standard blocks"},
    {1890, L" "},
    {1896, L"PLC run-time status"},
    {1937, L"Library Tree"},
    // Command prompts and tooltips.
    {ids::kFileNew, L"Create a new text document\nNew text file"},
    {ids::kFileOpen, L"Open an existing project or file\nOpen"},
    {ids::kFileClose, L"Close the active document\nClose"},
    {ids::kFileSave, L"Save the active document\nSave"},
    {ids::kFileSaveAs, L"Save the active document with a new name\nSave As"},
    {ids::kFilePrintSetup, L"Change the printer and printing options\nPrint Setup"},
    {ids::kAppAbout, L"Display program information, version number and copyright\nAbout"},
    {ids::kAppExit, L"Quit the application; prompts to save the project\nExit"},
    {ids::kHelpIndex, L"Open the help's start page\nHelp Topics"},
    {ids::kEditCopy, L"Copy the selection and put it on the Clipboard\nCopy"},
    {ids::kEditCut, L"Cut the selection and put it on the Clipboard\nCut"},
    {ids::kEditPaste, L"Insert Clipboard contents\nPaste"},
    {ids::kEditUndo, L"Undo the last action\nUndo"},
    {ID_EDIT_REDO, L"Redo the previously undone action\nRedo"},
    {ID_EDIT_SELECT_ALL, L"Select the entire document\nSelect All"},
    {ID_EDIT_FIND, L"Find the specified text\nFind"},
    {ID_EDIT_REPEAT, L"Find the next occurrence of the text\nFind Next"},
    {ID_EDIT_FIND_PREVIOUS, L"Find the previous occurrence of the text\nFind Previous"},
    {ID_EDIT_REPLACE, L"Replace specific text with different text\nReplace"},
    {ID_EDIT_TOGGLE_BOOKMARK, L"Set or remove a bookmark on the current line\nToggle bookmark"},
    {ID_EDIT_GOTO_NEXT_BOOKMARK, L"Go to the next bookmark\nNext bookmark"},
    {ID_EDIT_GOTO_PREV_BOOKMARK, L"Go to the previous bookmark\nPrevious bookmark"},
    {ID_EDIT_CLEAR_BOOKMARKS, L"Remove all bookmarks of the document\nRemove bookmarks"},
    {ids::kWindowCascade, L"Arrange windows so they overlap\nCascade Windows"},
    {ids::kWindowTile, L"Arrange windows as non-overlapping tiles\nTile Windows"},
    {ids::kOptions, L"Change the environment options\nOptions"},
    {ids::kViewWatch, L"Show or hide the watch window\nWatch window"},
    {ids::kViewCrossRef, L"Show or hide the cross reference window\nCross reference"},
    {ids::kViewObjectProp, L"Show or hide the properties window\nProperties"},
    {ids::kViewForceIO, L"Show or hide the force I/O window\nForce I/O"},
    {ids::kViewRuntimeStatus, L"Show or hide the PLC run-time status\nPLC run-time status"},
    {ids::kViewAsyncGraph, L"Show or hide the oscilloscope\nOscilloscope"},
    {ids::kViewOperatorsBlocks, L"Show or hide the operators and blocks library\nOperators and blocks"},
    {ids::kViewOutput, L"Show or hide the output window\nOutput"},
    {ids::kViewWorkspace, L"Show or hide the project window\nProject"},
    {ids::kViewLibraryTree, L"Show or hide the library tree\nLibrary tree"},
    {ids::kViewMainBar, L"Show or hide the main toolbar\nToggle main toolbar"},
    {ids::kViewStatusBar, L"Show or hide the status bar\nToggle status bar"},
    {ids::kViewLocalVars, L"The local variables of the active POU editor\nLocal variables"},
    {ids::kCompile, L"Compile the project\nCompile"},
    {ids::kOutputCopy, L"Copy the selected output\nCopy"},
    {ids::kOutputClear, L"Clear the output\nClear"},
    {ids::kOutputHide, L"Hide the output window\nHide"},
    {ids::kViewNextDoc, L"Activate the next document\nNext document"},
    {ids::kViewCloseCurrDoc, L"Close the active document\nClose document"},
    {ids::kWindowsManager, L"Manage the open windows\nWindows"},
    {ids::kHelpKb, L"Questions and answers of the manual\nKnowledgebase"},
    {ids::kViewResources, L"Show the project's resources\nResources"},
    {1740, L"Trigger on target is invalid.\nReinstall ?"},
    {59392, L"Show or hide the main toolbar\nToggle main toolbar"},
    // Document string of template 118 (its type id is field 5).
    {118, L"\nText\nText file\n\n\nIx-Vento.Document\nText file"},
};
} // namespace

// Can be called from several places and threads: the first call registers both tables, and a call
// made meanwhile waits until that is done, so the strings are registered whenever this returns.
void RegisterDravonixGuiStrings()
{
    // Static, so that all calls share the one flag; a flag local to each call would register the
    // tables again every time.
    static std::once_flag once;
    std::call_once(once, [] {
        // Part of the same one-time step, so a caller of this function need not register the
        // shell's strings separately.
        RegisterDravonixShellStrings();
        // The table has static storage, so its entries and texts stay valid for the whole run. The
        // count is taken from the array, and a new row needs no change here.
        qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    });
}

// For a command's string such as "Compile the project", a line break and "Compile", the result is
// "Compile the project". A text that starts with a line break gives an empty prompt.
std::wstring PromptPart(const std::wstring& text)
{
    // Without a line break find gives npos, and substr then takes the whole text: "Output" stays
    // "Output". An empty text stays empty.
    return text.substr(0, text.find(L'\n'));
}

// The counterpart of PromptPart: the line break itself belongs to neither part. A translated
// command text has to keep its line break, or all of it becomes the prompt and the tooltip is
// empty.
std::wstring ToolTipPart(const std::wstring& text)
{
    // Only the first line break counts; later ones stay inside the tooltip.
    const std::size_t at = text.find(L'\n');
    // The npos case needs its own branch, because npos + 1 wraps to 0 and substr would return the
    // whole text as the tooltip. In the "Compile the project" example the break is at 19 and the
    // tooltip starts at 20. A break at the very end gives an empty tooltip, as substr accepts a
    // start equal to the length.
    return at == std::wstring::npos ? std::wstring() : text.substr(at + 1);
}
