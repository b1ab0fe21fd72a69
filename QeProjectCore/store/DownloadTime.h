#pragma once
// When a package that accompanies the PLC application (source code, debug symbols) goes to the target.

class CDownloadTime {
public:
    enum : int { onPLCApplicationDownload = 0, beforeDisconnection = 1, never = 2 };

    CDownloadTime() = default;
    CDownloadTime(const CDownloadTime&) = default;
    CDownloadTime& operator=(const CDownloadTime&) = default;

    // Exactly "beforeDisconnection" or "never" (letter case counts); anything else is the default.
    CDownloadTime& operator=(const wchar_t* text);
    // 1 and 2 as they are; any other number is the default.
    CDownloadTime& operator=(int value);

    operator const wchar_t*() const;
    operator int() const { return m_value; }

private:
    int m_value = onPLCApplicationDownload;
};
