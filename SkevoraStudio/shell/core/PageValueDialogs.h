#pragma once
// The dialogs a page object's browse button opens, as one service the page document calls: which dialog, the
// arguments it starts with, and the value it edits. The designer's value dialogs implement it; tests record the
// requests and script the answers. Every dialog is modal and starts with the current value; false is Cancel
// and leaves the value alone.
#include <string>
#include <utility>
#include <vector>

class CPageCodeObj;

namespace skevora {

class CPageObj;
class CPageObjIntf;

enum class ValueDialogKind {
    RealFormat,       // the real display format; lists: the target's custom format names (may be empty)
    StringFormat,     // the string display format
    IntFormat,        // the integer format; args {mode: 0 edit box, 1 combo box}; lists: enumerations, custom formats
    XLabelFormat,     // the chart's X label format
    SelectVariable,   // args {none allowed, X-axis data, parameters, "On press", expression}; types: type codes
    ResourceString,   // a resource string of the project
    ButtonForeground, // a button's text or image
    TrackDefinition,  // args {track index 0 ... 7}; the value is the track's variable text
    Description,      // free text; line ends "\r\n" while editing
    SelectEvent,      // an event procedure; lists: {the page's name}
};

// Type sets of the variable selection, as type codes of the compiler library (1 BOOL ... 17 STRING).
namespace typesets {
inline const std::vector<int> Elementary{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 17};
inline const std::vector<int> Integer{2, 3, 4, 5, 6, 7, 9, 10, 11};
inline const std::vector<int> Numeric{2, 3, 4, 5, 6, 7, 9, 10, 11, 15};
inline const std::vector<int> Boolean{1};
inline const std::vector<int> IntegerAndBoolean{1, 2, 3, 4, 5, 6, 7, 9, 10, 11};
inline const std::vector<int> NumericAndBoolean{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15};
inline const std::vector<int> String{17};
} // namespace typesets

struct ValueDialogRequest {
    ValueDialogRequest() = default;
    ValueDialogRequest(ValueDialogKind kind_, std::wstring property_, std::vector<int> args_, std::vector<int> types_,
                       std::vector<std::wstring> lists_)
        : kind(kind_), property(std::move(property_)), args(std::move(args_)), types(std::move(types_)),
          lists(std::move(lists_))
    {}
    ValueDialogKind kind = ValueDialogKind::SelectVariable;
    std::wstring property;           // the property whose browse button was pressed
    std::vector<int> args;           // the dialog's numeric arguments, as listed above
    std::vector<int> types;          // SelectVariable: the type codes offered
    std::vector<std::wstring> lists; // names the dialog offers
    std::wstring page;               // the page the variables belong to (the working page's name)
    // Set by the page document: the object whose property is browsed (null for a drop), the document serving the
    // page objects and its working page (or frame set); the track dialog edits the object's track record.
    CPageObj* object = nullptr;
    CPageObjIntf* document = nullptr;
    CPageCodeObj* workingPage = nullptr;
};

class IPageValueDialogs {
public:
    virtual ~IPageValueDialogs() = default;
    // Runs the dialog on value; true when the user confirmed (value then holds the choice).
    virtual bool Run(const ValueDialogRequest& request, std::wstring& value) = 0;
    // The kind of object a variable or parameter dropped on an empty spot becomes: a type bit of the page widgets
    // (2048 edit box ...), 0 for Cancel. typeCode: the PLC type code; parameter: a device parameter is dropped.
    virtual int AskObjectKind(int typeCode, bool parameter) = 0;
};

} // namespace skevora
