#pragma once
// Entries of the workspace's library list and auxiliary source list.
#include <string>

// One linked library.
struct CLibrayInfo {
    // Path of the library file as given (absolute, or relative to the working folder).
    std::wstring m_file;
    // For an XML library the XML of its "lib" element, else the whole file text.
    std::wstring m_text;
    // Updated from its file when that changes; false: never updated from a file.
    bool m_linked = true;
};

// One auxiliary source.
struct CAuxSrcInfo {
    // Relative to the project folder.
    std::wstring m_fileName;
    std::wstring m_text;
    // The text lives in an external file and is read again from it.
    bool m_external = false;
    // Position given by the project (the source generator follows it).
    int m_order = 0;
    bool m_hidden = false;
};
