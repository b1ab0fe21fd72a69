/*
 * Names clipboard formats by number, stores data blocks per format and publishes a filled data
 * object to the rest of the process. The format table, the clipboard and the running drag each
 * have their own mutex; a DataObject has none, so it is filled first and then handed over as a
 * shared pointer to const. A reader keeps the object it fetched even after the contents are
 * replaced. Each replacement, emptying included, raises the sequence number and then calls the
 * listeners.
 */
#include "os/Clipboard.h"
#include "os/NoCase.h"

#include <cstring>

namespace qe {
namespace {
// Both containers grow together under the lock and nothing is removed, so a number, once given,
// keeps its name.
struct FormatRegistry {
    std::mutex lock;
    std::map<std::wstring, ClipFormat> byName; // lower-cased name
    std::vector<std::wstring> names;           // index = format - 0xC000, as first registered
};

FormatRegistry& Registry()
{
    static FormatRegistry registry;
    return registry;
}
} // namespace

ClipFormat RegisterClipboardFormat(std::wstring_view name)
{
    if (name.empty())
        return 0;
    FormatRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.lock);
    std::wstring key = LowerCase(name);
    if (auto it = r.byName.find(key); it != r.byName.end())
        return it->second;
    // 0x10000 - 0xC000 leaves room for 16384 names, the last numbered 0xFFFF; one more would wrap
    // to 0 in the 16-bit cast.
    if (r.names.size() >= 0x10000u - kFirstRegisteredFormat)
        return 0;
    auto format = static_cast<ClipFormat>(kFirstRegisteredFormat + r.names.size());
    // The number came from the size before this push, so the third name gets 0xC002 and sits at
    // index 2, where GetClipboardFormatName looks for it.
    r.names.emplace_back(name);
    r.byName.emplace(std::move(key), format);
    return format;
}

std::wstring GetClipboardFormatName(ClipFormat format)
{
    if (format < kFirstRegisteredFormat)
        return L"";
    FormatRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.lock);
    size_t index = format - kFirstRegisteredFormat;
    return index < r.names.size() ? r.names[index] : L"";
}

std::wstring ClipboardMimeType(ClipFormat format)
{
    if (format == CF_UNICODETEXT || format == CF_TEXT)
        return L"text/plain;charset=utf-8";
    std::wstring name = GetClipboardFormatName(format);
    return name.empty() ? L"" : L"application/x-qe-" + name;
}

std::vector<ClipFormat> RegisteredClipboardFormats()
{
    FormatRegistry& r = Registry();
    // The result is a copy, so a caller can look up names while walking it; each lookup takes this
    // same non-recursive lock.
    std::lock_guard<std::mutex> lock(r.lock);
    std::vector<ClipFormat> formats;
    for (size_t i = 0; i < r.names.size(); ++i)
        formats.push_back(ClipFormat(kFirstRegisteredFormat + i));
    return formats;
}

void DataObject::SetData(ClipFormat format, std::vector<std::uint8_t> block)
{
    // Drops the mark of an earlier SetHandle; otherwise IsHandle would still answer true for what
    // are now plain bytes.
    m_handles.erase(format);
    m_blocks[format] = std::move(block);
}

void DataObject::SetText(ClipFormat format, std::wstring_view text)
{
    std::vector<std::uint8_t> block((text.size() + 1) * sizeof(wchar_t), 0);
    std::memcpy(block.data(), text.data(), text.size() * sizeof(wchar_t));
    m_handles.erase(format);
    m_blocks[format] = std::move(block);
}

void DataObject::SetHandle(ClipFormat format, Handle32 handle)
{
    std::vector<std::uint8_t> block(sizeof handle);
    std::memcpy(block.data(), &handle, sizeof handle);
    m_handles.insert(format);
    m_blocks[format] = std::move(block);
}

const std::vector<std::uint8_t>* DataObject::GetData(ClipFormat format) const
{
    auto it = m_blocks.find(format);
    return it == m_blocks.end() ? nullptr : &it->second;
}

std::optional<std::wstring> DataObject::GetText(ClipFormat format) const
{
    const auto* block = GetData(format);
    if (!block || block->size() % sizeof(wchar_t) != 0)
        return std::nullopt;
    std::wstring text(block->size() / sizeof(wchar_t), L'\0');
    if (!block->empty()) // an empty block may have no storage to copy from
        std::memcpy(text.data(), block->data(), block->size());
    // A block without a terminator is taken whole, and an empty block gives empty text, not
    // nullopt.
    if (auto end = text.find(L'\0'); end != std::wstring::npos)
        text.resize(end);
    return text;
}

std::optional<Handle32> DataObject::GetHandle(ClipFormat format) const
{
    const auto* block = GetData(format);
    if (!block || block->size() != sizeof(Handle32))
        return std::nullopt;
    Handle32 h;
    std::memcpy(&h, block->data(), sizeof h);
    return h;
}

std::vector<ClipFormat> DataObject::Formats() const
{
    std::vector<ClipFormat> formats;
    for (const auto& [format, block] : m_blocks)
        formats.push_back(format);
    return formats;
}

Clipboard& Clipboard::Process()
{
    static Clipboard clipboard;
    return clipboard;
}

void Clipboard::SetDataObject(std::shared_ptr<const DataObject> data)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_data = std::move(data);
        ++m_sequence;
    }
    // Notify takes m_lock itself, and std::mutex is not recursive, so the scope above must end
    // first.
    Notify();
}

std::shared_ptr<const DataObject> Clipboard::GetDataObject() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_data;
}

void Clipboard::Empty()
{
    SetDataObject(nullptr);
}

bool Clipboard::IsFormatAvailable(ClipFormat format) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_data && m_data->HasFormat(format);
}

std::uint32_t Clipboard::SequenceNumber() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sequence;
}

int Clipboard::AddListener(Listener listener)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void Clipboard::RemoveListener(int id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_listeners.erase(id);
}

void Clipboard::Notify()
{
    // Works on a copy so that a listener may read the clipboard or add and remove listeners
    // without deadlock. A listener removed after the copy is made is still called in this round.
    std::vector<Listener> listeners;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& [id, l] : m_listeners)
            listeners.push_back(l);
    }
    for (const auto& l : listeners)
        l();
}
namespace {
struct DragState {
    std::mutex lock;
    std::shared_ptr<const DataObject> data;
};
DragState& Drag()
{
    static DragState state;
    return state;
}
} // namespace

void DragSession::Begin(std::shared_ptr<const DataObject> data)
{
    std::lock_guard<std::mutex> lock(Drag().lock);
    Drag().data = std::move(data);
}

std::shared_ptr<const DataObject> DragSession::Current()
{
    std::lock_guard<std::mutex> lock(Drag().lock);
    return Drag().data;
}

void DragSession::End()
{
    // Drops only the session's reference; a drop target that already called Current keeps its
    // blocks.
    Begin(nullptr);
}
} // namespace qe
