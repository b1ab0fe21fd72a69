#pragma once
// The object dialogs as the graphic view's object editor and block insertion open them. The dialogs belong to
// the language editors (Dravonix/languages/gui/FBDDialogs.h), which register their implementation when the
// program starts; without one the view's object editor does nothing.
#include <string>

class CGraphBlock;
class CGraphComment;
class CGraphConst;
class CGraphDoc;
class CGraphJmp;
class CGraphVar;
class CPlcObject;
class wxWindow;

class CGraphObjectDialogs {
public:
    virtual ~CGraphObjectDialogs() = default;
    // Each answers whether it ended with OK (and wrote into the block where it edits one).
    virtual bool EditConstant(wxWindow* parent, CGraphDoc* doc, CGraphConst* block) = 0;
    // Whether the text changed.
    virtual bool EditComment(wxWindow* parent, CGraphComment* block) = 0;
    virtual bool EditExpression(wxWindow* parent, CGraphDoc* doc, std::wstring& text) = 0;
    virtual bool EditJumpTarget(wxWindow* parent, CGraphDoc* doc, CGraphJmp* jump) = 0;
    virtual bool EditNetworkLabel(wxWindow* parent, std::wstring& label) = 0;
    // (x, y) screen position, (0, 0) centred.
    virtual bool EditInstanceName(wxWindow* parent, CGraphDoc* doc, const std::wstring& typeName, std::wstring& name,
                                  int x, int y) = 0;
    virtual bool EditBlockProperties(wxWindow* parent, CGraphDoc* doc, CGraphBlock* block) = 0;
    virtual bool EditVariable(wxWindow* parent, CGraphDoc* doc, CGraphVar* block) = 0;
    // The kind of a new variable box (1 input, 0 output) preset with `preset`; -1 when cancelled.
    virtual int AskVariableKind(wxWindow* parent, int preset, int x, int y) = 0;
    // A method of the function block or interface; false when cancelled. `method` null: the type itself.
    virtual bool ChooseMethod(wxWindow* parent, CPlcObject* type, bool offerType, bool thisMode,
                              const std::wstring& instance, CPlcObject*& method) = 0;
    // An element of the enumeration: its full name, empty when cancelled.
    virtual std::wstring ChooseEnumElement(wxWindow* parent, CPlcObject* enumType) = 0;
    // A numbered message (stop icon when `stop`).
    virtual void ShowMessage(wxWindow* parent, unsigned text, bool stop) = 0;
    // The object browser of the insert commands: the project's objects passing the filter (2 function blocks,
    // 36 functions, 64 operators, 110 every block kind), `kind` the initial kind; the chosen object, null when
    // cancelled or nothing was chosen.
    virtual CPlcObject* BrowseObject(wxWindow* parent, CGraphDoc* doc, unsigned filter, int kind)
    {
        (void)parent, (void)doc, (void)filter, (void)kind;
        return nullptr;
    }
};

// The editor of a ladder contact or coil (the LD dialogs register it): whether it ended with OK, the element's
// name and kind then changed.
using LadderElementEditor = bool (*)(wxWindow* parent, CGraphDoc* doc, CGraphBlock* element);
void SetLadderElementEditor(LadderElementEditor editor);
LadderElementEditor GetLadderElementEditor();

// The registered dialogs (null before registration); the registration is not owned.
CGraphObjectDialogs* GetGraphObjectDialogs();
void SetGraphObjectDialogs(CGraphObjectDialogs* dialogs);
