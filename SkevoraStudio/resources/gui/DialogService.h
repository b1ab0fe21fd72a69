#pragma once
// The value dialogs as their callers run them: the main frame's dialog service (a new variable for 0x2B15, the
// pages properties for 0x2B19, a new procedure's name for 0x2B1A and command 36032) and the page document's value
// browser (a variable, a display format). Each answers true for OK with the caller's values written, false for
// Cancel with them untouched.
#include <string>

#include "SkevoraStudio/resources/core/SelVarModel.h"

class CPageManager;
class CPlcVar;
struct TChartTrack;
class wxWindow;

namespace skevora {

class CPageObj;
class CPageObjIntf;

// "Variable": fills the variable on OK. manager: the types behind "..." (null: none listed).
bool RunNewVariable(wxWindow* parent, CPageManager* manager, CPlcVar& variable);
// "Pages properties" on the page manager; the languages' buttons act at once, also when it is cancelled. selection:
// what the global procedure chooser's "Add" asks of the main frame.
bool RunPagesProperties(wxWindow* parent, CPageManager& manager, const SelectionHost& selection = {});
// "New procedure": the name on OK.
bool RunNewProcedureName(wxWindow* parent, std::wstring& name);
// "Variable Selection" for a property of an object on the page (null: none): the value, in and out.
bool RunSelectVariable(wxWindow* parent, CPageManager* manager, CPageCodeObj* page, const SelVarOptions& options,
                       const std::vector<int>& types, const SelectionHost& host, std::wstring& value);
// "Integer format" with the target's custom formats (enumerationOnly: a combo box's enumerations instead).
bool RunIntegerFormat(wxWindow* parent, CPageManager* manager, bool enumerationOnly, std::wstring& format);
// "Real format" and "X label format" with the target's custom formats; "String format".
bool RunRealFormat(wxWindow* parent, CPageManager* manager, std::wstring& format);
bool RunXLabelFormat(wxWindow* parent, CPageManager* manager, std::wstring& format);
bool RunStringFormat(wxWindow* parent, std::wstring& format);
// "Insert object" for an item dropped on a page: the kind code of the control to create (false, and nothing to
// create, when cancelled or when the target offers no kind for the item).
bool RunInsertObject(wxWindow* parent, int typeCode, bool parameter, unsigned& kind);
// "Button foreground": the button's text, resource string id or bitmap name.
bool RunButtonForeground(wxWindow* parent, CPageManager* manager, std::wstring& value);
// "Track properties" of a chart or trend on the page (the page document's working object): the record edited.
bool RunTrackProperties(wxWindow* parent, CPageManager* manager, CPageObj* object, CPageCodeObj* page,
                        CPageObjIntf* document, TChartTrack& track);
// "Resource string selection": the id of a string of the current language.
bool RunResourceString(wxWindow* parent, CPageManager* manager, std::wstring& id);
// "New page" ("New message page"): the name, message id and pop-up flag of the page to make.
bool RunNewPage(wxWindow* parent, CPageManager& manager, bool messagePage, std::wstring& name, int& messageId,
                bool& popup);

} // namespace skevora
