#include "QeScreenHub/DirectComp.h"

#include <chrono>
#include <cwctype>
#include <thread>

#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"
#include "os/Library.h"
#include "os/Utf8.h"

namespace qe::hmi {
CDirectComp::CDirectComp()
{
    SetCodePage(CP_UTF8);
}

CDirectComp::~CDirectComp()
{
    // Output uses the target: no piece of output may arrive once this object goes.
    Stop();
}

bool CDirectComp::Run(const std::wstring& commandLine, CPageManager* target)
{
    m_target = target;
    m_started = RunRedirectedProcess(MapProgramWord(commandLine));
    if (!m_started) {
        if (m_target)
            m_target->OutputMessage(L"ERROR EXECUTING: " + commandLine + L"\n");
        m_startFailed = true;
    }
    return m_started;
}

void CDirectComp::WaitPolling()
{
    while (ProcessRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (m_pendingCR && m_target)
        m_target->OutputMessage(L"\r");
    m_pendingCR = false;
}

void CDirectComp::Output(const wchar_t* chars, unsigned count)
{
    if (!m_target || count == 0)
        return;
    std::wstring text;
    text.reserve(count + 1);
    // A "\r" at the end of a piece waits for the next piece, which may begin with its "\n".
    if (m_pendingCR && chars[0] != L'\n')
        text.push_back(L'\r');
    m_pendingCR = false;
    for (unsigned i = 0; i < count; ++i) {
        if (chars[i] == L'\r' && i + 1 == count) {
            m_pendingCR = true;
            break;
        }
        if (chars[i] == L'\r' && chars[i + 1] == L'\n')
            continue;
        text.push_back(chars[i]);
    }
    if (!text.empty())
        m_target->OutputMessage(text);
}

std::wstring CDirectComp::MapProgramWord(const std::wstring& commandLine)
{
    // The program word is the application folder (which may hold blanks) followed by the stored name: the
    // name is found where a separator comes before it and a blank (or the end) after it, with no quote
    // before it.
    std::wstring folded = commandLine;
    for (wchar_t& c : folded)
        c = c == L'\\' ? L'/' : static_cast<wchar_t>(std::towlower(c));
    static const wchar_t* const kCompilerNames[] = {L"dravonixc/dravonixc", L"dravonix5/dravonixc.exe",
                                                    L"dravonix5/dravonixc"};
    const std::size_t firstQuote = folded.find(L'"');
    for (const wchar_t* name : kCompilerNames) {
        const std::wstring stored = name;
        for (std::size_t at = folded.find(stored); at != std::wstring::npos && at < firstQuote;
             at = folded.find(stored, at + 1)) {
            const std::size_t end = at + stored.size();
            if ((at == 0 || folded[at - 1] == L'/') && (end == folded.size() || folded[end] == L' '))
                return QuoteWord(qe::WideFromPath(qe::ResolveProgramPath(L"dravonixc"))) + commandLine.substr(end);
        }
    }
    return commandLine;
}

std::wstring CDirectComp::QuoteWord(const std::wstring& word)
{
    if (!word.empty() && word.find_first_of(L" \t\r\n\"") == std::wstring::npos)
        return word;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
            out.push_back(L'"');
        } else {
            out.append(backslashes, L'\\');
            out.push_back(c);
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::wstring CDirectComp::SwitchWithValue(const std::wstring& prefix, const std::wstring& value)
{
    // The compiler joins the words of a value with one blank: a value it gets back unchanged goes as written.
    const bool plain = value.find_first_of(L"\t\r\n\"") == std::wstring::npos && value.find(L"  ") == std::wstring::npos &&
                       (value.empty() || (value.front() != L' ' && value.back() != L' '));
    if (plain)
        return prefix + value;
    std::size_t start = 0;
    while (start < prefix.size() && prefix[start] == L' ')
        ++start;
    return prefix.substr(0, start) + QuoteWord(prefix.substr(start) + value);
}

} // namespace qe::hmi
