#include "DravonixcCore/ConsoleOutput.h"

#include <cerrno>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

#include "os/Utf8.h"

namespace dravonixc {
namespace {
constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);
constexpr const char* kErase = "\r\x1b[K";

// Control characters other than tab and line feed would move the cursor or colour the terminal of
// whoever reads the output; project texts and target answers are not trusted with them.
std::wstring Printable(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r')
            continue; // "\r\n" is a line end; a lone "\r" would overwrite the line
        if ((c < 0x20 && c != L'\n' && c != L'\t') || c == 0x7F || (c >= 0x80 && c < 0xA0))
            out += L'?';
        else
            out += c;
    }
    return out;
}
} // namespace

CConsoleOutput::CConsoleOutput(int outFd, int errFd, bool statusLine)
    : m_outFd(outFd), m_errFd(errFd), m_statusLine(statusLine)
{}

CConsoleOutput::~CConsoleOutput()
{
    Finish();
}

bool CConsoleOutput::StatusLineWanted(int errFd, const char* term)
{
    if (!term || !*term || std::strcmp(term, "dumb") == 0)
        return false;
    return ::isatty(errFd) == 1;
}

void CConsoleOutput::AddText(const std::wstring& text)
{
    std::lock_guard hold(m_lock);
    WriteLines(text);
}

void CConsoleOutput::ShowText(const std::wstring& text, unsigned)
{
    Line(text);
}

void CConsoleOutput::Line(const std::wstring& text)
{
    std::lock_guard hold(m_lock);
    if (!m_pending.empty())
        WriteLines(L"\n"); // a run's own line never continues a piece of the project manager's
    WriteLines(text.empty() || text.back() != L'\n' ? text + L"\n" : text);
}

void CConsoleOutput::WriteLines(const std::wstring& text)
{
    m_pending += Printable(text);
    const std::size_t end = m_pending.rfind(L'\n');
    if (end == std::wstring::npos)
        return;
    EraseStatus();
    WriteAll(m_outFd, qe::Utf8FromWide(m_pending.substr(0, end + 1)));
    m_pending.erase(0, end + 1);
}

void CConsoleOutput::Status(const std::wstring& text)
{
    if (!m_statusLine)
        return;
    std::lock_guard hold(m_lock);
    const auto now = std::chrono::steady_clock::now();
    if (m_redraws > 0 && now - m_lastDraw < kRedrawPeriod)
        return;
    std::wstring shown = Printable(text);
    for (wchar_t& c : shown)
        if (c == L'\n' || c == L'\t')
            c = L' ';
    const std::size_t width = static_cast<std::size_t>(Width());
    if (shown.size() >= width)
        shown.resize(width - 1); // the last column would wrap on some terminals
    WriteAll(m_errFd, "\r" + qe::Utf8FromWide(shown) + "\x1b[K");
    m_statusShown = true;
    m_lastDraw = now;
    ++m_redraws;
}

void CConsoleOutput::Finish()
{
    std::lock_guard hold(m_lock);
    if (!m_pending.empty()) {
        EraseStatus();
        WriteAll(m_outFd, qe::Utf8FromWide(m_pending) + "\n");
        m_pending.clear();
    }
    EraseStatus();
}

void CConsoleOutput::EraseStatus()
{
    if (!m_statusShown)
        return;
    WriteAll(m_errFd, kErase);
    m_statusShown = false;
}

void CConsoleOutput::WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a closed reader loses the rest; the run itself goes on
        done += static_cast<std::size_t>(n);
    }
}

int CConsoleOutput::Width() const
{
    winsize size{};
    if (::ioctl(m_errFd, TIOCGWINSZ, &size) == 0 && size.ws_col >= 2)
        return size.ws_col;
    return 80;
}

} // namespace dravonixc
