#pragma once
// "Pages properties": the sheet of the page project's settings, five pages over the page manager. "General" (the
// initial page, the page model), "System options" (the title bar's font and colours), "Language selection" (the
// project's languages: it acts at once on each button, also when the sheet is then cancelled), "Global OnTimer"
// (the global timer procedure) and "Resources" (what goes onto the target and is downloaded). The other pages
// write their values when the sheet's OK applies them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QeInspector/ColorChoice.h"
#include "SkevoraStudio/resources/core/DialogModel.h"

class CPageManager;

namespace skevora {

// A colour button of the designer's dialogs: the target's palette as pick buttons (8 to a row) when it has one,
// extended colours when the target allows them, showing the colour.
PickerSettings TargetPickerSettings(CPageManager* manager, std::uint32_t colour);

// What the sheet asks the user through other dialogs; an empty optional: cancelled.
struct PagesPropertiesHost {
    // "Add language": the new language's name.
    std::function<std::optional<std::wstring>()> askNewLanguage;
    // The file dialogs of "Export" (a proposed name) and "Import", with their filter; a confirmed empty path is
    // refused by the page.
    std::function<std::optional<std::wstring>(const std::wstring& proposed, const std::wstring& filter)> askSaveFile;
    std::function<std::optional<std::wstring>(const std::wstring& filter)> askOpenFile;
    // "Procedure selection" of the global procedures, starting on the current name.
    std::function<std::optional<std::wstring>(const std::wstring& current)> chooseGlobalProcedure;
};

class CPagePropGenModel {
public:
    enum ControlId { IDC_PAGES = 5488, IDC_HIERARCHICAL = 5629, IDC_FLAT = 5630 };
    explicit CPagePropGenModel(CPageManager* manager) : m_manager(manager) {}
    // The pages not opened by a message, sorted; the project's first page selected when it is one of them.
    void Open();
    // The selection (or an empty name) becomes the first page; the model is written. False without a page manager.
    bool Apply();
    const std::vector<std::wstring>& Pages() const { return m_pages; }

    int selected = -1;
    int model = 0; // 0 hierarchical, 1 flat

private:
    CPageManager* m_manager;
    std::vector<std::wstring> m_pages;
};

class CPageSysOptionsModel {
public:
    enum ControlId { IDC_FONT = 5519, IDC_TEXT_COLOUR = 5521, IDC_BACK_COLOUR = 5524 };
    explicit CPageSysOptionsModel(CPageManager* manager) : m_manager(manager) {}
    // The project's fonts and font styles (sorted), the title bar's font selected; the colours and their pickers.
    void Open();
    // The selected font (none: the title bar font stays) and the colours; false without a page manager.
    bool Apply();
    const std::vector<std::wstring>& Fonts() const { return m_fonts; }
    const PickerSettings& TextPicker() const { return m_textPicker; }
    const PickerSettings& BackPicker() const { return m_backPicker; }

    int selectedFont = -1;
    std::uint32_t textColour = 0xff0000;
    std::uint32_t backColour = 0xff0000;

private:
    CPageManager* m_manager;
    std::vector<std::wstring> m_fonts;
    PickerSettings m_textPicker;
    PickerSettings m_backPicker;
};

class CPageLangSelModel {
public:
    enum ControlId {
        IDC_LANGUAGES = 5523,
        IDC_SELECT = 5525,
        IDC_REMOVE = 5526,
        IDC_ADD = 5528,
        IDC_CURRENT = 5534,
        IDC_EXPORT = 5537,
        IDC_IMPORT = 5539,
        IDC_LANGUAGE_ID = 5598,
    };
    CPageLangSelModel(CPageManager* manager, const PagesPropertiesHost& host) : m_manager(manager), m_host(host) {}

    // The languages, the current one (the first made current when there is none) selected.
    void Open();
    // A click in the list: its identifier shown.
    void Pick(int index);
    // The buttons; each acts on the project at once.
    void Select();
    void Remove(CDialogUser& user);
    void Add();
    void Export(CDialogUser& user);
    void Import(CDialogUser& user);
    // "Res<base>_<first three letters of the language, upper case>.txt".
    std::wstring ProposedExportName() const;

    const std::vector<std::wstring>& Languages() const { return m_languages; }
    int Selected() const { return m_selected; }
    const std::wstring& CurrentText() const { return m_currentText; }
    const std::wstring& IdText() const { return m_idText; }

private:
    std::wstring SelectedName() const;
    void List(const std::wstring& name);

    CPageManager* m_manager;
    const PagesPropertiesHost& m_host;
    std::vector<std::wstring> m_languages;
    int m_selected = -1;
    std::wstring m_currentText;
    std::wstring m_idText;
};

class CPageAlarmProcModel {
public:
    enum ControlId { IDC_PROCEDURE = 5536, IDC_BROWSE = 5538 };
    CPageAlarmProcModel(CPageManager* manager, const PagesPropertiesHost& host) : m_manager(manager), m_host(host) {}
    void Open();
    // "...": the procedure selection of the global procedures; a different name replaces the text.
    void Browse();
    // Writes the procedure and marks the project modified; false without a page manager.
    bool Ok();

    std::wstring procedure;

private:
    CPageManager* m_manager;
    const PagesPropertiesHost& m_host;
};

class CPagePropResModel {
public:
    enum ControlId {
        IDC_USED_BITMAPS = 5604,
        IDC_STRINGS = 5632,
        IDC_BITMAPS = 5633,
        IDC_FONTS = 5634,
        IDC_USED_CHARS = 5636,
        IDC_CHANGED_BITMAPS = 5645,
    };
    static constexpr int kBoxes[6] = {IDC_STRINGS, IDC_BITMAPS, IDC_CHANGED_BITMAPS, IDC_USED_BITMAPS, IDC_FONTS,
                                      IDC_USED_CHARS};
    explicit CPagePropResModel(CPageManager* manager) : m_manager(manager) {}
    // The settings; what the target cannot hold is off and disabled.
    void Open();
    // A click on a box (its new state set before): the interlocks.
    void Click(int control);
    // Writes the six settings and marks the project modified; false without a page manager.
    bool Apply();

    bool Checked(int control) const;
    void SetChecked(int control, bool on) { m_checks[control] = on; }
    const CControlStates& States() const { return m_states; }

private:
    CPageManager* m_manager;
    std::map<int, bool> m_checks;
    CControlStates m_states;
};

// The sheet: its five pages over one page manager.
class CPagesPropertiesModel {
public:
    CPagesPropertiesModel(CPageManager* manager, PagesPropertiesHost host)
        : m_host(std::move(host)), general(manager), options(manager), languages(manager, m_host),
          timer(manager, m_host), resources(manager)
    {}
    CPagesPropertiesModel(const CPagesPropertiesModel&) = delete;
    CPagesPropertiesModel& operator=(const CPagesPropertiesModel&) = delete;
    void Open();
    // OK: every page but the languages' writes its values.
    void Ok();

private:
    PagesPropertiesHost m_host;

public:
    CPagePropGenModel general;
    CPageSysOptionsModel options;
    CPageLangSelModel languages;
    CPageAlarmProcModel timer;
    CPagePropResModel resources;
};

} // namespace skevora
