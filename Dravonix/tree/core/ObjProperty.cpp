/*
 * Loads an object's or method's properties into plain fields for editing and writes back what
 * differs once the edit is confirmed. The object model's constructor fills the fields and derives
 * the enabled states, ToggleReadOnly changes the protection and derives them again, and Confirm
 * validates before it touches the object or its XML element. Settings for library generation come
 * from the nearest enclosing generation folder, so without an element or such a folder they stay
 * off. Refusals are returned as string ids, with 0 for none. Two free functions build the rows for
 * choosing a method or an enumeration element.
 */
#include "Dravonix/tree/core/ObjProperty.h"

#include <cwctype>
#include <memory>

#include "Dravonix/tree/core/FolderDoc.h"
#include "Dravonix/tree/core/TreeResources.h"
#include "QeBase/NumericVersion.h"
#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeBase/TokString.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcVar.h"

namespace objprop {
namespace {
const qe::ResourceStringEntry kStrings[] = {
    {str::kWrongVersion, L"Wrong version string, please insert it in the format 'x.y.z'."},
    {str::kEmptyName, L"Empty object name"},
    {str::kNameExists, L"Object name already exist"},
    {str::kRecursive, L"Error: recursive inheritance not allowed"},
    {str::kWrongPassword, L"Wrong password."},
    {str::kCaption, L"Object properties (%s)"},
    {str::kSetRO, L"Set RO"},
    {str::kSetRW, L"Set RW"},
    {str::kAsVariable, L"%s  (as variable)"},
    {str::kColName, L"Name"},
    {str::kColInit, L"Init value"},
    {str::kColDescription, L"Description"},
    {str::kLoadImageError, L"Error loading image."},
    {str::kIconTooLarge, L"Error: maximum image dimension for icon is 100px * 100px"},
    {str::kFileTooLarge, L"Maximum file dimension is %s"},
};
// The registration runs as a side effect of initialising this constant, before Text looks up an id
// during normal running. Another file's static initialiser may run earlier and must not rely on
// these strings.
const bool kRegistered = [] {
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    return true;
}();

constexpr const char* kSource = "DlgObjProperty.cpp";

// The search resumes behind the inserted text, so a replacement that contains the searched text
// does not loop: in "a\nb" the hit at 1 gives "a\r\nb" and the search goes on at 3. The searched
// text must not be empty, since an empty one is found at every position.
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void SetAttribute(pugi::xml_node node, const char* name, const std::wstring& value)
{
    // An existing attribute is reused, because appending blindly would leave two of the same name
    // and a lookup by name would return the older one.
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(WideToUtf8String(value).c_str());
}
} // namespace

std::wstring Text(unsigned id)
{
    (void)kRegistered;
    return tree::TreeString(id);
}

// Fills each "%s" with the next argument, in order. A placeholder without an argument vanishes,
// and surplus arguments are ignored. The result is built in a separate string, so a "%s" inside an
// argument, such as an object's name, is not expanded again. A "%" followed by anything else is
// copied as it stands.
std::wstring Format(unsigned id, std::initializer_list<std::wstring> args)
{
    const std::wstring text = Text(id);
    std::wstring out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L's') {
            if (arg != args.end())
                out += *arg++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// HTML descriptions are stored with a leading "<HTML>" marker that the control does not show; the
// flag carries that fact until DescriptionFromControl puts it back. Stored "<HTML>a\nb" becomes
// "a\r\nb" with html true. The test is case-sensitive, and a text shorter than six characters
// simply fails it.
std::wstring DescriptionToControl(const std::wstring& stored, bool& html)
{
    std::wstring text = stored;
    html = text.compare(0, 6, L"<HTML>") == 0;
    if (html)
        ReplaceAll(text, L"<HTML>", L"");
    ReplaceAll(text, L"\n", L"\r\n");
    return text;
}

std::wstring DescriptionFromControl(const std::wstring& shown, bool html)
{
    std::wstring text = shown;
    // Markers typed into the text are removed first, so the stored text has exactly one when html
    // is set and none otherwise.
    ReplaceAll(text, L"<HTML>", L"");
    if (html)
        text = L"<HTML>" + text;
    ReplaceAll(text, L"\r", L"");
    return text;
}

// A missing attribute counts as false, so callers that must tell "absent" from "false" test the
// attribute themselves.
bool AttributeIsTrue(pugi::xml_node node, const char* name)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute && folders::StringToBool(attribute.value());
}

// ---- object properties

CObjPropertyModel::CObjPropertyModel(CPrjManager& manager, CPlcObject& object, int dialog, pugi::xml_node element)
    : m_manager(manager), m_object(object), m_dialog(dialog), m_element(dialog == 1436 ? pugi::xml_node() : element)
{
    // The dialog number decides the static casts below: with 1418 the object must be a function
    // block, with 1436 an interface. For 1436 the element is dropped in the initialiser list,
    // which switches off everything that depends on it.
    readOnly = object.IsReadOnly();
    if (m_element && m_dialog == 351)
        if (const pugi::xml_attribute password = m_element.attribute("ROPassword")) {
            m_roPassword = qe::Utf8ToWide(password.value());
            if (!m_roPassword.empty())
                readOnly = true;
        }
    name = m_nameAtOpening = object.GetName();
    title = object.GetTitle();
    // The parentheses put the matching ancestors in document order, so last() picks the innermost
    // generation folder. Without them the position would count along the ancestor axis, and last()
    // would pick the outermost.
    if (m_element)
        m_generationFolder = m_element.select_node("(ancestor::folder[@libGeneration = 'true'])[last()]").node();
    description = DescriptionToControl(object.GetDescription(), useHtml);
    // An object without a version shows the numeric version's zero ("0.0.0").
    version = object.GetVersion().empty() ? CNumericVersion(3).ToString() : object.GetVersion();
    if (m_dialog == 1418) {
        auto& block = static_cast<CPlcFunctionBlock&>(object);
        inheritanceEnabled = manager.HasObjectOrientedSupport();
        if (inheritanceEnabled) {
            extends = block.GetBaseName();
            for (const std::wstring& itf : block.GetInterfaceNames())
                implements += (implements.empty() ? L"" : L", ") + itf;
        }
    } else if (m_dialog == 1436) {
        extends = static_cast<CPlcInterface&>(object).GetBaseName();
        inheritanceEnabled = true;
    }
    if (HasPictures()) {
        if (CPlcImage* image = manager.GetBlockIcon(&object))
            icon = image->GetName();
        if (auto* images = manager.GetBlockImages(&object))
            for (const auto& image : *images)
                pictures.push_back(image->GetName());
    }
    ApplyReadOnly();
    // A POU whose declaration is kept as IEC text is renamed in that text only.
    if (auto* pou = dynamic_cast<CPlcProgram*>(&object); pou && pou->GetIECDeclaration().GetIECDeclarationActive())
        nameReadOnly = true;
}

bool CObjPropertyModel::IsXmlProject() const
{
    return m_manager.GetWorkspace().IsPlcPrjFilePrj();
}

bool CObjPropertyModel::HasPictures() const
{
    return m_dialog != 1436 && m_object.IsKindOf(PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION);
}

std::wstring CObjPropertyModel::Caption() const
{
    return Format(str::kCaption, {m_object.TypeName()});
}

// Derives the control states from readOnly, so it has to run again whenever that changes. The
// title can be edited only in an XML project and not for a variable. The crypt and hidden states
// are read from the element again here as well.
void CObjPropertyModel::ApplyReadOnly()
{
    textReadOnly = readOnly;
    const bool nameFixed = nameReadOnly && !textReadOnly;
    nameReadOnly = readOnly || nameFixed;
    titleReadOnly = readOnly || !IsXmlProject() || m_object.GetObjType() == PLCOBJ_VAR;
    picturesEnabled = !readOnly && HasPictures();
    readOnlyEnabled = bool(m_element);
    LoadCrypt();
    LoadHidden();
}

void CObjPropertyModel::LoadCrypt()
{
    // Stays off unless the object is a POU with an element inside a generation folder; otherwise
    // the tick and the password are cleared too.
    cryptEnabled = false;
    if (!m_object.IsPOU() || !m_element || !m_generationFolder) {
        crypt = false;
        generationPassword.clear();
        return;
    }
    if (AttributeIsTrue(m_generationFolder, "libGeneration"))
        cryptEnabled = !readOnly;
    // The folder's setting for all children outranks the element's own attribute. With neither
    // present, crypt keeps its present value.
    if (AttributeIsTrue(m_generationFolder, "genCryptedChildren"))
        crypt = true;
    else if (m_element.attribute("genCrypted"))
        crypt = AttributeIsTrue(m_element, "genCrypted");
    generationPassword = qe::Utf8ToWide(m_generationFolder.attribute("password").value());
    // An embedded POU is never encrypted, whatever the folder or the element says, so this comes
    // last and overrides both results above.
    if (auto* pou = dynamic_cast<CPlcProgram*>(&m_object); pou && pou->IsEmbedded()) {
        cryptEnabled = false;
        crypt = false;
    }
}

// Follows the same conditions as LoadCrypt, but only the element's own attribute decides; there is
// no folder-wide value and no exception for embedded POUs.
void CObjPropertyModel::LoadHidden()
{
    hiddenEnabled = false;
    if (!m_object.IsPOU() || !m_element || !m_generationFolder) {
        hidden = false;
        return;
    }
    if (AttributeIsTrue(m_generationFolder, "libGeneration"))
        hiddenEnabled = !readOnly;
    if (m_element.attribute("genHidden"))
        hidden = AttributeIsTrue(m_element, "genHidden");
}

// Changes only the model; the element and the object are written in Confirm. Without an element or
// a password the state stays as it was and 0 is returned, so a caller must read readOnly to learn
// whether the toggle took effect.
unsigned CObjPropertyModel::ToggleReadOnly(bool checked, const std::wstring& password)
{
    const bool before = readOnly;
    if (!m_element || password.empty()) {
        readOnly = before;
        return 0;
    }
    const std::wstring encoded = folders::EncodeReadOnlyPassword(password);
    if (encoded.empty()) {
        ProgramError(kSource, 1228, L"the read-only password could not be encoded");
        return 0;
    }
    if (const pugi::xml_attribute stored = m_element.attribute("ROPassword")) {
        if (checked) {
            // Setting the protection replaces the pending password. Clearing it compares encoded
            // forms, which requires that equal passwords encode to equal text; on a match the
            // pending password is emptied, and Confirm then removes the attribute.
            m_roPassword = encoded;
        } else if (encoded != qe::Utf8ToWide(stored.value())) {
            readOnly = true;
            return str::kWrongPassword;
        } else {
            m_roPassword.clear();
        }
    } else {
        m_roPassword = checked ? encoded : std::wstring();
    }
    readOnly = checked;
    ApplyReadOnly();
    return 0;
}

// Tells whether taking this base would close an inheritance circle. If B already extends A,
// entering B as the base of A finds A among the bases of B and answers true. Both the edited and
// the current name are compared, because a rename may be pending in the same dialog. A base that
// cannot be found yields false, so an unknown name is not refused here.
bool CObjPropertyModel::IsRecursive(const std::wstring& base) const
{
    if (base.empty())
        return false;
    // The object's own name as its base is a cycle too.
    if (CPlcObject::CompareStrings(base, name) || CPlcObject::CompareStrings(base, m_object.GetName()))
        return true;
    const std::uint32_t kind = m_dialog == 1436 ? PLCOBJ_INTERFACE : PLCOBJ_FUNCTIONBLOCK;
    CPrjSymbols symbols(&m_manager);
    symbols.ResetFilters();
    symbols.SetFiltObjType(kind);
    symbols.SetFiltSymLoc(0);
    CPlcObject* found = symbols.Find(base);
    if (!found)
        return false;
    CPrjSymbols chain(&m_manager);
    chain.ResetFilters();
    chain.SetFiltObjType(kind);
    chain.SetFiltSymLoc(0);
    CPlcObjList bases(true);
    chain.FindOOInheritances(found, bases, nullptr);
    for (CPlcObject* object : bases)
        if (CPlcObject::CompareStrings(object->GetName(), name) ||
            CPlcObject::CompareStrings(object->GetName(), m_object.GetName()))
            return true;
    return false;
}

unsigned CObjPropertyModel::Confirm()
{
    // Every field is checked before anything is written, so a refusal leaves the object as it was.
    CNumericVersion parsed(3);
    // The version must yield three parts; any other result is refused, even when the user changed
    // only another field.
    if (parsed.SetVersion(version) != 3)
        return str::kWrongVersion;
    const bool renamed = name != m_nameAtOpening;
    if (renamed) {
        if (!CPlcObject::CheckName(name))
            return str::kEmptyName;
        if (m_manager.FindObj(name.c_str(), &m_object, nullptr, PLCOBJ_MASK_NAMECLASH, false))
            return str::kNameExists;
    }
    std::vector<std::wstring> tokens;
    bool extendsChanged = false, interfacesChanged = false;
    if (m_dialog == 1418 || m_dialog == 1436) {
        const std::wstring& base = m_dialog == 1418 ? static_cast<CPlcFunctionBlock&>(m_object).GetBaseName()
                                                    : static_cast<CPlcInterface&>(m_object).GetBaseName();
        // With inheritance disabled the extends field was never loaded, so comparing it would look
        // like an edit that removes the base.
        extendsChanged = inheritanceEnabled && extends != base;
        if (extendsChanged && IsRecursive(extends))
            return str::kRecursive;
    }
    if (m_dialog == 1418 && inheritanceEnabled) {
        // Splitting "IA, IB" at blanks and commas can leave an empty token between the two
        // separators, which is skipped; the result is IA and IB.
        CTokString split(implements, L" ,");
        for (int i = 0; i < split.GetTokenCount(); ++i)
            if (!split.GetToken(i).empty())
                tokens.push_back(split.GetToken(i));
        const auto& names = static_cast<CPlcFunctionBlock&>(m_object).GetInterfaceNames();
        // The sizes are compared first, so names[i] stays in range in the loop. The order counts:
        // the same interfaces in another order are a change.
        interfacesChanged = tokens.size() != names.size();
        for (std::size_t i = 0; i < tokens.size() && !interfacesChanged; ++i)
            interfacesChanged = tokens[i] != names[i];
    }

    // ---- writing
    const bool noVersion = m_object.GetVersion().empty() && version == CNumericVersion(3).ToString();
    if (m_object.GetVersion() != version && !noVersion) {
        m_object.SetVersion(version);
        m_changed = true;
    }
    if (m_dialog == 1418) {
        auto& block = static_cast<CPlcFunctionBlock&>(m_object);
        if (extendsChanged) {
            block.SetBaseName(extends);
            m_changed = m_inheritanceChanged = true;
        }
        if (interfacesChanged) {
            block.SetInterfaceNames(tokens);
            m_changed = m_inheritanceChanged = true;
        }
        // Sent once for both changes, after they are written but before a rename, so a receiver
        // still sees the old name on the object.
        if ((extendsChanged || interfacesChanged) && SendEvent)
            SendEvent(kEventInheritance, &m_object);
    } else if (m_dialog == 1436 && extendsChanged) {
        static_cast<CPlcInterface&>(m_object).SetBaseName(extends);
        m_changed = true;
        if (SendEvent)
            SendEvent(kEventInheritance, &m_object);
    }
    if (renamed) {
        m_object.SetName(name);
        if (m_object.GetObjType() == PLCOBJ_PROGRAM) {
            // The tasks of the project's configuration (and the main module's own, when it keeps them).
            bool associated = false;
            // Tasks refer to programs by name, so each reference to the old name must follow the
            // rename or it would point to nothing. Once renamed, a task no longer matches the old
            // name, so one that stands in both lists is handled once.
            std::vector<CPlcObjList*> lists;
            if (CPlcResource* configuration = m_manager.GetTaskConfiguration())
                lists.push_back(&configuration->GetTaskList());
            if (CPlcModule* main = m_manager.GetMainModule())
                lists.push_back(&main->GetTasks());
            for (CPlcObjList* tasks : lists)
                for (CPlcObject* task : *tasks)
                    if (auto* t = dynamic_cast<CPlcTask*>(task); t && t->FindProgram(m_nameAtOpening) >= 0) {
                        t->RenameProgram(m_nameAtOpening, name);
                        associated = true;
                    }
            // One event covers all renamed tasks; the null object means it is not tied to a single
            // one.
            if (associated && SendEvent)
                SendEvent(kEventObjectUpdated, nullptr);
        }
        m_changed = true;
    }
    const std::wstring stored = DescriptionFromControl(description, useHtml);
    if (stored != m_object.GetDescription()) {
        m_object.SetDescription(stored);
        m_changed = true;
    }
    if (title != m_object.GetTitle()) {
        m_object.SetTitle(title);
        m_changed = true;
    }
    if (m_element) {
        // The password attribute and the read-only flag are written together, when the flag
        // differs from the object's.
        if (readOnly != m_object.IsReadOnly()) {
            if (!m_roPassword.empty())
                SetAttribute(m_element, "ROPassword", m_roPassword);
            else
                m_element.remove_attribute("ROPassword");
            m_object.SetReadOnly(readOnly);
            m_changed = true;
        }
        // Where the folder encrypts all its children, the element's own attribute is left alone,
        // since the forced tick is not a choice made for this element. A clear box without an
        // attribute writes nothing.
        if (m_generationFolder && !AttributeIsTrue(m_generationFolder, "genCryptedChildren") && cryptEnabled) {
            // Clearing the box writes "false", so that it shows cleared the next time.
            const bool before = m_element.attribute("genCrypted") && AttributeIsTrue(m_element, "genCrypted");
            if (crypt || m_element.attribute("genCrypted")) {
                if (crypt != before || !m_element.attribute("genCrypted")) {
                    SetAttribute(m_element, "genCrypted", crypt ? L"true" : L"false");
                    m_changed = true;
                }
            }
        }
        // Here a missing attribute is written even when hidden is false, and that counts as a
        // change; genCrypted is added only when ticked.
        if (m_generationFolder && (!m_element.attribute("genHidden") || AttributeIsTrue(m_element, "genHidden") != hidden)) {
            SetAttribute(m_element, "genHidden", hidden ? L"true" : L"false");
            m_changed = true;
        }
    }
    return 0;
}

// ---- method properties

CMethodPropertyModel::CMethodPropertyModel(CPrjManager& manager, CPlcMethod& method, bool readOnly)
    : m_manager(manager), m_method(method), m_readOnly(readOnly)
{
    nameReadOnly = textReadOnly = readOnly;
    titleReadOnly = readOnly || !manager.GetWorkspace().IsPlcPrjFilePrj();
    name = m_nameAtOpening = method.GetName();
    m_visibility = method.GetVisibility();
    title = method.GetTitle();
    description = method.GetDescription();
    // Only the line ends are converted for the control; the HTML marker gets no special treatment
    // for methods, and Confirm strips the carriage returns again.
    ReplaceAll(description, L"\n", L"\r\n");
    if (method.GetIECDeclaration().GetIECDeclarationActive())
        nameReadOnly = true;
}

// The name is the only field that can be refused, and its checks all come before the first write,
// so a refusal leaves the method untouched and changed false. A read-only method returns 0 without
// looking at the fields.
unsigned CMethodPropertyModel::Confirm(bool& changed)
{
    changed = false;
    if (m_readOnly)
        return 0;
    const bool renamed = name != m_nameAtOpening;
    if (renamed) {
        if (!CPlcObject::CheckName(name))
            return str::kEmptyName;
        if (m_manager.FindObj(name.c_str(), &m_method, nullptr, 0, false))
            return str::kNameExists;
        // Another method of the same block is a clash too.
        if (auto* owner = dynamic_cast<CPlcFunctionBlock*>(m_method.GetOwner()))
            if (CPlcMethod* other = owner->FindMethod(name); other && other != &m_method)
                return str::kNameExists;
        m_method.SetName(name);
        changed = true;
    }
    if (m_visibility != m_method.GetVisibility()) {
        m_method.SetVisibility(m_visibility);
        changed = true;
    }
    std::wstring text = description;
    ReplaceAll(text, L"\r", L"");
    if (text != m_method.GetDescription()) {
        m_method.SetDescription(text);
        changed = true;
    }
    if (title != m_method.GetTitle()) {
        m_method.SetTitle(title);
        changed = true;
    }
    return 0;
}

// ---- method and element choices

bool MethodEntries(CPrjManager& manager, CPlcObject* object, bool offerItself, const CPlcVar* variable,
                   std::vector<MethodEntry>& entries)
{
    // An entry with a null method stands for the object itself or for the variable. offerItself
    // matters only for a block, variable only for an interface. On false the list may already hold
    // some entries, so the caller should not use it.
    entries.clear();
    if (!object || !object->IsKindOf(PLCOBJ_FUNCTIONBLOCK | PLCOBJ_INTERFACE)) {
        ProgramError("DlgMethodsList", __LINE__, L"methods of an object that is no block or interface");
        return false;
    }
    const bool block = object->GetObjType() == PLCOBJ_FUNCTIONBLOCK;
    CPrjSymbols symbols(&manager);
    // The scope limits the query to this object, and the inheritance check adds the methods it
    // takes over from its bases.
    symbols.m_scopeObject = object;
    symbols.SetCheckInheritedObjects(true);
    if (block) {
        if (offerItself)
            entries.push_back({object->GetName(), nullptr});
        symbols.SetFiltObjType(PLCOBJ_METHOD);
    } else {
        if (variable)
            entries.push_back({Format(str::kAsVariable, {variable->GetName()}), nullptr});
        symbols.SetFiltObjType(PLCOBJ_METHODPROTO);
    }
    std::unique_ptr<CPlcObjList> found(symbols.Query(L"*", L"DlgMethodsList"));
    // No result list is not an error: the entry for the object or variable, if there is one, still
    // stands.
    if (!found)
        return true;
    for (CPlcObject* method : *found) {
        CPlcObject* owner = method->GetOwner();
        if (!owner) {
            ProgramError("DlgMethodsList", __LINE__, L"a method without an owner");
            return false;
        }
        std::wstring text = object->GetName() + L"." + method->GetName();
        // Inherited methods name their real owner: Start, declared in FB0 and listed for FB1,
        // reads "FB1.Start  [ FB0 ]".
        if (owner != object)
            text += L"  [ " + owner->GetName() + L" ]";
        entries.push_back({text, method});
    }
    return true;
}

// Returns one row per element in declaration order. A null type gives no rows, and an element that
// cannot be read ends the list, keeping the rows before it.
std::vector<EnumRow> EnumRows(CPlcEnum* type)
{
    std::vector<EnumRow> rows;
    if (!type) {
        ProgramError("DlgSelectEnumElement", __LINE__, L"no enumeration");
        return rows;
    }
    for (std::size_t i = 0; i < type->GetElemCount(); ++i) {
        CPlcVar* element = type->GetElement(i);
        if (!element) {
            ProgramError("DlgSelectEnumElement", __LINE__, L"an element that cannot be read");
            break;
        }
        EnumRow row;
        row.name = element->GetName();
        // An element without a printable initial value shows the value the enumeration gives it at
        // that position, so the column is not left blank.
        if (!element->GetInit().ToString(row.init))
            row.init = std::to_wstring(type->GetElementValue(i));
        row.description = element->GetDescription();
        row.element = element;
        rows.push_back(std::move(row));
    }
    return rows;
}
} // namespace objprop
