/*
 * Maps the download moment between text and number. Both assignments turn unrecognised input, a
 * null text included, into onPLCApplicationDownload, so the conversion back to text can leave that
 * name to its default case.
 */
#include "QeProjectCore/store/DownloadTime.h"

#include <cwchar>

CDownloadTime& CDownloadTime::operator=(const wchar_t* text)
{
    if (text && std::wcscmp(text, L"beforeDisconnection") == 0)
        m_value = beforeDisconnection;
    else if (text && std::wcscmp(text, L"never") == 0)
        m_value = never;
    else
        m_value = onPLCApplicationDownload;
    return *this;
}

CDownloadTime& CDownloadTime::operator=(int value)
{
    m_value = (value == beforeDisconnection || value == never) ? value : onPLCApplicationDownload;
    return *this;
}

CDownloadTime::operator const wchar_t*() const
{
    switch (m_value) {
    case beforeDisconnection:
        return L"beforeDisconnection";
    case never:
        return L"never";
    default:
        return L"onPLCApplicationDownload";
    }
}
