/*
 * Moves project-wide page settings between the page manager and the fields of a property sheet.
 * The models' Open methods copy values out of the manager; general, options, resources and timer
 * write them back only when the sheet's Ok runs. The language model differs: selecting, adding,
 * removing and importing change the manager at once. The manager pointer may be null, so it is
 * tested before use.
 */
#include "SkevoraStudio/resources/core/PagePropModels.h"

#include <algorithm>
#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeScreenHub/PageManager.h"
#include "SkevoraStudio/resources/core/ResourcesStrings.h"
#include "SkevoraStudio/resources/core/TextOrder.h"

namespace skevora {

// Without a manager, or when it has no colours, the button list stays empty and the picker
// settings are still built.
PickerSettings TargetPickerSettings(CPageManager* manager, std::uint32_t colour)
{
    CPickButtonsList buttons;
    if (manager && manager->GetColorsNum() > 0)
        GetPickButtonColors(&buttons, manager);
    return MakePickerSettings(8, colour, manager, buttons);
}

// ---- General

void CPagePropGenModel::Open()
{
    // Cleared before the manager test, so reopening does not append to the old list and a null
    // manager leaves no stale pages.
    m_pages.clear();
    selected = -1;
    if (!m_manager) {
        ProgramError("PPPagePropGen.cpp", 63);
        return;
    }
    CPageCode& code = m_manager->GetPageCode();
    // A page with a message id is left out, so a message page cannot be picked as the first page.
    for (int i = 0; i < code.GetPagesNum(); ++i)
        if (const CPageCodeWnd* page = code.GetPage(i); page && page->m_messageId == 0)
            m_pages.push_back(page->m_name);
    SortNoCase(m_pages);
    // Only the page itself: an empty first page would match every entry by its beginning.
    const std::wstring first = m_manager->GetFirstPage();
    // Searched after the sort, because selected is an index into the sorted list. No match leaves
    // it at -1.
    const auto it = std::find(m_pages.begin(), m_pages.end(), first);
    if (!first.empty() && it != m_pages.end())
        selected = int(it - m_pages.begin());
    model = m_manager->GetPageModel() == PAGEMODEL_FLAT ? 1 : 0;
}

bool CPagePropGenModel::Apply()
{
    if (!m_manager) {
        ProgramError("PPPagePropGen.cpp", 110);
        return false;
    }
    // An index outside the list, such as -1, stores an empty first page name.
    m_manager->SetFirstPage(selected >= 0 && selected < int(m_pages.size()) ? m_pages[std::size_t(selected)]
                                                                             : std::wstring());
    m_manager->SetPageModel(model == 1 ? PAGEMODEL_FLAT : PAGEMODEL_HIERARCHICAL);
    return true;
}

// ---- System options

void CPageSysOptionsModel::Open()
{
    m_fonts.clear();
    selectedFont = -1;
    if (!m_manager)
        return;
    for (int i = 0; i < m_manager->GetFontNum(); ++i)
        if (std::wstring name = m_manager->GetFontName(i); !name.empty())
            m_fonts.push_back(std::move(name));
    const CFontStylesManager& styles = m_manager->GetPageCode().m_fontStyles;
    // The project's font styles join the manager's fonts in one list, so either can serve as the
    // title bar font.
    for (std::size_t i = 0; i < styles.GetCount(); ++i)
        if (const CFontStyle* style = styles.GetItem(i))
            m_fonts.push_back(style->GetName());
    SortNoCase(m_fonts);
    if (!m_fonts.empty()) {
        // The first entry stands in when the title bar's font is not in the list; Apply then
        // stores that entry.
        selectedFont = 0;
        if (const int title = FindExactNoCase(m_fonts, m_manager->GetTitleBarFont()); title >= 0)
            selectedFont = title;
    }
    textColour = std::uint32_t(m_manager->GetTitleBarColor());
    backColour = std::uint32_t(m_manager->GetTitleBarBackColor());
    m_textPicker = TargetPickerSettings(m_manager, textColour);
    m_backPicker = TargetPickerSettings(m_manager, backColour);
}

bool CPageSysOptionsModel::Apply()
{
    if (!m_manager) {
        ProgramError("PPPageSysOptions.cpp", 198);
        return false;
    }
    // An empty font list leaves selectedFont at -1: the stored font is then kept, while the
    // colours are still written.
    if (selectedFont >= 0 && selectedFont < int(m_fonts.size()))
        m_manager->SetTitleBarFont(m_fonts[std::size_t(selectedFont)]);
    m_manager->SetTitleBarColor(textColour);
    m_manager->SetTitleBarBackColor(backColour);
    return true;
}

// ---- Language selection

void CPageLangSelModel::Open()
{
    m_languages.clear();
    m_selected = -1;
    if (!m_manager)
        return;
    std::vector<std::wstring> names;
    m_manager->GetLangList(names);
    for (std::wstring& name : names)
        if (!name.empty()) // the list is indexed by identifier: unused ones are empty
            m_languages.push_back(std::move(name));
    std::wstring current = m_manager->GetCurrLang();
    int id = m_manager->GetCurrLangID();
    // With no current language, opening the page already changes the manager: it makes the first
    // listed language current. This happens before the sort, so it is the one with the lowest
    // identifier, not the first by alphabet.
    if (current.empty() && !m_languages.empty() && m_manager->SetCurrLang(m_languages.front())) {
        current = m_languages.front();
        id = m_manager->GetLangID(current);
    }
    SortNoCase(m_languages);
    if (current.empty() && m_languages.empty())
        return;
    m_currentText = current;
    m_idText = fmt::sprintf(L"%d", id);
    m_selected = FindExactNoCase(m_languages, current);
    // The prefix search is only a fallback for a name without an exact match. An empty name is
    // kept out because it would fit any entry.
    if (m_selected < 0 && !current.empty())
        m_selected = FindPrefixNoCase(m_languages, current);
}

std::wstring CPageLangSelModel::SelectedName() const
{
    return m_selected >= 0 && m_selected < int(m_languages.size()) ? m_languages[std::size_t(m_selected)]
                                                                   : std::wstring();
}

// Shows the id of the highlighted language only; the current language and its text change in
// Select. An index outside the list clears the selection and keeps the last id shown.
void CPageLangSelModel::Pick(int index)
{
    m_selected = index >= 0 && index < int(m_languages.size()) ? index : -1;
    if (m_manager && m_selected >= 0)
        m_idText = fmt::sprintf(L"%d", m_manager->GetLangID(SelectedName()));
}

void CPageLangSelModel::Select()
{
    if (!m_manager) {
        ProgramError("PPPageLangSel.cpp", 117);
        return;
    }
    const std::wstring name = SelectedName();
    // The text follows only when the manager accepts the change, so it keeps naming the language
    // really in use.
    if (!name.empty() && m_manager->SetCurrLang(name))
        m_currentText = name;
}

void CPageLangSelModel::Remove(CDialogUser& user)
{
    if (!m_manager) {
        ProgramError("PPPageLangSel.cpp", 130);
        return;
    }
    const std::wstring name = SelectedName();
    if (name.empty())
        return;
    // The base and the active language are refused before the question, so the user is not asked
    // to confirm a removal that cannot happen.
    if (name == ResourceText(IDS_BASE_LANGUAGE)) {
        user.MessageBox(ResourceText(IDS_BASE_LANGUAGE_KEPT), kMbOk | kMbIconError);
        return;
    }
    if (name == m_manager->GetCurrLang()) {
        user.MessageBox(ResourceText(IDS_ACTIVE_LANGUAGE_KEPT), kMbOk | kMbIconError);
        return;
    }
    if (user.MessageBox(FormatResourceText(IDS_DELETE_LANGUAGE, name), kMbOkCancel | kMbIconWarning) != kIdOk)
        return;
    if (!m_manager->RemoveLanguage(name))
        return;
    // The entry goes only after the manager has removed the language. The index is valid here
    // because SelectedName returned a name that is not empty, which it does only for an index in
    // range.
    m_languages.erase(m_languages.begin() + m_selected);
    m_selected = -1;
}

// Inserts at the sorted place, which relies on the order set up by the sort in Open. A name
// already listed, ignoring case, is skipped, so callers may pass known languages again.
void CPageLangSelModel::List(const std::wstring& name)
{
    if (FindExactNoCase(m_languages, name) >= 0)
        return;
    m_languages.insert(std::upper_bound(m_languages.begin(), m_languages.end(), name, LessNoCase), name);
}

void CPageLangSelModel::Add()
{
    if (!m_manager || !m_host.askNewLanguage)
        return;
    const std::optional<std::wstring> name = m_host.askNewLanguage();
    // No value means the question was cancelled. The name is listed only once the manager has
    // added the language.
    if (name && m_manager->AddLanguage(*name))
        List(*name);
}

// Built from the base name and the first three letters of the selected language in capitals: base
// name "Plant" and "English" give "ResPlant_ENG.txt". A shorter name is used whole, and no
// selection leaves that part empty.
std::wstring CPageLangSelModel::ProposedExportName() const
{
    std::wstring abbreviation = SelectedName().substr(0, 3);
    for (wchar_t& c : abbreviation)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return fmt::sprintf(L"Res%s_%s%s", m_manager ? m_manager->GetBaseName() : std::wstring(), abbreviation, L".txt");
}

void CPageLangSelModel::Export(CDialogUser& user)
{
    if (!m_manager) {
        ProgramError("PPPageLangSel.cpp", 190);
        return;
    }
    if (!m_host.askSaveFile)
        return;
    const std::optional<std::wstring> path = m_host.askSaveFile(ProposedExportName(), ResourceText(IDS_TEXT_FILES_FILTER));
    // A cancelled dialog (no value) ends quietly, whereas an empty path is an answer and gets an
    // error box.
    if (!path)
        return;
    if (path->empty()) {
        user.MessageBox(ResourceText(IDS_INVALID_DESTINATION), kMbOk | kMbIconError);
        return;
    }
    m_manager->ExportLanguage(SelectedName(), *path); // the page manager reports in the output window
}

void CPageLangSelModel::Import(CDialogUser& user)
{
    if (!m_manager) {
        ProgramError("PPPageLangSel.cpp", 232);
        return;
    }
    if (!m_host.askOpenFile)
        return;
    const std::optional<std::wstring> path = m_host.askOpenFile(ResourceText(IDS_TEXT_FILES_FILTER));
    if (!path)
        return;
    if (path->empty()) {
        user.MessageBox(ResourceText(IDS_INVALID_FILE_NAME), kMbOk | kMbIconError);
        return;
    }
    if (!m_manager->ImportLanguage(*path))
        return;
    // ImportLanguage does not tell which languages the file brought, so the manager's full list is
    // read again and List adds those not yet shown.
    std::vector<std::wstring> names;
    m_manager->GetLangList(names);
    for (const std::wstring& name : names)
        if (!name.empty())
            List(name);
}

// ---- Global OnTimer

void CPageAlarmProcModel::Open()
{
    if (m_manager)
        procedure = m_manager->GetGlobalTimerProc();
}

void CPageAlarmProcModel::Browse()
{
    if (!m_manager) {
        ProgramError("PPPAlarmProc.cpp", 68);
        return;
    }
    if (!m_host.chooseGlobalProcedure)
        return;
    // Cancelling keeps the present procedure. The choice stays in the field until Ok hands it to
    // the manager.
    if (const std::optional<std::wstring> chosen = m_host.chooseGlobalProcedure(procedure); chosen && *chosen != procedure)
        procedure = *chosen;
}

bool CPageAlarmProcModel::Ok()
{
    if (!m_manager) {
        ProgramError("PPPAlarmProc.cpp", 97);
        return false;
    }
    m_manager->SetGlobalTimerProc(procedure.c_str());
    // Set on each OK, even when the procedure is the same as before.
    m_manager->SetModifiedFlag(true);
    return true;
}

// ---- Resources

bool CPagePropResModel::Checked(int control) const
{
    // Uses find because operator[] would insert an entry and cannot be called on a const map; a
    // control never set counts as unchecked.
    const auto it = m_checks.find(control);
    return it != m_checks.end() && it->second;
}

void CPagePropResModel::Open()
{
    if (!m_manager) {
        ProgramError("PPPagePropRes.cpp", 81);
        return;
    }
    const CTargetDef& target = m_manager->GetTargetDef();
    // What the target cannot hold is off: OK writes it so.
    const bool strings = target.HasStringsInTarget(), bitmaps = target.HasBmpsInTarget();
    const bool fonts = target.HasFontsOnTarget();
    SetChecked(IDC_STRINGS, strings && m_manager->GetUseStringsEnumsOnTarget());
    m_states.Enable(IDC_STRINGS, strings);
    SetChecked(IDC_BITMAPS, bitmaps && m_manager->GetUseBitmapsOnTarget());
    SetChecked(IDC_CHANGED_BITMAPS, bitmaps && m_manager->GetDownloadChangedBitmaps());
    m_states.Enable(IDC_BITMAPS, bitmaps);
    // Needs both the target's support and the bitmaps tick, so the tick has to be set above before
    // it is read here.
    m_states.Enable(IDC_CHANGED_BITMAPS, bitmaps && Checked(IDC_BITMAPS));
    SetChecked(IDC_FONTS, fonts && m_manager->GetUseFontsOnTarget());
    m_states.Enable(IDC_FONTS, fonts);
    SetChecked(IDC_USED_BITMAPS, m_manager->GetDownloadOnlyUsedBitmaps());
    SetChecked(IDC_USED_CHARS, m_manager->GetDownloadUsedChars());
}

void CPagePropResModel::Click(int control)
{
    // Used characters exclude strings and fonts, and the other way round. With strings and fonts
    // ticked, ticking used characters clears both; ticking fonts afterwards clears used characters
    // but does not bring strings back. The new tick must be stored before Click is called, since
    // the rules read it through Checked. Unticking changes no other box.
    if ((control == IDC_STRINGS || control == IDC_FONTS) && Checked(control))
        SetChecked(IDC_USED_CHARS, false);
    if (control == IDC_USED_CHARS && Checked(IDC_USED_CHARS)) {
        SetChecked(IDC_STRINGS, false);
        SetChecked(IDC_FONTS, false);
    }
    // Only the enabling follows the bitmaps box; the tick of the changed bitmaps box is kept.
    if (control == IDC_BITMAPS)
        m_states.Enable(IDC_CHANGED_BITMAPS, Checked(IDC_BITMAPS));
}

bool CPagePropResModel::Apply()
{
    if (!m_manager) {
        ProgramError("PPPagePropRes.cpp", 130);
        return false;
    }
    // The stored ticks are written whether or not their boxes are enabled, which is why Open
    // clears those the target does not support.
    m_manager->SetUseStringsEnumsOnTarget(Checked(IDC_STRINGS));
    m_manager->SetUseBitmapsOnTarget(Checked(IDC_BITMAPS));
    m_manager->SetDownloadChangedBitmaps(Checked(IDC_CHANGED_BITMAPS));
    m_manager->SetDownloadOnlyUsedBitmaps(Checked(IDC_USED_BITMAPS));
    m_manager->SetUseFontsOnTarget(Checked(IDC_FONTS));
    m_manager->SetDownloadUsedChars(Checked(IDC_USED_CHARS));
    m_manager->SetModifiedFlag(true);
    return true;
}

// ---- the sheet

void CPagesPropertiesModel::Open()
{
    general.Open();
    options.Open();
    languages.Open();
    timer.Open();
    resources.Open();
}

// The languages page has no step here because its actions have already reached the manager.
// General and options do not set the modified flag themselves; resources and timer, which run
// after them, do.
void CPagesPropertiesModel::Ok()
{
    general.Apply();
    options.Apply();
    resources.Apply();
    timer.Ok();
}

} // namespace skevora
