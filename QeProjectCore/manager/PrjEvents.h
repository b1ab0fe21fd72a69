#pragma once
// Project events (wParam of the event message) and task kinds (lParam of the task end message).
#include <cstdint>
#include <string>

class CPlcObject;

namespace prj {
enum enuPrjEvent : unsigned {
    PRJEVT_COMPILE_REQUEST = 1,
    PRJEVT_BUILD_END = 2,
    PRJEVT_OBJECT_ADDED = 3,
    PRJEVT_CONNECTION_CHANGED = 4,
    PRJEVT_PROJECT_CLOSING = 5,
    PRJEVT_SHOW_OUTPUT = 6,
    PRJEVT_PROJECT_OPENED = 7,
    PRJEVT_OBJECT_DELETED = 8,
    PRJEVT_CONNECTED = 9,
    PRJEVT_DISCONNECTED = 10,
    PRJEVT_IMAGE_UPLOAD_BEGIN = 11,
    PRJEVT_IMAGE_UPLOAD_END = 12,
    PRJEVT_LIBS_PREPROCESS_BEGIN = 13,
    PRJEVT_LIBS_PREPROCESS_END = 14,
    PRJEVT_PREPROCESS_BEGIN = 16,
    PRJEVT_OBJECT_DELETE_DONE = 18,
    PRJEVT_DOWNLOAD_REQUEST = 19,
    PRJEVT_DOWNLOAD_END = 20,
    PRJEVT_PROJECT_CREATED = 21,
    PRJEVT_COMM_CONFIG_BEGIN = 24,
    PRJEVT_COMM_CONFIG_END = 25,
    PRJEVT_PREPROCESS_END = 26,
    PRJEVT_DOWNLOAD_CONFIRM = 28,
    PRJEVT_DEBUG_POINT_REMOVED = 29,
    PRJEVT_GOTO_LINK = 30,
    PRJEVT_COMPILED_CHECK = 31,
    PRJEVT_READ_ONLY = 32,
    PRJEVT_COMPILE_START = 34,
    PRJEVT_PROJECT_ABORTED = 35,
    PRJEVT_OPENED_READ_ONLY = 36,
    PRJEVT_LIBRARY_REMOVED = 37,
    PRJEVT_AUX_PREPROCESS_BEGIN = 40,
    PRJEVT_NO_COMM_SETTINGS = 41,
    PRJEVT_SYMBOLS_UPDATE_BEGIN = 42,
    PRJEVT_SYMBOLS_UPDATE_END = 43,
    PRJEVT_OBJECT_UPDATED = 44,
    PRJEVT_AUX_PREPROCESS_END = 45,
    PRJEVT_ASK_SOURCE_DOWNLOAD = 46,
    PRJEVT_EMBEDDED_REFRESHED = 47,
    PRJEVT_PLC_APP_STOPPED = 48,
    PRJEVT_ONLINE_INFO_UPDATED = 49,
    PRJEVT_ASK_SYMBOLS_DOWNLOAD = 50,
    PRJEVT_XREF_RELOADED = 52,
    PRJEVT_PROJECT_CLOSED = 53,
    PRJEVT_SHOW_PROPERTIES = 54,
    PRJEVT_OBJECT_REFACTORED = 55,
    PRJEVT_OBJECT_DELETING = 56,
    PRJEVT_BREAKPOINT_HIT = 57,
    PRJEVT_RUN_RESUMED = 58,
    PRJEVT_DEBUG_ID_CHANGED = 59,
    PRJEVT_DEBUG_ID_LOST = 60,
};

enum enuTaskKind : int {
    TASK_PING = 1,
    TASK_PARSING = 2,
    TASK_EXECUTE = 3,
    TASK_DOWNLOAD = 4,
    TASK_UPLOAD = 5,
    TASK_MSGLOOP = 6,
};

// The value of PRJEVT_OBJECT_ADDED: allocated by the facade, freed by the receiver (TakeAddedObject).
struct PRJ_ADDED_OBJECT {
    CPlcObject* object = nullptr;
    std::int32_t position = 0;
    std::uint8_t show = 1;
    std::uint8_t open = 0;
};
inline PRJ_ADDED_OBJECT TakeAddedObject(long value)
{
    auto* record = reinterpret_cast<PRJ_ADDED_OBJECT*>(value);
    PRJ_ADDED_OBJECT copy = record ? *record : PRJ_ADDED_OBJECT{};
    delete record;
    return copy;
}
// A text handed over as an event value (PRJEVT_PROJECT_ABORTED): a copy on the heap that the receiver frees.
inline long GiveText(const std::wstring& text)
{
    auto* copy = new wchar_t[text.size() + 1];
    text.copy(copy, text.size());
    copy[text.size()] = L'\0';
    return reinterpret_cast<long>(copy);
}
inline std::wstring TakeText(long value)
{
    auto* text = reinterpret_cast<wchar_t*>(value);
    std::wstring copy = text ? text : L"";
    delete[] text;
    return copy;
}

// Message numbers the IDE gives with SetMainWindow.
inline constexpr unsigned kIdeEventMessage = 0x8020;
inline constexpr unsigned kIdeTaskMessage = 0x426;

// The event callback of a host without windows: (event message number, code, value) -> answer.
using MessageCallback = long (*)(unsigned message, unsigned wParam, long lParam);
} // namespace prj

enum enuOutputWindowType : int { OUTWND_OUTPUT = 0, OUTWND_FIND = 1, OUTWND_DEBUG = 2 };
