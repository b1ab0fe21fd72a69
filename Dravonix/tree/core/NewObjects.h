#pragma once
// The new-object dialogs without a window: the body languages they offer (which buttons show, which one starts
// from the profile's "LastLanguage", the language code the project manager gets), the outcome of the project
// manager's answers, and the creation of programs, functions, function blocks, methods, interfaces, method
// prototypes and macros with their checks. The dialogs (Dravonix/tree/gui/NewObjectDialogs.h) show the fields.
#include <functional>
#include <string>
#include <vector>

class CPlcFunctionBlock;
class CPlcInterface;
class CPlcMethod;
class CPlcObject;
class CPlcProgram;
class CPrjManager;
class CPlcTask;

namespace qe {
class Profile;
}

namespace newobj {

namespace str {
inline constexpr unsigned kInvalidName = 1646, kNameExists = 1545, kCannotInsert = 1534, kRecursive = 405,
                          kMacroCreate = 1810, kMacroInsert = 1811, kMacroName = 1812, kNewProgram = 1830,
                          kNewFunction = 1832, kNewMethod = 276, kMethodImplementation = 231;
}
std::wstring Text(unsigned id);

struct Language {
    int index;      // the profile's "LastLanguage"
    int code;       // the language code of the project manager
    int radioId;
    const wchar_t* text;
};
// ST, IL, FBD, LD, SFC, Embedded: the profile's index order.
const std::vector<Language>& Languages();

// The buttons a dialog shows, in their order on the row (IL, FBD, LD, ST, then Embedded, then SFC).
// kind: 8 program, 0x80 function, 0x40 function block, 0x20000 method.
std::vector<int> ShownLanguages(int kind, bool embeddedAllowed);
// The profile index the dialog starts on: the block dialog reads 0 to 5, the others 0 to 4; a hidden button
// gives ST.
int InitialLanguage(int lastLanguage, int kind, bool embeddedAllowed);
// The code handed to the project manager: LD becomes the structured ladder (5) under "Use new LD editor".
int LanguageCode(int index, bool useLD2);

// What a dialog does with the project manager's answer: 0 closes with the object; every other answer shows its
// message and keeps the dialog open (an answer outside the known ones is "Cannot insert object").
unsigned ResultMessage(int result);

// The names of an "Implements" text, split at blanks and commas.
std::vector<std::wstring> SplitNames(const std::wstring& text);
// An interface chosen by Browse joins the text unless the text already names it (whole names).
std::wstring AddImplemented(const std::wstring& text, const std::wstring& name);

// One attempt of a dialog's OK: the message to show (0 none) and the object made.
struct Outcome {
    unsigned message = 0;
    CPlcObject* object = nullptr;
    bool ok() const { return message == 0 && object; }
};

struct PouRequest {
    std::wstring name;
    int kind = 8;
    int languageIndex = 0;
    std::wstring task; // "-" or empty: none
};
// A program, function or method (with its owning block); writes the language to the profile, sets the dates
// (and BOOL as a function's or method's return type), assigns a program to its task.
Outcome CreatePou(CPrjManager& manager, qe::Profile& profile, const PouRequest& request,
                  CPlcFunctionBlock* owner = nullptr);

struct BlockRequest {
    std::wstring name;
    int languageIndex = 0;
    std::wstring extends;
    std::wstring implements;
};
Outcome CreateBlock(CPrjManager& manager, qe::Profile& profile, const BlockRequest& request);
Outcome CreateInterface(CPrjManager& manager, const std::wstring& name, const std::wstring& description);
Outcome CreatePrototype(CPlcInterface* itf, const std::wstring& name, const std::wstring& description);
Outcome CreateMacro(CPrjManager& manager, const std::wstring& name, int language);
// Names a duplicated or pasted object: the object is renamed only when the name is valid.
unsigned RenameObject(CPlcObject* object, const std::wstring& name);

// A duplicated or pasted object joins the project under its (new) name: 0, "Object name already exist" when the
// name is taken, "Cannot insert object" for a kind the project cannot take this way. The project owns the
// object only on 0.
unsigned AddDuplicate(CPrjManager& manager, CPlcObject* copy);
// Whether an object of this kind can be duplicated or pasted into the project.
bool CanDuplicate(const CPlcObject* object);

// The tasks a new program may join: "-" first, then the target's tasks the user may assign programs to (the
// project manager's task list, as the project tree lists them), in their order.
std::vector<std::wstring> TaskChoices(CPrjManager& manager);
// The entry of the project's task configuration that lists the programs of a task (the one the project tree
// shows and the build reads; the main module's tasks without a configuration). A task of the target that no
// program ran in yet gets its entry. Null for a task the project does not have.
CPlcTask* ProgramTask(CPrjManager& manager, const std::wstring& task);

} // namespace newobj
