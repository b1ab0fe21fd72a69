#pragma once
// What copies, pastes and undo steps of the graphic editors carry: the network text (the model's own text or
// XML form of one or more networks, or of a selection wrapped in a pseudo-network numbered 0), the undo list
// of such texts, and the clipboard carrier with its archive form. Toolkit-free; the clipboard is the process
// clipboard (os/Clipboard.h), which the GUI mirrors to the desktop.
//
// Archive (little-endian): the whole-network flag (32 bits), then the payload as a Unicode string: 0xFF,
// 0xFFFE, the length in UTF-16 code units (one byte below 0xFF; 0xFF and 16 bits below 0xFFFE; 0xFF 0xFFFF and
// 32 bits below 0xFFFFFFFF; else 0xFF 0xFFFF 0xFFFFFFFF and 64 bits), then the code units without terminator.
// A reader takes a length only when that many code units follow; anything else is no payload.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Dravonix/graph/GraphObj.h"
#include "os/Clipboard.h"

// The snapshots of one diagram, newest first. The position is the snapshot shown now (0 after every push).
class CUndoStringList {
public:
    static constexpr int kLimit = 50;

    // Drops the redo steps (the snapshots before the position), puts the text at the head, and drops the
    // oldest when more than the limit are kept. True.
    bool Push(const std::wstring& text);
    // The next older snapshot, or an empty text at the oldest.
    std::wstring Undo();
    // The next newer snapshot, or an empty text at the newest.
    std::wstring Redo();
    bool CanUndo() const { return !m_items.empty() && m_position < GetCount() - 1; }
    bool CanRedo() const { return !m_items.empty() && m_position > 0; }
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetPosition() const { return m_position; }
    // The snapshot at an index from the head; empty out of range.
    std::wstring GetAt(int index) const;

private:
    std::deque<std::wstring> m_items;
    int m_position = 0;
};

namespace graphclip {
// The archive of a flag and a payload.
std::vector<std::uint8_t> WriteArchive(std::uint32_t flag, const std::wstring& payload);
struct Archive {
    std::uint32_t flag = 0;
    std::wstring payload;
};
// Nullopt for a short block, a missing Unicode tag, a length beyond the bytes present or a broken surrogate.
std::optional<Archive> ReadArchive(const std::uint8_t* data, std::size_t size);
} // namespace graphclip

// The clipboard carrier of an editor: its format (and optional second format, which receives the same block)
// and the last payload copied or read.
class CClipboardData {
public:
    CClipboardData(const std::wstring& formatName, const std::wstring& secondFormatName);

    // Puts flag and payload on the process clipboard under the format(s). False when no format is registered.
    bool CopyToClipboard(int wholeNetwork);
    // Reads the format, else the second format; false when neither is offered or the block is no archive (the
    // payload and flag are then left as they were).
    bool PasteFromClipboard();
    // The format, or else the second format, is on the clipboard.
    bool IsAvailable() const;

    int m_wholeNetwork = 0;
    std::wstring m_payload;
    const std::wstring& GetFormatName() const { return m_formatName; }
    const std::wstring& GetSecondFormatName() const { return m_secondFormatName; }
    qe::ClipFormat GetFormat() const { return m_format; }
    qe::ClipFormat GetSecondFormat() const { return m_secondFormat; }

private:
    std::wstring m_formatName;
    std::wstring m_secondFormatName;
    qe::ClipFormat m_format = 0;
    qe::ClipFormat m_secondFormat = 0;
};

// The envelope a copied selection is written into, by editor kind. XML: the root named by the kind with one
// "network" element (order "N:0", width "200", height "10", error "false", label empty); text: "$N:0^ 200,10"
// and a line feed before the elements, "$E" after them. Another kind is a program error (empty texts).
std::wstring SelectionHeader(enuGraphEditorKind kind, bool xml);
std::wstring SelectionFooter(enuGraphEditorKind kind, bool xml);
// The root element name of the kind ("FBD", "LD", "SFC", "LD2"); empty for another.
const wchar_t* EditorRootName(enuGraphEditorKind kind);
