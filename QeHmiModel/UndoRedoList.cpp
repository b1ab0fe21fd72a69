/*
 * Keeps the undo history of a page as a row of complete XML texts, with m_current as the position
 * of the state shown. Inserting a snapshot serializes the page and drops the states behind the
 * position; Undo and Redo move the position by one and rebuild the page from the text found there.
 * The rebuilt state is copied into the page object of the last insertion, which the list points to
 * without owning, so that object must still exist when a step is made.
 */
#include "QeHmiModel/UndoRedoList.h"

#include <memory>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeWnd.h"

CUndoRedoList::CUndoRedoList() = default;

CUndoRedoList::~CUndoRedoList()
{
    Reset();
    m_page = nullptr;
}

void CUndoRedoList::Reset()
{
    // With the position at -1 RebuildPage refuses to work, so the page pointer may stay set.
    m_snapshots.clear();
    m_current = -1;
}

std::wstring CUndoRedoList::SnapshotText(CPageCodeWnd* page)
{
    CXmlDocument doc;
    qe::xml::AppendProcessingInstruction(doc, L"xml", L"version='1.0' encoding='UTF-16'");
    pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
    if (page->m_kind == PAGEOBJ_WND) {
        CPageCode::SerControlInXML(doc, qe::xml::AppendElement(root, L"PAGES"), L"PAGE", page, nullptr);
    } else if (page->m_kind == PAGEOBJ_FRAMESET) {
        // Attributes and objects whatever the margins: a state with all margins 0 is a state to go back to.
        static_cast<CPageCodeFrameset*>(page)->SerializeFramesetElement(doc, qe::xml::AppendElement(root, L"FRAMESET"));
    }
    return XmlGetFormattedString(doc, false, false);
}

bool CUndoRedoList::Append(CPageCodeWnd* page, std::wstring text)
{
    // Cuts off the states that could have been redone. With three snapshots and position 0, one
    // remains, the new one follows, and the position becomes 1.
    m_snapshots.resize(std::size_t(m_current + 1));
    m_snapshots.push_back(std::move(text));
    m_current = int(m_snapshots.size()) - 1;
    m_page = page;
    return true;
}

bool CUndoRedoList::InsertPageSnapshot(CPageCodeWnd* page)
{
    return page && Append(page, SnapshotText(page));
}

bool CUndoRedoList::InsertChangedPageSnapshot(CPageCodeWnd* page)
{
    if (!page)
        return false;
    std::wstring text = SnapshotText(page);
    // An unchanged page adds no step and also keeps the states ahead for Redo.
    if (m_current >= 0 && m_current < int(m_snapshots.size()) && m_snapshots[std::size_t(m_current)] == text) {
        m_page = page;
        return true;
    }
    return Append(page, std::move(text));
}

bool CUndoRedoList::Step(int delta)
{
    // The position moves first because RebuildPage reads the snapshot at m_current; when it
    // returns false, the position goes back.
    m_current += delta;
    if (RebuildPage())
        return true;
    m_current -= delta;
    return false;
}

bool CUndoRedoList::Undo()
{
    return CanUndo() && Step(-1);
}

bool CUndoRedoList::Redo()
{
    return CanRedo() && Step(+1);
}

bool CUndoRedoList::RebuildPage()
{
    if (!m_page || m_current < 0 || m_current >= int(m_snapshots.size()))
        return false;
    CXmlDocument doc;
    if (!doc.LoadText(m_snapshots[std::size_t(m_current)]))
        return false;
    pugi::xml_node root = doc.document_element();
    // Snapshots carry no version: they hold what this model writes, whatever file was opened before.
    CPageCodeVersionScope version(CPageCode::WriterVersion);
    if (m_page->m_kind == PAGEOBJ_WND) {
        std::unique_ptr<CPageCodeObj> built(
            CPageCode::GenControlFromXML(doc, qe::xml::SelectSingleNode(root, L"PAGES/PAGE"), PAGEOBJ_WND, nullptr));
        // The data is copied into the existing page object, so pointers to it stay valid; the
        // built one is only temporary.
        return built && m_page->CopyData(built.get());
    }
    if (m_page->m_kind == PAGEOBJ_FRAMESET) {
        auto* tracked = static_cast<CPageCodeFrameset*>(m_page);
        // Read over a copy, so that what the snapshot does not hold (place on the screen, events) stays.
        CPageCodeFrameset fresh;
        fresh.CopyData(tracked);
        bool enabled = false;
        try {
            // The snapshot nests one FRAMESET in another; without the inner one there is no state
            // to read.
            if (!root.child("FRAMESET").child("FRAMESET") ||
                !fresh.ParseXML(doc, root.child("FRAMESET"), enabled, nullptr))
                return false;
        } catch (const CXmlException&) {
            return false;
        }
        // The tracked page changes only here, after the whole snapshot was read, so a failed read
        // leaves it as it was.
        return tracked->CopyData(&fresh);
    }
    return false;
}
