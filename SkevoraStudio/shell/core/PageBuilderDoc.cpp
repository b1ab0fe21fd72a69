/*
 * Edits one page or frameset on a private copy, so the project's own object changes only when
 * WriteBackPage copies the result back. OnOpenDocument comes first: it sets the source and the
 * working copy that the editing methods need. New and removed objects wait in two lists until
 * CommitObjectChanges moves them into the copy; snapshots, history steps and the write-back all
 * run it before they go on. The remaining methods answer questions about property values and page
 * objects from the page manager or the page window, and BrowseValue picks the dialog for a
 * property.
 */
#include "SkevoraStudio/shell/core/PageBuilderDoc.h"

#include <algorithm>
#include <cwctype>

#include "QeBase/ProgramError.h"
#include "QeBase/SortStringArray.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenHub/TargetDef.h"
#include "QeScreenWidgets/PageObjSelectable.h"
#include "QeScreenWidgets/PageWndCore.h"
#include "QeTranslator/PlcType.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"

namespace skevora {
namespace {

const char* const kSource = "PageBuilderDoc";

PROP_VAL Record(int value, std::wstring_view name)
{
    PROP_VAL record{};
    record.value = value;
    SetPropValName(record, name);
    return record;
}

bool SameExtension(const std::wstring& path, const wchar_t* suffix)
{
    const std::wstring tail(suffix);
    // The length test keeps the start of the compared tail inside the path; a path shorter than
    // the suffix cannot match anyway.
    if (path.size() < tail.size())
        return false;
    return std::equal(tail.begin(), tail.end(), path.end() - std::ptrdiff_t(tail.size()),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

// Fixed tables handed out as they are.
const PROP_VAL kAccess[] = {Record(0, L"RW"), Record(1, L"RO")};
const PROP_VAL kBoolean[] = {Record(0, L"FALSE"), Record(1, L"TRUE")};
const PROP_VAL kAlignment[] = {Record(0, L"Right"), Record(1, L"Center"), Record(2, L"Left")};

bool IsOneOf(const std::wstring& name, std::initializer_list<const wchar_t*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const wchar_t* n) { return name == n; });
}

// BrowseValue opens the event dialog for exactly these names; the comparison is case-sensitive.
const wchar_t* const kEventNames[] = {L"OnLoad",   L"OnUnload",     L"OnActivate",  L"OnDeactivate", L"OnDraw",
                                      L"OnTimer",  L"BeforeUpdate", L"AfterUpdate", L"OnGotFocus",   L"OnLostFocus",
                                      L"OnClick",  L"OnRelease",    L"OnEnter",     L"OnChange",     L"OnPress",
                                      L"OnAction", L"OnAfterDraw"};

} // namespace

CPageBuilderDoc::CPageBuilderDoc(CPageDocHost& host) : m_host(host), m_model(std::make_unique<CPageCode>())
{
    // Every list name used in this class is created here, so List finds it and does not have to
    // grow m_lists. FillOpenLists relies on this: it holds references to several lists while it
    // asks for further ones.
    for (const wchar_t* name : {L"Font", L"Bitmap", L"Access", L"Refresh", L"Format", L"Alignment", L"Data type",
                                L"Action", L"Appearance", L"Title bar", L"Image list", L"Style", L"Background image",
                                L"Orientation", L"Format time", L"Border style", L"Type"})
        m_lists.push_back({name, {}});
    // Only reported: the object is built all the same, and the methods test the page manager again
    // when they need it.
    if (!m_host.GetMainWindow() || !m_host.GetPageManager())
        ProgramError(kSource, __LINE__, L"page document without main window or page manager");
}

CPageBuilderDoc::~CPageBuilderDoc()
{
    // Objects inserted since the last commit belong to nobody else; deleted ones still belong to the model.
    for (CPageCodeObj* object : m_inserted)
        delete object;
}

CPageManager* CPageBuilderDoc::GetPageManager() const
{
    return m_host.GetPageManager();
}

// ---- the framework's document

PageOpenResult CPageBuilderDoc::OnOpenDocument(const std::wstring& path)
{
    // Default means the path is none of this class's business, by its suffix or by the kind of
    // object found. Failed means it looked like a page but could not be resolved or copied.
    if (!SameExtension(path, kPageDocSuffix))
        return PageOpenResult::Default;
    auto* object = static_cast<CPageCodeObj*>(m_host.ResolvePagePath(path));
    if (!object)
        return PageOpenResult::Failed;
    if (object->m_kind != PAGEOBJ_WND && object->m_kind != PAGEOBJ_FRAMESET)
        return PageOpenResult::Default;
    // The source remains the project's object and is kept for the write-back and for the
    // uniqueness tests, which must skip it.
    m_source = static_cast<CPageCodeWnd*>(object);
    if (object->m_kind == PAGEOBJ_WND) {
        auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
        if (!page)
            return PageOpenResult::Failed;
        page->m_name = m_source->m_name;
        // The copy lives in this document's own model under the source's name, because
        // CommitObjectChanges later addresses the page in m_model by that name.
        m_model->m_pages.AddTail(page);
        m_working = page;
    } else {
        // The frameset is a member of the model, so nothing is allocated and no name is needed to
        // find it.
        m_working = &m_model->m_frameset;
    }
    m_working->CopyData(m_source);

    // While this is set StepHistory refuses to work, so no undo can run before the first snapshot
    // exists.
    m_opening = true;
    FillOpenLists();
    m_undo.Reset();
    // The page as opened is the first snapshot, which gives the history a state from before the
    // first edit.
    m_undo.InsertPageSnapshot(m_working);
    m_opening = false;
    m_host.TitleChanged(*this);
    return PageOpenResult::Opened;
}

std::wstring CPageBuilderDoc::GetTitle() const
{
    if (!m_working) {
        ProgramError(kSource, __LINE__);
        return {};
    }
    std::wstring title = m_working->m_name;
    // A modified page "Main" is shown as "Main*". A name that already contains a star anywhere
    // gets no second one.
    if (m_modified && title.find(L'*') == std::wstring::npos)
        title += L'*';
    return title;
}

void CPageBuilderDoc::SetModifiedFlag(bool modified)
{
    m_modified = modified;
    // The host is told on every call, also when the flag keeps its value.
    m_host.TitleChanged(*this);
}

bool CPageBuilderDoc::SaveModified()
{
    if (!m_source) {
        ProgramError(kSource, __LINE__);
        return true;
    }
    // An unmodified document leaves the project's object untouched. CommitAllDocuments can
    // therefore call this for every open document.
    if (m_modified)
        WriteBackPage();
    return true;
}

void CPageBuilderDoc::OnCloseDocument()
{
    m_host.UpdateAllViews(*this, HINT_CLOSING, nullptr);
}

// ---- the working copy

bool CPageBuilderDoc::AddInsertedObject(CPageCodeObj* object)
{
    if (!object)
        return false;
    // From here on the document owns the object, until CommitObjectChanges hands it to the model
    // or the destructor deletes it.
    m_inserted.push_back(object);
    return true;
}

bool CPageBuilderDoc::AddDeletedObject(CPageCodeObj* object)
{
    if (!object)
        return false;
    // The object may also be waiting in m_inserted; CommitObjectChanges sorts that out, so callers
    // need not check.
    m_deleted.push_back(object);
    return true;
}

void CPageBuilderDoc::CommitObjectChanges()
{
    if (!m_working) {
        ProgramError(kSource, __LINE__);
        return;
    }
    // An object inserted and deleted again since the last commit never reaches the model: it is deleted here.
    std::vector<CPageCodeObj*> deleted;
    // With A and B inserted and B and C deleted, B is freed here, A is added to the model below
    // and C is removed from it. Without this pass B would be added first and then removed again.
    for (CPageCodeObj* object : m_deleted) {
        auto it = std::find(m_inserted.begin(), m_inserted.end(), object);
        if (it == m_inserted.end()) {
            deleted.push_back(object);
            continue;
        }
        m_inserted.erase(it);
        delete object;
    }
    // A frameset is addressed by the fixed name the model knows it under, not by the name of the
    // working copy.
    const std::wstring pageName = IsFrameset() ? std::wstring(CPageCode::FrameSetName) : m_working->m_name;
    for (CPageCodeObj* object : m_inserted) {
        // An object without an owner is added with an empty owner name.
        const std::wstring owner = object->m_owner ? object->m_owner->m_name : std::wstring();
        // When the model refuses the object nobody else holds it, and m_inserted is cleared below,
        // so it has to be deleted here.
        if (!m_model->AddPageObj(pageName, owner, object))
            delete object;
    }
    for (CPageCodeObj* object : deleted)
        m_model->RemovePageObj(m_working, object);
    // With both lists empty a second commit changes nothing, which lets each caller commit without
    // asking whether another one just did.
    m_inserted.clear();
    m_deleted.clear();
}

void CPageBuilderDoc::Snapshot()
{
    // Pending objects enter the working copy first; otherwise the snapshot would lack them.
    CommitObjectChanges();
    m_undo.InsertChangedPageSnapshot(m_working);
}

void CPageBuilderDoc::RecordSnapshot()
{
    if (!IsGuarded())
        Snapshot();
}

bool CPageBuilderDoc::WriteBackPage()
{
    if (!m_source || !m_working) {
        ProgramError(kSource, __LINE__);
        return false;
    }
    // The views write their objects into the models first, so that the copy carries the last moves.
    m_host.UpdateAllViews(*this, HINT_WRITE_PAGE_CODE, nullptr);
    // The commit must precede the copy, because CopyData takes only what is in the working copy.
    // An object still waiting in m_inserted would not reach the project.
    CommitObjectChanges();
    // The contents are copied into the existing object, so pointers that the project holds to its
    // page stay valid.
    m_source->CopyData(m_working);
    SetModifiedFlag(false);
    return true;
}

std::wstring CPageBuilderDoc::GetPageName() const
{
    return m_working ? m_working->m_name : std::wstring();
}

bool CPageBuilderDoc::IsFrameset() const
{
    // The answer comes from the source, so it needs an opened page; without one the call is
    // reported and answers false.
    if (!m_source) {
        ProgramError(kSource, __LINE__);
        return false;
    }
    return m_source->m_kind == PAGEOBJ_FRAMESET;
}

std::wstring CPageBuilderDoc::WorkingXml() const
{
    if (!m_working)
        return {};
    CXmlDocument doc;
    pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
    // Writes the working copy as it stands. Objects waiting in m_inserted or m_deleted show in the
    // text only after a commit.
    CPageCode::SerControlInXML(doc, root, IsFrameset() ? L"FRAMESET" : L"PAGE", m_working, nullptr);
    return XmlGetFormattedString(doc, false, false);
}

bool CPageBuilderDoc::StepHistory(bool undo)
{
    if (m_opening)
        return false;
    // Objects not committed yet would be lost by the rebuild: they enter the model first.
    CommitObjectChanges();
    // The flag covers both the step and the views' reload, so it is still set in whatever the
    // views call back during HINT_RELOAD.
    m_restoring = true;
    const bool stepped = undo ? m_undo.Undo() : m_undo.Redo();
    // The views reload only after a real step. At either end of the history nothing has changed
    // and the call answers false.
    if (stepped)
        m_host.UpdateAllViews(*this, HINT_RELOAD, m_working);
    m_restoring = false;
    return stepped;
}

bool CPageBuilderDoc::Undo()
{
    return StepHistory(true);
}

bool CPageBuilderDoc::Redo()
{
    return StepHistory(false);
}

// ---- value lists

CPageBuilderDoc::NamedList& CPageBuilderDoc::List(const wchar_t* name)
{
    for (NamedList& list : m_lists)
        if (list.name == name)
            return list;
    m_lists.push_back({name, {}});
    return m_lists.back();
}

const std::vector<PROP_VAL>& CPageBuilderDoc::ValueList(const std::wstring& name) const
{
    // The const reader cannot create a missing list as List does, so unknown names share one empty
    // list that outlives the call.
    static const std::vector<PROP_VAL> none;
    for (const NamedList& list : m_lists)
        if (list.name == name)
            return list.records;
    return none;
}

const PROP_VAL* CPageBuilderDoc::Answer(NamedList& list, int& count)
{
    count = int(list.records.size());
    // The pointer leads into the list's own records, so it holds only until that list is filled
    // again. An empty list gives null and 0.
    return list.records.empty() ? nullptr : list.records.data();
}

void CPageBuilderDoc::FillOpenLists()
{
    // GetPropertyValues answers this name and the next two from the fixed tables; the copies here
    // serve callers of ValueList. The two must be changed together.
    List(L"Access").records = {Record(0, L"RW"), Record(1, L"RO")};
    List(L"Refresh").records = {Record(0, L"FALSE"), Record(1, L"TRUE")};
    List(L"Alignment").records = {Record(0, L"Right"), Record(1, L"Center"), Record(2, L"Left")};
    auto& types = List(L"Data type").records;
    types.clear();
    for (int code = 0;; ++code) {
        const std::wstring name = CPlcType::GetTypeName(code);
        // The codes run up to the first one without a name. Code 0 is exempt and gets a record
        // even with an empty name: names "", "A", "B", "" give the records 0, 1 and 2.
        if (name.empty() && code > 0)
            break;
        types.push_back(Record(code, name));
    }
    CPageManager* manager = GetPageManager();
    CTargetDef* target = manager ? &manager->GetTargetDef() : nullptr;
    auto& actions = List(L"Action").records;
    // Record 0 stands for no action, so enum value j is stored as j + 1: 0 becomes 1 and 10
    // becomes 11. A value without a name is left out and its number stays unused.
    actions = {Record(0, L"")};
    auto& appearance = List(L"Appearance").records;
    appearance.clear();
    if (target) {
        if (CEnum* names = target->GetEnum(101))
            for (int j = 0; j <= 10; ++j)
                if (const std::wstring name = names->ValToString(j); !name.empty())
                    actions.push_back(Record(j + 1, name));
        for (int k = 0; k <= 2; ++k)
            if (const std::wstring name = target->GetAppearanceName(k); !name.empty())
                appearance.push_back(Record(k, name));
    }
    // Without a target, or with one that names no appearance, the list still has one entry to
    // choose.
    if (appearance.empty())
        appearance.push_back(Record(0, L"Flat"));
    List(L"Title bar").records = {Record(0, L"No"), Record(1, L"Yes")};
    List(L"Style").records = {Record(0, L"Docking"), Record(1, L"Floating")};
    List(L"Orientation").records = {Record(0, L"Horizontal"), Record(1, L"Vertical")};
    auto& border = List(L"Border style").records;
    // Copied only after the fallback above, so the list has at least "Flat" and "3D". The
    // appearances use 0 to 2, which leaves 3 free for "3D".
    border = appearance;
    border.push_back(Record(3, L"3D"));
    auto& buttonTypes = List(L"Type").records;
    buttonTypes = {Record(0, L"Normal")};
    // The second button type is offered only when the target's Button control has version 3 or
    // later.
    if (target && target->GetCtrlVersion(L"Button") >= 3)
        buttonTypes.push_back(Record(1, L"Toggle"));
}

const PROP_VAL* CPageBuilderDoc::GetPropertyValues(const wchar_t* nameText, int& count)
{
    // Set before anything else, so that each return of null below goes with a count of 0.
    count = 0;
    const std::wstring name = nameText ? nameText : L"";
    CPageManager* manager = GetPageManager();
    if (name == L"Font") {
        auto& records = List(L"Font").records;
        records.clear();
        if (manager) {
            std::vector<std::wstring> names;
            for (int i = 0; i < manager->GetFontNum(); ++i)
                if (std::wstring font = manager->GetFontName(i); !font.empty())
                    names.push_back(font);
            const CFontStylesManager& styles = manager->GetPageCode().m_fontStyles;
            for (std::size_t i = 0; i < styles.GetCount(); ++i)
                if (const CFontStyle* style = styles.GetItem(i); style && !style->GetName().empty())
                    names.push_back(style->GetName());
            // Numbers are given in the order of collection, the manager's fonts before the font
            // styles, and the sort then moves whole records. "Zed" and "Ann" collected in that
            // order come out as Ann with 1 and Zed with 0.
            for (std::size_t i = 0; i < names.size(); ++i)
                records.push_back(Record(int(i), names[i]));
            std::stable_sort(records.begin(), records.end(),
                             [](const PROP_VAL& a, const PROP_VAL& b) { return PropValName(a) < PropValName(b); });
        }
        return Answer(List(L"Font"), count);
    }
    if (name == L"Format time") {
        auto& records = List(L"Format time").records;
        // All four records carry the value 0, so only the name tells them apart.
        records = {Record(0, L"ss"), Record(0, L"mm.ss"), Record(0, L"hh.mm"), Record(0, L"hh.mm.ss")};
        return Answer(List(L"Format time"), count);
    }
    if (name == L"Access") {
        // The fixed tables do not depend on the document's lists, so these pointers stay valid for
        // the whole run.
        count = 2;
        return kAccess;
    }
    if (IsOneOf(name, {L"Refresh", L"Transparent", L"X scale"})) {
        count = 2;
        return kBoolean;
    }
    if (IsOneOf(name, {L"Alignment", L"Text alignment", L"Image alignment"})) {
        count = 3;
        return kAlignment;
    }
    if (name == L"Format" || name == L"Image list") {
        if (!manager)
            return nullptr;
        // Built anew on each call, because enums and image lists can change while the page is
        // open. The value is the position in the manager's order, without sorting.
        auto& records = List(name.c_str()).records;
        records.clear();
        std::vector<std::wstring> names;
        if (name == L"Format") {
            manager->GetPageCode().m_enums.GetEnumNames(names);
        } else {
            const CPageImgListManager& lists = manager->GetPageCode().m_imageLists;
            for (std::size_t i = 0; i < lists.GetListNum(); ++i)
                if (CPageImgList* list = lists[std::uint16_t(i)])
                    names.push_back(list->GetName());
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            records.push_back(Record(int(i), names[i]));
        return Answer(List(name.c_str()), count);
    }
    // These lists are answered as FillOpenLists left them when the page was opened; they are not
    // refreshed here.
    if (IsOneOf(name, {L"Data type", L"Action", L"Appearance", L"Border style", L"Style", L"Orientation", L"Type"}))
        return Answer(List(name.c_str()), count);
    // Six yes/no properties share the one list stored under "Title bar".
    if (IsOneOf(name, {L"Title bar", L"System menu", L"Modal", L"Grid show", L"Show line number", L"Page border"}))
        return Answer(List(L"Title bar"), count);
    if (IsOneOf(name, {L"Bitmap", L"Bitmap aux", L"Bitmap in selection"})) {
        auto& records = List(L"Bitmap").records;
        records = {Record(0, L"")};
        if (manager) {
            CSortStringArray names;
            for (const auto& [bitmap, data] : manager->GetBitmapInfo())
                if (!bitmap.empty())
                    names.Add(bitmap);
            // Sorted before the numbers are given, unlike the fonts: the first sorted bitmap gets
            // 1, and 0 stays with the empty name for no bitmap.
            names.Sort(CSortStringArray::compareNatural);
            for (int i = 0; i < names.GetSize(); ++i)
                records.push_back(Record(i + 1, names.GetAt(i)));
        }
        return Answer(List(L"Bitmap"), count);
    }
    if (name == L"Background image") {
        if (!m_pageWnd || !m_pageWnd->GetFrameObj() || !m_working)
            return nullptr;
        auto& records = List(L"Background image").records;
        records = {Record(0, L"*")};
        int position = 0;
        for (CPageCodeObj* object : m_working->m_staticList) {
            // Every object counts, not just images, so the value is the 1-based place in
            // m_staticList. An image, a label and an image give 1 and 3, and 0 is the "*" entry.
            ++position;
            if (object && object->m_kind == PAGEOBJ_IMAGE)
                records.push_back(Record(position, object->m_name));
        }
        return Answer(List(L"Background image"), count);
    }
    return nullptr;
}

// ---- services of the page objects

CPageObjFont* CPageBuilderDoc::GetFont(const wchar_t* name)
{
    CPageManager* manager = GetPageManager();
    if (!manager || !name)
        return nullptr;
    // A control without a font of its own is drawn in its page's, when the page names one.
    if (!*name)
        if (m_working && m_working->m_kind == PAGEOBJ_WND && !m_working->m_font.empty())
            return manager->GetFont(m_working->m_font);
    // An empty name also arrives here when the page has no font of its own; the manager then
    // decides what it means.
    return manager->GetFont(name);
}

CPageObjBitmap* CPageBuilderDoc::GetBitmap(const wchar_t* name)
{
    CPageManager* manager = GetPageManager();
    return manager && name ? manager->GetBitmap(name) : nullptr;
}

CPageImgList* CPageBuilderDoc::GetImageList(const wchar_t* name)
{
    CPageManager* manager = GetPageManager();
    return manager && name ? manager->GetImageList(name) : nullptr;
}

bool CPageBuilderDoc::ResizeChildWnd(const wchar_t* name, int value)
{
    CPageManager* manager = GetPageManager();
    if (!manager) {
        ProgramError(kSource, __LINE__);
        return false;
    }
    // Collected first, because closing documents below may change the list the host keeps.
    std::vector<CPageBuilderDoc*> others;
    for (CPageBuilderDoc* document : m_host.GetPageDocuments())
        if (document && document != this)
            others.push_back(document);
    // All documents are tested before one is closed, so a refusal leaves every one of them open.
    for (CPageBuilderDoc* document : others)
        if (document->IsModified()) {
            m_host.MessageBox(L"You need to save all modified documents before continue.", kMbOk | kMbIconWarning);
            return false;
        }
    for (CPageBuilderDoc* document : others)
        m_host.CloseDocument(*document);
    const auto size = std::int16_t(value);
    // The test comes before the change, so a size that does not fit alters no page. The other
    // documents are already closed by now, whichever way it goes.
    if (manager->TestResizeChildWnd(name, size)) {
        manager->ApplyResizeChildWnd(name, size, false);
        return true;
    }
    m_host.MessageBox(L"Error while resizing the frame\nSee the output window for details", kMbOk | kMbIconError);
    return false;
}

bool CPageBuilderDoc::IsNameUnique(const wchar_t* name)
{
    CPageManager* manager = GetPageManager();
    if (!manager || !name)
        return false;
    // The project's copy of this very page is skipped; otherwise a page could not keep its own
    // name.
    for (CPageCodeObj* page : *manager->GetObjList())
        if (page && page != m_source && page->m_name == name)
            return false;
    return true;
}

bool CPageBuilderDoc::IsIdUnique(int id)
{
    CPageManager* manager = GetPageManager();
    if (!manager)
        return false;
    // Only pages carry a message id, so the kind is tested before the cast; framesets cannot
    // clash.
    for (CPageCodeObj* page : *manager->GetObjList())
        if (page && page != m_source && page->m_kind == PAGEOBJ_WND &&
            static_cast<CPageCodeWnd*>(page)->m_messageId == id)
            return false;
    return true;
}

bool CPageBuilderDoc::IsTouchScrSupp()
{
    CPageManager* manager = GetPageManager();
    return manager && manager->GetTargetDef().IsTouchScrSupp();
}

bool CPageBuilderDoc::HasJoyPad()
{
    CPageManager* manager = GetPageManager();
    return manager && manager->GetTargetDef().HasJoyPad();
}

bool CPageBuilderDoc::UseTransparency()
{
    CPageManager* manager = GetPageManager();
    return manager && manager->GetTargetDef().UseTransparency();
}

CSize CPageBuilderDoc::GetScreenDim()
{
    CPageManager* manager = GetPageManager();
    return manager ? manager->GetScreenDim() : CSize(0, 0);
}

CSize CPageBuilderDoc::GetGridDimension()
{
    return m_pageWnd ? m_pageWnd->GetGridDimension() : CSize(0, 0);
}

CPoint CPageBuilderDoc::GetNearGridPoint(CPoint point)
{
    // Without a page window there is no grid and the point comes back as it was.
    return m_pageWnd ? m_pageWnd->GetNearGridPoint(point) : point;
}

void CPageBuilderDoc::UpdateView(bool modified)
{
    if (m_pageWnd)
        m_pageWnd->Update(modified);
}

void CPageBuilderDoc::UpdateProperties(CPageObj* object)
{
    if (m_pageWnd)
        m_pageWnd->UpdateProperties(object);
}

COLORREF CPageBuilderDoc::IsTransparentColor(COLORREF colour, bool* transparent)
{
    CPageManager* manager = GetPageManager();
    // The colour is returned unchanged; the answer is in the flag. Callers may pass null for it,
    // and without a manager it is false.
    if (transparent)
        *transparent = manager && manager->IsTransparentColor(colour);
    return colour;
}

COLORREF CPageBuilderDoc::GetTransparentColor()
{
    CPageManager* manager = GetPageManager();
    return manager ? manager->GetTransparentColor() : 0;
}

COLORREF CPageBuilderDoc::GetGridColor()
{
    return m_pageWnd ? m_pageWnd->GetGridColor() : 0;
}

CPageObjFont* CPageBuilderDoc::GetTitleBarFont()
{
    CPageManager* manager = GetPageManager();
    // The manager keeps the title bar font as a name, so it takes a second lookup to get the font
    // itself.
    return manager ? manager->GetFont(manager->GetTitleBarFont()) : nullptr;
}

COLORREF CPageBuilderDoc::GetTitleBarColor()
{
    CPageManager* manager = GetPageManager();
    return manager ? COLORREF(manager->GetTitleBarColor()) : 0;
}

COLORREF CPageBuilderDoc::GetTitleBarBackColor()
{
    CPageManager* manager = GetPageManager();
    return manager ? COLORREF(manager->GetTitleBarBackColor()) : 0;
}

COLORREF CPageBuilderDoc::GetPageBkgndColor()
{
    return m_working ? m_working->m_backColour : 0;
}

std::wstring CPageBuilderDoc::SearchResString(const wchar_t* id)
{
    CPageManager* manager = GetPageManager();
    return manager && id ? manager->SearchResString(id) : std::wstring();
}

CPageEnum* CPageBuilderDoc::FindPagesEnum(const wchar_t* name)
{
    CPageManager* manager = GetPageManager();
    return manager && name ? manager->GetPageCode().m_enums.FindPagesEnum(name) : nullptr;
}

bool CPageBuilderDoc::IsExplicitNameOfParam(const std::wstring& text)
{
    return CDeviceContainer::IsExplicitNameOfParam(text);
}

CPageCodeActionIntf* CPageBuilderDoc::GetActionIntf()
{
    CPageManager* manager = GetPageManager();
    // The target definition serves as the action interface; it belongs to the page manager and
    // must not be deleted by the caller.
    return manager ? &manager->GetTargetDef() : nullptr;
}

int CPageBuilderDoc::GetAppearanceID(const wchar_t* name)
{
    CPageManager* manager = GetPageManager();
    // -1 also stands for a missing manager or a null name.
    return manager && name ? manager->GetTargetDef().GetAppearanceID(name) : -1;
}

std::wstring CPageBuilderDoc::GetAppearanceName(int id)
{
    CPageManager* manager = GetPageManager();
    return manager ? manager->GetTargetDef().GetAppearanceName(id) : std::wstring();
}

int CPageBuilderDoc::GetCurrLanguage()
{
    CPageManager* manager = GetPageManager();
    return manager ? manager->GetCurrLangID() : -1;
}

std::wstring CPageBuilderDoc::GetVarType(const std::wstring& name)
{
    CPageManager* manager = GetPageManager();
    // An explicit parameter name carries its type in its own text, so it is answered even without
    // a page manager. The symbolic form and plain variables need the manager for a lookup.
    if (CDeviceContainer::IsExplicitNameOfParam(name)) {
        std::wstring device, address, subIndex, type;
        return CDeviceContainer::GetValuesFromExplicitParameters(name, device, address, subIndex, type)
                   ? type
                   : std::wstring();
    }
    if (CDeviceContainer::IsSymbolicNameOfParam(name)) {
        const CParameter* parameter = manager ? manager->GetDevices().GetParamFromUrl(name) : nullptr;
        return parameter ? CPlcType::GetTypeName(parameter->GetPlcTypeTarg()) : std::wstring();
    }
    if (!manager)
        return {};
    // A frameset passes no page name, while a page passes its own so that its local variables can
    // be found.
    if (IsFrameset())
        return manager->GetVarType(name.c_str(), nullptr);
    return manager->GetVarType(name.c_str(), GetPageName().c_str());
}

bool CPageBuilderDoc::GetParamLimits(const std::wstring& name, std::wstring& minimum, std::wstring& maximum,
                                     std::wstring& format)
{
    CPageManager* manager = GetPageManager();
    const CParameter* parameter = manager ? manager->GetDevices().GetParamFromUrl(name) : nullptr;
    // On false the three texts keep what the caller had in them.
    if (!parameter)
        return false;
    minimum = parameter->GetMinValue();
    maximum = parameter->GetMaxValue();
    format = parameter->GetFormat();
    return true;
}

CPlcObjList* CPageBuilderDoc::GetGlobVarsList()
{
    CPageManager* manager = GetPageManager();
    return manager ? manager->GetGlobVarsList() : nullptr;
}

CPlcObjList* CPageBuilderDoc::GetTargetVarsList()
{
    CPageManager* manager = GetPageManager();
    return manager ? manager->GetTargetVarsList() : nullptr;
}

CPlcObjList* CPageBuilderDoc::GetExpoVarsList()
{
    CPageManager* manager = GetPageManager();
    return manager ? manager->GetExpoVarsList() : nullptr;
}

CPlcObjList* CPageBuilderDoc::GetPageLocalVars(CPageCodeObj* page)
{
    CPageManager* manager = GetPageManager();
    return manager ? manager->GetPageLocalVars(page) : nullptr;
}

bool CPageBuilderDoc::GetSetElemInfo(const std::wstring& name, SetElemInfo& info)
{
    CPageManager* manager = GetPageManager();
    if (!manager)
        return false;
    int index = -1;
    CPageSetElem* element = manager->GetPageCode().m_sets.GetVarParFromName(name, index);
    if (!element)
        return false;
    info.name = element->GetName();
    // The element's name is resolved like any other name, so it may be a variable or a parameter
    // in either form.
    info.type = GetVarType(element->GetName());
    info.alignment = element->GetAlign();
    info.format = element->GetFormat();
    info.maximum = element->GetMax();
    info.minimum = element->GetMin();
    info.selectable = element->GetSelectable();
    info.visible = element->GetVisible();
    return true;
}

std::wstring CPageBuilderDoc::GetSetElemText(const std::wstring& reference)
{
    CPageManager* manager = GetPageManager();
    if (!manager)
        return {};
    CPageSetManager& sets = manager->GetPageCode().m_sets;
    CPageSet* set = sets.GetSetFromName(reference);
    const int index = sets.GetIndexFromName(reference);
    // Only sets of type "STRINGS" have texts, and the index must lie inside the set: with 3
    // elements 0 to 2 pass. This is settled before the element is fetched.
    if (!set || set->GetType() != L"STRINGS" || index < 0 || std::size_t(index) >= set->GetElemNum())
        return {};
    int found = -1;
    CPageSetElem* element = sets.GetVarParFromName(reference, found);
    if (!element)
        return {};
    // The element's name is tried as a resource id first; if that yields no text, the name itself
    // is shown.
    std::wstring text = manager->SearchResString(element->GetName());
    return text.empty() ? element->GetName() : text;
}

bool CPageBuilderDoc::GetSetElemLimits(const std::wstring& name, SetElemLimits& limits)
{
    SetElemInfo info;
    if (!GetSetElemInfo(name, info))
        return false;
    // The values follow the field order of SetElemLimits. Several are texts, so a swapped pair
    // such as minimum and maximum would still compile.
    limits = {info.format, info.minimum, info.maximum, info.alignment, info.visible, info.selectable};
    return true;
}

std::wstring CPageBuilderDoc::GetCustomFormat(const std::wstring& name)
{
    CPageManager* manager = GetPageManager();
    if (!manager)
        return {};
    const CTargetDef& target = manager->GetTargetDef();
    for (int i = 0; i < target.GetCustomFormatsCount(); ++i)
        if (const DBCUSTOMFORMAT* format = target.GetCustomFormat(i); format && name == format->name)
            return format->example;
    return {};
}

void CPageBuilderDoc::SetSelectionOrder(CPageObj* object, int order)
{
    auto* target = dynamic_cast<CPageObjSelectable*>(object);
    // An object that cannot be selected has no order to set; this is reported and nothing is
    // changed.
    if (!target) {
        ProgramError(kSource, __LINE__);
        return;
    }
    std::vector<CPageObjSelectable*> others;
    if (m_pageWnd)
        for (CPageObj* candidate : m_pageWnd->GetObjList())
            if (auto* selectable = dynamic_cast<CPageObjSelectable*>(candidate); selectable && selectable != target)
                others.push_back(selectable);
    // The search and the shifting below both need ascending order.
    std::stable_sort(others.begin(), others.end(), [](CPageObjSelectable* a, CPageObjSelectable* b) {
        return a->GetSelectionOrder() < b->GetSelectionOrder();
    });
    auto from = std::find_if(others.begin(), others.end(),
                             [&](CPageObjSelectable* other) { return other->GetSelectionOrder() >= order; });
    target->SetSelectionOrder(order);
    target->UpdateCodeObjData();
    // The objects from the given order on move up by one until the first gap.
    int next = order + 1;
    for (; from != others.end() && (*from)->GetSelectionOrder() <= next; ++from, ++next) {
        (*from)->SetSelectionOrder(next);
        (*from)->UpdateCodeObjData();
    }
    SetModifiedFlag(true);
}

// ---- browse buttons

bool CPageBuilderDoc::RunDialog(ValueDialogRequest request, std::wstring& value)
{
    IPageValueDialogs* dialogs = m_host.GetValueDialogs();
    if (!dialogs)
        return false;
    // The request is a copy, so the callers fill in only what differs between dialogs and the page
    // context is added in this one place.
    request.page = GetPageName();
    request.object = m_browsed;
    request.document = this;
    request.workingPage = m_working;
    return dialogs->Run(request, value);
}

CPageObj* CPageBuilderDoc::SingleSelection(bool& fault)
{
    // No selection or several objects is an ordinary null. The fault is set only when the count
    // and the list of selected objects disagree.
    fault = false;
    if (!m_pageWnd || m_pageWnd->GetObjList().GetSelectedObjsNum() != 1)
        return nullptr;
    const CPageObjSelList& selection = m_pageWnd->GetObjList().GetSelectedObjs();
    if (selection.size() != 1) {
        fault = true;
        ProgramError(kSource, __LINE__);
        return nullptr;
    }
    return *selection.begin();
}

bool CPageBuilderDoc::BrowseFormat(CPageObj* object, const std::wstring& name, std::wstring& value)
{
    // Used without a test: BrowseValue, which calls this, has already returned if there is no
    // manager.
    CPageManager* manager = GetPageManager();
    const WORD type = object ? object->GetType() : 0;
    std::vector<std::wstring> customFormats;
    if (auto names = manager->GetTargetDef().GetCustomFormatsArray())
        customFormats = *names;
    std::vector<std::wstring> enumNames;
    manager->GetPageCode().m_enums.GetEnumNames(enumNames);
    if (name == L"Format") {
        if (type == 2048) {
            const CPageCodeObj* model = object->GetCodeObjData();
            const std::wstring variable =
                model && model->m_kind == PAGEOBJ_EDIT ? static_cast<const CPageCodeEdit*>(model)->m_variable : L"";
            // The variable's type code picks the dialog: 15 the real format, 17 the string format,
            // and everything else, an unknown variable included, the integer format with the enum
            // names followed by the custom formats.
            const int code = CPlcType::GetTypeFromName(GetVarType(variable));
            if (code == 15)
                return RunDialog({ValueDialogKind::RealFormat, name, {}, {}, customFormats}, value);
            if (code == 17)
                return RunDialog({ValueDialogKind::StringFormat, name, {}, {}, {}}, value);
            std::vector<std::wstring> lists = enumNames;
            lists.insert(lists.end(), customFormats.begin(), customFormats.end());
            return RunDialog({ValueDialogKind::IntFormat, name, {0}, {}, lists}, value);
        }
        // This type gets the enum names only, without the target's custom formats.
        if (type == 0x8000)
            return RunDialog({ValueDialogKind::IntFormat, name, {1}, {}, enumNames}, value);
        return false;
    }
    if (name == L"Format left" || name == L"Format right")
        return (type == 4 || type == 8) && RunDialog({ValueDialogKind::RealFormat, name, {}, {}, {}}, value);
    // "X label format": charts only, by their control version.
    if (type != 4)
        return false;
    const int version = CPageCodeChart::GetVersion();
    // Version 0 gets the plain real format and versions from 2 on the label dialog; version 1
    // falls through both tests and opens nothing.
    if (version == 0)
        return RunDialog({ValueDialogKind::RealFormat, name, {}, {}, {}}, value);
    if (version >= 2)
        return RunDialog({ValueDialogKind::XLabelFormat, name, {}, {}, {}}, value);
    return false;
}

bool CPageBuilderDoc::BrowseLimits(const std::wstring& name, std::wstring& value)
{
    bool fault = false;
    CPageObj* selected = SingleSelection(fault);
    const CPageCodeObj* model = selected ? selected->GetCodeObjData() : nullptr;
    if (!model || (model->m_kind != PAGEOBJ_EDIT && model->m_kind != PAGEOBJ_PROGRESS))
        return false;
    const std::wstring variable = model->m_kind == PAGEOBJ_EDIT
                                      ? static_cast<const CPageCodeEdit*>(model)->m_variable
                                      : static_cast<const CPageCodeProgress*>(model)->m_variable;
    std::wstring typeName = GetVarType(variable);
    // 19 gathers the cases without a usable variable: an empty type name goes straight to 19, and
    // a name answered with code 0 is turned into 19 below. One test then covers both and shows the
    // warning.
    int code = typeName.empty() ? 19 : CPlcType::GetTypeFromName(typeName);
    if (code == 0)
        code = 19;
    if (code == 19) {
        m_host.MessageBox(L"Select the associated variable before setting the limits", kMbOk | kMbIconWarning);
        return false;
    }
    // The variable's own type code is the only one offered, so a limit cannot be bound to a
    // variable of another type.
    return RunDialog({ValueDialogKind::SelectVariable, name, {1, 0, 1, 0, 0}, {code}, {}}, value);
}

bool CPageBuilderDoc::BrowseTrack(CPageObj* object, const std::wstring& name, std::wstring& value)
{
    const CPageCodeObj* model = object ? object->GetCodeObjData() : nullptr;
    if (!model || (model->m_kind != PAGEOBJ_CHART && model->m_kind != PAGEOBJ_TREND))
        return false;
    const std::size_t blank = name.find(L' ');
    if (blank == std::wstring::npos)
        return false;
    const std::wstring number = name.substr(blank + 1);
    // "Track 3" leaves "3", passed on as index 2. "Track 9" and "Track 12" are refused, as only
    // one digit from 1 to 8 is accepted.
    if (number.size() != 1 || number[0] < L'1' || number[0] > L'8')
        return false;
    // The variable travels split at "[" and "]" (name, index) and is joined again after OK.
    std::wstring variable = value, index;
    // "speed[3]" is split into "speed" and "3". A text with one bracket missing, or with them in
    // the wrong order, stays whole.
    const std::size_t open = value.find(L'['), close = value.find(L']');
    if (open != std::wstring::npos && close != std::wstring::npos && close > open) {
        variable = value.substr(0, open);
        index = value.substr(open + 1, close - open - 1);
    }
    // A variable whose type cannot be found is not offered again; the dialog opens without one.
    if (GetVarType(variable).empty())
        variable.clear();
    std::wstring chosen = variable;
    if (!RunDialog({ValueDialogKind::TrackDefinition, name, {number[0] - L'1'}, {}, {variable, index}}, chosen))
        return false;
    // No variable chosen is stored as "*". With the old index 3, "torque" becomes "torque[3]",
    // while "torque[5]" keeps the index it was given.
    if (chosen.empty())
        value = L"*";
    else if (!index.empty() && chosen.find(L'[') == std::wstring::npos)
        value = chosen + L"[" + index + L"]";
    else
        value = chosen;
    return true;
}

bool CPageBuilderDoc::BrowseValue(CPageObj* object, const std::wstring& name, std::wstring& value)
{
    CPageManager* manager = GetPageManager();
    if (!manager)
        return false;
    // The dialogs that edit more of the object than the value (a track's record) are told which object it is.
    m_browsed = object;
    // The destructor runs on each of the many returns below, so m_browsed does not keep pointing
    // at the object after the dialog is gone.
    struct ClearBrowsed {
        CPageObj*& at;
        ~ClearBrowsed() { at = nullptr; }
    } clearBrowsed{m_browsed};
    using namespace typesets;
    using K = ValueDialogKind;
    const WORD type = object ? object->GetType() : 0;
    if (IsOneOf(name, {L"Format", L"Format left", L"Format right", L"X label format"}))
        return BrowseFormat(object, name, value);
    if (name == L"Variable")
        return RunDialog({K::SelectVariable, name, {1, 0, 1, 0, 0}, Elementary, {}}, value);
    if (name == L"Number of samples")
        return RunDialog({K::SelectVariable, name, {1, 0, 0, 0, 0}, Integer, {}}, value);
    if (IsOneOf(name, {L"X offset", L"Y offset", L"X data", L"Vertical bar 1", L"Vertical bar 2", L"Vertical bar 3",
                       L"Horizontal bar value", L"X scale", L"Y scale", L"XMin", L"XMax", L"YMin", L"YMax"}))
        return RunDialog({K::SelectVariable, name, {1, 0, 0, 0, 0}, Numeric, {}}, value);
    if (IsOneOf(name, {L"Press variable", L"Refresh variable", L"Clear data"}))
        return RunDialog({K::SelectVariable, name, {1, 0, 1, 0, 0}, Boolean, {}}, value);
    // The fourth flag is 1 only for a target without a joypad.
    if (name == L"Selection variable")
        return RunDialog({K::SelectVariable, name, {0, 0, 1, HasJoyPad() ? 0 : 1, 0}, Boolean, {}}, value);
    if (IsOneOf(name, {L"Visible", L"Selectable", L"Transparent", L"Refresh", L"Refresh trigger", L"Select"})) {
        const bool chartOrTrend = type == 4 || type == 8;
        // The fifth flag is 1 for "Visible", "Selectable" and "Select", except on types 4 and 8.
        // "Visible" on type 2048 gives 1, on type 4 it gives 0, and "Refresh" gives 0 everywhere.
        const int expression = IsOneOf(name, {L"Visible", L"Selectable", L"Select"}) && !chartOrTrend ? 1 : 0;
        return RunDialog({K::SelectVariable, name, {0, 0, 1, 0, expression}, Boolean, {}}, value);
    }
    if (IsOneOf(name,
                {L"Animation variable", L"Sample num. variable", L"XPos", L"YPos", L"Track left", L"Track right"}))
        return RunDialog({K::SelectVariable, name, {1, 0, 1, 0, 0}, IntegerAndBoolean, {}}, value);
    if (name == L"Progress variable")
        return RunDialog({K::SelectVariable, name, {1, 0, 1, 0, 0}, NumericAndBoolean, {}}, value);
    if (name == L"Low limit" || name == L"High limit")
        return BrowseLimits(name, value);
    if (name == L"String variable")
        return RunDialog({K::SelectVariable, name, {1, 1, 1, 0, 0}, String, {}}, value);
    if (IsOneOf(name, {L"Text", L"Text in selection", L"Caption", L"Label"}))
        return RunDialog({K::ResourceString, name, {}, {}, {}}, value);
    // This works on the page window's selection, not on the object passed in, and opens the dialog
    // only when exactly one button is selected.
    if (name == L"Text/img" || name == L"Selection text/img") {
        bool fault = false;
        CPageObj* selected = SingleSelection(fault);
        const CPageCodeObj* model = selected ? selected->GetCodeObjData() : nullptr;
        return model && model->m_kind == PAGEOBJ_BUTTON && RunDialog({K::ButtonForeground, name, {}, {}, {}}, value);
    }
    // "Track left" and "Track right" were answered further up; below this prefix test BrowseTrack
    // would refuse them, so the order matters.
    if (name.rfind(L"Track", 0) == 0)
        return BrowseTrack(object, name, value);
    if (name == L"Description") {
        if (!m_working)
            return false;
        // The dialog gets "\r\n" for each line feed in a separate text, so a cancelled dialog
        // leaves the value as it was.
        std::wstring text;
        for (wchar_t c : value)
            text += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
        if (!RunDialog({K::Description, name, {}, {}, {}}, text))
            return false;
        value.clear();
        // Drops only a "\r" right before "\n", the reverse of the step above: "a\nb" goes out as
        // "a\r\nb" and returns as "a\nb". A lone "\r" is kept.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n'))
                value += text[i];
        return true;
    }
    // Names matched by no earlier test are looked up among the events; the page's name goes along
    // as the only list entry.
    for (const wchar_t* event : kEventNames)
        if (name == event)
            return RunDialog({K::SelectEvent, name, {}, {}, {GetPageName()}}, value);
    return false;
}

} // namespace skevora
