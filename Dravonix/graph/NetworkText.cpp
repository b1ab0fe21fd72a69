/*
 * Keeps the graphic editors' undo snapshots and moves their network text to and from the process
 * clipboard. A copy packs a flag and the payload with WriteArchive and puts the bytes on the
 * clipboard under one or two formats; a paste takes such a block back and lets ReadArchive check
 * it before the carrier's fields change. Both directions must agree on byte order, tag and length
 * form, so a change to one needs the same change in the other. The selection header and footer are
 * two halves of one envelope, chosen by the same editor kind and the same XML switch.
 */
#include "Dravonix/graph/NetworkText.h"

#include <memory>

#include "QeBase/ProgramError.h"
#include "QeTranslator/graph/GraphCode.h"

namespace {
constexpr const char* kSource = "GraphFile";
} // namespace

// --- CUndoStringList ---

bool CUndoStringList::Push(const std::wstring& text)
{
    // The position equals the number of newer snapshots in front of the shown one, so that many
    // leave the head. With D, C, B, A and position 2 (B shown), pushing E drops D and C and leaves
    // E, B, A.
    for (; m_position > 0 && !m_items.empty(); --m_position)
        m_items.pop_front();
    m_position = 0;
    m_items.push_front(text);
    // A push adds one entry, so one removal at the old end is enough to hold the limit.
    if (GetCount() > kLimit)
        m_items.pop_back();
    return true;
}

std::wstring CUndoStringList::Undo()
{
    if (!CanUndo())
        return {};
    // CanUndo has made sure that the position is below the last index, so the step before the read
    // stays inside the list.
    return m_items[static_cast<std::size_t>(++m_position)];
}

std::wstring CUndoStringList::Redo()
{
    if (!CanRedo())
        return {};
    return m_items[static_cast<std::size_t>(--m_position)];
}

void CUndoStringList::RemoveAll()
{
    m_items.clear();
    m_position = 0;
}

std::wstring CUndoStringList::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)] : std::wstring();
}

// --- archive ---

namespace graphclip {
namespace {
// Writes the low bytes first, whatever the byte order of the host; 0x012C in two bytes becomes 2C
// 01.
void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::u16string ToUtf16(const std::wstring& text)
{
    std::u16string units;
    units.reserve(text.size());
    for (wchar_t c : text) {
        auto cp = static_cast<std::uint32_t>(c);
        // Surrogate values and codes beyond Unicode become the replacement character, since
        // ReadArchive refuses a whole archive for one unpaired surrogate.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        if (cp >= 0x10000) {
            // The 20 bits left after the subtraction are split ten and ten: 0x1F600 gives 0xF600,
            // hence the pair 0xD83D, 0xDE00.
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    return units;
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Get(std::uint64_t& value, int bytes)
    {
        // The read position does not pass the size, so the subtraction cannot wrap. A failed read
        // leaves both the value and the position unchanged.
        if (m_size - m_at < static_cast<std::size_t>(bytes))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= std::uint64_t(m_data[m_at + i]) << (8 * i);
        m_at += static_cast<std::size_t>(bytes);
        return true;
    }
    std::size_t Left() const { return m_size - m_at; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};
} // namespace

std::vector<std::uint8_t> WriteArchive(std::uint32_t flag, const std::wstring& payload)
{
    const std::u16string units = ToUtf16(payload);
    std::vector<std::uint8_t> out;
    out.reserve(16 + units.size() * 2);
    Put(out, flag, 4);
    Put(out, 0xFF, 1);
    Put(out, 0xFFFE, 2);
    // Counts UTF-16 units and not characters, so a surrogate pair adds two.
    const std::uint64_t n = units.size();
    if (n < 0xFF) {
        Put(out, n, 1);
    } else if (n < 0xFFFE) {
        // The byte 0xFF announces a wider length: 300 units are written as FF 2C 01. The 16-bit
        // form stops below 0xFFFE, which is the value of the Unicode tag.
        Put(out, 0xFF, 1);
        Put(out, n, 2);
    } else if (n < 0xFFFFFFFF) {
        Put(out, 0xFF, 1);
        Put(out, 0xFFFF, 2);
        Put(out, n, 4);
    } else {
        Put(out, 0xFF, 1);
        Put(out, 0xFFFF, 2);
        Put(out, 0xFFFFFFFF, 4);
        Put(out, n, 8);
    }
    for (char16_t u : units)
        Put(out, u, 2);
    return out;
}

std::optional<Archive> ReadArchive(const std::uint8_t* data, std::size_t size)
{
    if (!data)
        return std::nullopt;
    Reader in(data, size);
    std::uint64_t flag = 0, v = 0;
    if (!in.Get(flag, 4) || !in.Get(v, 1) || v != 0xFF || !in.Get(v, 2) || v != 0xFFFE)
        return std::nullopt;
    std::uint64_t n = 0;
    if (!in.Get(n, 1))
        return std::nullopt;
    // Each all-ones value sends the reader on to the next wider field, and the wider value
    // replaces it in n.
    if (n == 0xFF) {
        if (!in.Get(n, 2))
            return std::nullopt;
        if (n == 0xFFFF) {
            if (!in.Get(n, 4))
                return std::nullopt;
            if (n == 0xFFFFFFFF && !in.Get(n, 8))
                return std::nullopt;
        }
    }
    // The length must not promise more than the bytes hold (bytes after the string are ignored, as a block
    // rounded up by its allocator has them).
    if (n > in.Left() / 2)
        return std::nullopt;
    Archive result;
    result.flag = static_cast<std::uint32_t>(flag);
    result.payload.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t u = 0;
        in.Get(u, 2);
        if (u >= 0xD800 && u <= 0xDBFF) {
            std::uint64_t low = 0;
            // A high surrogate as the last counted unit is refused even when more bytes follow,
            // because those do not belong to the string.
            if (i + 1 >= n || !in.Get(low, 2) || low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            ++i;
            result.payload.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            result.payload.push_back(static_cast<wchar_t>(u));
        }
    }
    return result;
}
} // namespace graphclip

// --- CClipboardData ---

CClipboardData::CClipboardData(const std::wstring& formatName, const std::wstring& secondFormatName)
    : m_formatName(formatName), m_secondFormatName(secondFormatName),
      m_format(qe::RegisterClipboardFormat(formatName)),
      m_secondFormat(secondFormatName.empty() ? 0 : qe::RegisterClipboardFormat(secondFormatName))
{}

bool CClipboardData::CopyToClipboard(int wholeNetwork)
{
    m_wholeNetwork = wholeNetwork;
    if (!m_format) {
        ProgramError(kSource, __LINE__, L"clipboard format not registered: " + m_formatName);
        return false;
    }
    auto block = graphclip::WriteArchive(static_cast<std::uint32_t>(wholeNetwork), m_payload);
    auto data = std::make_shared<qe::DataObject>();
    // The second format must be set first, from a copy of the block, because the next call moves
    // the block away.
    if (m_secondFormat)
        data->SetData(m_secondFormat, block);
    data->SetData(m_format, std::move(block));
    qe::Clipboard::Process().SetDataObject(std::move(data));
    return true;
}

bool CClipboardData::PasteFromClipboard()
{
    const std::shared_ptr<const qe::DataObject> data = qe::Clipboard::Process().GetDataObject();
    if (!data)
        return false;
    const std::vector<std::uint8_t>* block = m_format ? data->GetData(m_format) : nullptr;
    // The second format is tried when the first is absent, not when the first holds a block that
    // cannot be read.
    if (!block && m_secondFormat)
        block = data->GetData(m_secondFormat);
    if (!block)
        return false;
    // Parsing into a local keeps the old flag and payload when the block is refused.
    std::optional<graphclip::Archive> archive = graphclip::ReadArchive(block->data(), block->size());
    if (!archive)
        return false;
    m_wholeNetwork = static_cast<int>(archive->flag);
    m_payload = std::move(archive->payload);
    return true;
}

bool CClipboardData::IsAvailable() const
{
    // Asks for the formats without reading the block, so a paste can still fail after a true
    // result.
    const qe::Clipboard& clipboard = qe::Clipboard::Process();
    return (m_format && clipboard.IsFormatAvailable(m_format)) ||
           (m_secondFormat && clipboard.IsFormatAvailable(m_secondFormat));
}

// --- selection envelope ---

const wchar_t* EditorRootName(enuGraphEditorKind kind)
{
    switch (kind) {
    case GRAPHEDITOR_FBD:
        return L"FBD";
    case GRAPHEDITOR_LD:
        return L"LD";
    case GRAPHEDITOR_SFC:
        return L"SFC";
    case GRAPHEDITOR_LD2:
        return L"LD2";
    }
    return L"";
}

std::wstring SelectionHeader(enuGraphEditorKind kind, bool xml)
{
    const std::wstring root = EditorRootName(kind);
    if (root.empty()) {
        ProgramError("NetworkWnd", __LINE__, L"selection envelope of an unknown editor kind");
        return {};
    }
    graph::NetworkHeader header;
    header.order = 0;
    header.width = 200;
    header.height = 10;
    std::wstring out;
    if (xml) {
        // The root opened here, and the network element begun by the header, are closed by
        // SelectionFooter.
        out = L"<" + root + L">\n";
        graph::WriteNetworkHeaderXml(header, out, false);
    } else {
        graph::WriteNetworkHeaderText(header, out);
    }
    return out;
}

std::wstring SelectionFooter(enuGraphEditorKind kind, bool xml)
{
    const std::wstring root = EditorRootName(kind);
    if (root.empty()) {
        ProgramError("NetworkWnd", __LINE__, L"selection envelope of an unknown editor kind");
        return {};
    }
    return xml ? L"</network>\n</" + root + L">\n" : std::wstring(L"$E");
}
