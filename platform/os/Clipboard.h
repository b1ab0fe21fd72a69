#pragma once
// Clipboard formats by name, data objects that carry several formats at once, and the process clipboard.
// Drag-and-drop hands the same data objects around. The GUI layer mirrors what the desktop should see.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/HandleTable.h"

namespace qe {
using ClipFormat = std::uint16_t;

inline constexpr ClipFormat CF_TEXT = 1;
inline constexpr ClipFormat CF_BITMAP = 2;
inline constexpr ClipFormat CF_UNICODETEXT = 13;
inline constexpr ClipFormat CF_HDROP = 15;
inline constexpr ClipFormat kFirstRegisteredFormat = 0xC000;

// A registered name gives one number per process, from 0xC000 upward; names compare without regard to case.
// 0 when the name is empty or the range is used up.
ClipFormat RegisterClipboardFormat(std::wstring_view name);
// The registered name of a number; empty for standard and unknown formats.
std::wstring GetClipboardFormatName(ClipFormat format);

// Every registered format, in the order of registration.
std::vector<ClipFormat> RegisteredClipboardFormats();

// The type under which the desktop clipboard carries a format: "text/plain;charset=utf-8" for the text formats,
// "application/x-qe-<name>" for registered ones; empty for formats that stay inside the process.
std::wstring ClipboardMimeType(ClipFormat format);

// Data in one or more formats; owns copies of its blocks.
class DataObject {
public:
    void SetData(ClipFormat format, std::vector<std::uint8_t> block);
    // Wide text with its terminator (CF_UNICODETEXT, XML texts of private formats).
    void SetText(ClipFormat format, std::wstring_view text);
    // A 4-byte block holding a handle of the process handle table.
    void SetHandle(ClipFormat format, Handle32 handle);

    bool HasFormat(ClipFormat format) const { return m_blocks.count(format) != 0; }
    // The block, or null when the format is not offered.
    const std::vector<std::uint8_t>* GetData(ClipFormat format) const;
    // Text up to its terminator; nullopt when the format is absent or the block is no whole number of characters.
    std::optional<std::wstring> GetText(ClipFormat format) const;
    // nullopt when the format is absent or the block is not exactly 4 bytes.
    std::optional<Handle32> GetHandle(ClipFormat format) const;
    // Whether SetHandle wrote the block (handles mean nothing to another process).
    bool IsHandle(ClipFormat format) const { return m_handles.count(format) != 0; }
    std::vector<ClipFormat> Formats() const;
    bool IsEmpty() const { return m_blocks.empty(); }

private:
    std::map<ClipFormat, std::vector<std::uint8_t>> m_blocks;
    std::set<ClipFormat> m_handles;
};

// The clipboard of this process. Thread-safe; listeners hear of every change (the GUI mirrors to the desktop).
class Clipboard {
public:
    static Clipboard& Process();

    void SetDataObject(std::shared_ptr<const DataObject> data);
    std::shared_ptr<const DataObject> GetDataObject() const;
    void Empty();
    bool IsFormatAvailable(ClipFormat format) const;
    // Grows with every change, so a reader can tell whether what it saw is still there.
    std::uint32_t SequenceNumber() const;

    using Listener = std::function<void()>;
    // Returns an id for RemoveListener. Listeners run on the changing thread, outside the clipboard's lock.
    int AddListener(Listener listener);
    void RemoveListener(int id);

private:
    void Notify();
    mutable std::mutex m_lock;
    std::shared_ptr<const DataObject> m_data;
    std::uint32_t m_sequence = 0;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
};
// The data object of the drag in progress in this process, so that drop targets of ours read the same blocks
// (handles included) that a copy to the clipboard would carry.
class DragSession {
public:
    static void Begin(std::shared_ptr<const DataObject> data);
    // Null when no drag of ours is in progress.
    static std::shared_ptr<const DataObject> Current();
    static void End();
};
} // namespace qe
