#pragma once
// The object properties dialogs' data and rules without a window: what "Object properties" (351, every kind),
// its function block form (1418: Extends, Implements) and its interface form (1436: Extends) show, which
// controls are editable, the "Read Only" password toggle, and OK: every field checked first, then written into
// the object and its element of the user-folder XML. The method properties dialog (1398), the methods list of
// "Method invocation" (1435) and the element rows of "Enum value list" (1396) live here too.
#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

class CPlcEnum;
class CPlcMethod;
class CPlcObject;
class CPlcVar;
class CPrjManager;

namespace objprop {
namespace str {
inline constexpr unsigned kWrongVersion = 290, kEmptyName = 1942, kNameExists = 1545, kRecursive = 405,
                          kWrongPassword = 124, kCaption = 1311, kSetRO = 146, kSetRW = 150, kAsVariable = 296,
                          kColName = 1475, kColInit = 1934, kColDescription = 1505, kLoadImageError = 406,
                          kIconTooLarge = 298, kFileTooLarge = 300;
}
std::wstring Text(unsigned id);
// printf-like: "%s" replaced by the arguments in order.
std::wstring Format(unsigned id, std::initializer_list<std::wstring> args);

// Events the dialogs send to the main window: 44 object updated, 54 inheritance changed.
inline constexpr int kEventObjectUpdated = 44, kEventInheritance = 54;
// The largest number of pictures of a block.
inline constexpr std::size_t kMaxPictures = 5;

// The description as the edit shows it: "<HTML>" removed (html set when it began with it), "\n" as "\r\n".
std::wstring DescriptionToControl(const std::wstring& stored, bool& html);
// The description as stored: "<HTML>" in front with html, else every "<HTML>" removed; "\r" removed.
std::wstring DescriptionFromControl(const std::wstring& shown, bool html);
// "genCrypted"-like attribute values: absent or empty false; "true", "yes", "1" in any case true; numbers.
bool AttributeIsTrue(pugi::xml_node node, const char* name);

class CObjPropertyModel {
public:
    // dialog: 351, 1418 or 1436. element: the object's element of the user-folder XML (may be null).
    CObjPropertyModel(CPrjManager& manager, CPlcObject& object, int dialog, pugi::xml_node element = {});

    // ---- the fields (the controls' values)
    std::wstring name, title, version, description, icon, extends, implements, generationPassword;
    std::vector<std::wstring> pictures;
    bool useHtml = false, readOnly = false, crypt = false, hidden = false;
    // ---- what the controls allow
    bool nameReadOnly = false, titleReadOnly = false, textReadOnly = false, picturesEnabled = false,
         readOnlyEnabled = false, cryptEnabled = false, hiddenEnabled = false, inheritanceEnabled = false;

    int Dialog() const { return m_dialog; }
    CPlcObject& Object() const { return m_object; }
    std::wstring Caption() const;
    bool HasPictures() const;

    // "Read Only" toggled to checked with the password typed (empty: the password dialog was cancelled).
    // 0, or 124 when clearing with a wrong password; the box's state is readOnly afterwards.
    unsigned ToggleReadOnly(bool checked, const std::wstring& password);
    // The read-only state applied to the editable flags.
    void ApplyReadOnly();

    // OK: 0 when every field was accepted and written (Changed() tells whether anything changed), else the
    // message to show; nothing is written then.
    unsigned Confirm();
    bool Changed() const { return m_changed; }
    void MarkChanged() { m_changed = true; }
    bool IsInheritanceChanged() const { return m_inheritanceChanged; }
    // A base name whose inheritance already holds the object's name (or that is its name).
    bool IsRecursive(const std::wstring& base) const;

    // The events sent to the main window (event, object).
    std::function<void(int event, CPlcObject* object)> SendEvent;
    // The encoded read-only password to store (empty: none).
    const std::wstring& ReadOnlyPassword() const { return m_roPassword; }

private:
    void LoadCrypt();
    void LoadHidden();
    bool IsXmlProject() const;

    CPrjManager& m_manager;
    CPlcObject& m_object;
    int m_dialog;
    pugi::xml_node m_element;
    pugi::xml_node m_generationFolder;
    std::wstring m_nameAtOpening, m_roPassword;
    bool m_changed = false, m_inheritanceChanged = false;
};

// "Method properties" (1398).
class CMethodPropertyModel {
public:
    CMethodPropertyModel(CPrjManager& manager, CPlcMethod& method, bool readOnly);
    std::wstring name, title, description;
    bool nameReadOnly = false, titleReadOnly = false, textReadOnly = false;
    // 0 with changed telling whether to answer OK, else the message (1942, 1545); nothing written then.
    unsigned Confirm(bool& changed);

private:
    CPrjManager& m_manager;
    CPlcMethod& m_method;
    bool m_readOnly;
    std::wstring m_nameAtOpening;
    int m_visibility = 0;
};

// One entry of "Method invocation": its text and its method (null for the block itself or the variable).
struct MethodEntry {
    std::wstring text;
    CPlcObject* method = nullptr;
};
// The entries for a function block (its own name first with offerItself) or an interface (the variable "as
// variable" first when given); inherited methods show "  [ <owner> ]". False for another kind of object.
bool MethodEntries(CPrjManager& manager, CPlcObject* object, bool offerItself, const CPlcVar* variable,
                   std::vector<MethodEntry>& entries);

// One row of "Enum value list": name, initial value, description and the element, in declaration order.
struct EnumRow {
    std::wstring name, init, description;
    CPlcVar* element = nullptr;
};
std::vector<EnumRow> EnumRows(CPlcEnum* type);
} // namespace objprop
