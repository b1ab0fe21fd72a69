#pragma once
// The rules of the three name dialogs that come before a new object: "New page" (5168, also as "New message
// page"), "New procedure" (5176) and "Add language" (5413). They change no project data; the caller creates the
// page, procedure or language from the name after OK.
#include <string>

#include "SkevoraStudio/resources/core/DialogModel.h"

class CPageCode;

namespace skevora {

// "New page": a name, the pop-up flag and, for a message page, a message id that no page carries.
class CNewPageModel {
public:
    enum ControlId {
        IDC_PAGE_NAME = 5420,
        IDC_MESSAGE_ID = 5422,
        IDC_MESSAGE_ID_LABEL = 5510,
        IDC_POPUP = 5542,
    };
    // Message ids lie in 1..kMaxMessageId: the generated code keeps them in 16 bits, and a pasted page takes one
    // from the same range.
    static constexpr int kMaxMessageId = 64999;

    // pages: the project's pages for the duplicate checks (null: none made); messagePage: a message page.
    CNewPageModel(CPageCode* pages, bool messagePage) : m_pages(pages), m_messagePage(messagePage) {}

    // Proposes the first free message id (5092 when none is free) or hides the message id; sets the title.
    void Open(CDialogUser& user);
    // Checks the fields in the dialog's order; false (after the box) keeps the dialog open.
    bool Ok(CDialogUser& user);

    // The smallest id from 1 that no page carries; 0 when 1..kMaxMessageId are all taken.
    static int FirstFreeMessageId(CPageCode* pages);

    // The window's title: empty keeps the dialog's own ("New page").
    const std::wstring& Title() const { return m_title; }
    const CControlStates& States() const { return m_states; }
    // The name edit is 80 pixels wider while the message id is hidden.
    bool NameWidened() const { return !m_messagePage; }
    bool IsMessagePage() const { return m_messagePage; }

    std::wstring name;
    int messageId = 0;
    bool popup = false;

private:
    CPageCode* m_pages;
    bool m_messagePage;
    std::wstring m_title;
    CControlStates m_states;
};

// "New procedure": the name of a new event procedure.
class CNewEventModel {
public:
    static constexpr int IDC_PROCEDURE_NAME = 5431;
    // True for a name the compiler takes; otherwise 5401 (a box without icon) and false.
    bool Ok(CDialogUser& user);
    std::wstring name;
};

// "Add language": any name that is not empty.
class CNewLangModel {
public:
    static constexpr int IDC_LANGUAGE_NAME = 5530;
    // An empty name keeps the dialog open without a message; nothing else is checked.
    bool Ok() const { return !name.empty(); }
    std::wstring name;
};

} // namespace skevora
