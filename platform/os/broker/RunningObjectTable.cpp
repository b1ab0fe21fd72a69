/*
 * Publishes objects under names through small key=value files and finds them again from other
 * processes. Register gives the object an id in the Broker, then writes an entry file with that
 * id, the broker's socket path and the identity of this process. Enumerate reads the files back,
 * deletes those that fail parsing or the liveness test and sorts the rest; GetObject walks that
 * list and binds over the socket. m_lock guards the cookie counter and the list of own
 * registrations, not the folder, which other processes change too.
 */
#include "os/broker/RunningObjectTable.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <fstream>
#include <sstream>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/Utf8.h"
#include "os/broker/Broker.h"

namespace qe::broker {
namespace fs = std::filesystem;

namespace {
fs::path RotFolder()
{
    fs::path folder = RuntimeFolder();
    if (folder.empty())
        return {};
    folder /= "rot";
    if (!MakePrivateFolder(folder))
        return {};
    return folder;
}

std::uint64_t Now()
{
    // CLOCK_MONOTONIC is common to the processes of one machine, so stamps taken by different
    // processes can be ordered. 2 s and 5 ns give 2000000005.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

// The whole text must be one decimal number: "12x", "-1", an empty text and a value beyond 64 bits
// are refused.
bool Number(std::string_view text, std::uint64_t& out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool Alive(const RotEntry& e)
{
    // Pid 0 is refused first because kill would take it as our own process group. Only ESRCH means
    // gone: a process we may not signal goes on to the next tests.
    if (e.pid <= 0 || (::kill(e.pid, 0) != 0 && errno == ESRCH))
        return false;
    if (ProcessStartTime(e.pid) != e.startTime)
        return false; // the pid was reused
    int fd = ConnectUnix(e.socket);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
} // namespace

RunningObjectTable& RunningObjectTable::Process()
{
    // Never deleted, so code running during static destruction can still reach the table.
    static RunningObjectTable* table = new RunningObjectTable;
    return *table;
}

bool RunningObjectTable::ParseEntry(const std::string& text, RotEntry& entry)
{
    if (text.size() > kRotMaxEntryBytes)
        return false;
    std::istringstream in(text);
    std::string line;
    // One bit per key, in whatever order they come: 1+2+4+8+16+32 = 63 means all were seen. A
    // repeated key overwrites the earlier value.
    int seen = 0;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            return false;
        std::string_view key(line.data(), eq), value(line.data() + eq + 1, line.size() - eq - 1);
        std::uint64_t n = 0;
        if (key == "name") {
            entry.name = WideFromUtf8(value);
            seen |= 1;
        } else if (key == "socket") {
            entry.socket = fs::path(std::string(value));
            seen |= 2;
        } else if (key == "pid" && Number(value, n) && n < 0x7FFFFFFF) {
            entry.pid = static_cast<int>(n);
            seen |= 4;
        } else if (key == "start" && Number(value, n)) {
            entry.startTime = n;
            seen |= 8;
        } else if (key == "object" && Number(value, n)) {
            entry.objectId = n;
            seen |= 16;
        } else if (key == "sequence" && Number(value, n)) {
            entry.sequence = n;
            seen |= 32;
        } else {
            return false;
        }
    }
    return seen == 63 && !entry.name.empty() && entry.socket.is_absolute();
}

HRESULT RunningObjectTable::Register(const std::wstring& name, IDispatch* object, std::uint32_t& cookie,
                                     MessageTarget* target)
{
    cookie = 0;
    // A line break in the name would split it into further lines, which ParseEntry would read as
    // keys of their own.
    if (!object || name.empty() || name.find_first_of(L"\r\n") != std::wstring::npos)
        return E_INVALIDARG;
    fs::path folder = RotFolder();
    Broker& broker = Broker::Process();
    if (folder.empty() || !broker.Listen())
        return E_FAIL;
    // Published before the entry file appears, so whoever finds the file can already bind the id.
    // The failure paths below take it back.
    std::uint64_t id = broker.Publish(object, target);
    std::uint64_t seq = Now();
    std::lock_guard g(m_lock);
    std::uint32_t mine = m_nextCookie++;
    char stem[64];
    std::snprintf(stem, sizeof stem, "%020llu-%d-%u", static_cast<unsigned long long>(seq), ::getpid(), mine);
    fs::path file = folder / (std::string(stem) + ".entry");
    // Enumerate skips this extension, so a half-written entry is not parsed and deleted as
    // malformed.
    fs::path temp = folder / (std::string(stem) + ".tmp");
    {
        std::ofstream out(temp, std::ios::trunc | std::ios::binary);
        out << "name=" << Utf8FromWide(name) << "\nsocket=" << broker.SocketPath().native() << "\npid=" << ::getpid()
            << "\nstart=" << ProcessStartTime(::getpid()) << "\nobject=" << id << "\nsequence=" << seq << "\n";
        if (!out) {
            broker.Unpublish(id);
            return E_FAIL;
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        broker.Unpublish(id);
        return E_FAIL;
    }
    m_own.push_back({mine, Own{file, id}});
    cookie = mine;
    return S_OK;
}

HRESULT RunningObjectTable::Revoke(std::uint32_t cookie)
{
    // The registration is taken out under the lock and undone outside it; a second call with the
    // same cookie gets E_INVALIDARG.
    Own own;
    {
        std::lock_guard g(m_lock);
        auto it = std::find_if(m_own.begin(), m_own.end(), [&](const auto& p) { return p.first == cookie; });
        if (it == m_own.end())
            return E_INVALIDARG;
        own = it->second;
        m_own.erase(it);
    }
    std::error_code ec;
    fs::remove(own.file, ec);
    Broker::Process().Unpublish(own.objectId);
    return S_OK;
}

void RunningObjectTable::RevokeAll()
{
    // Cookies are copied first because Revoke takes the same non-recursive mutex and erases from
    // m_own.
    std::vector<std::uint32_t> cookies;
    {
        std::lock_guard g(m_lock);
        for (const auto& p : m_own)
            cookies.push_back(p.first);
    }
    for (auto c : cookies)
        Revoke(c);
}

std::vector<RotEntry> RunningObjectTable::Enumerate()
{
    std::vector<RotEntry> entries;
    fs::path folder = RotFolder();
    if (folder.empty())
        return entries;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.path().extension() != ".entry")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string text;
        // One byte more than the limit, so an oversized file yields 8193 bytes and ParseEntry
        // refuses it.
        text.resize(kRotMaxEntryBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        RotEntry entry;
        entry.file = e.path();
        // Our own entries are judged by start time alone, without connecting to our own socket.
        bool live = ParseEntry(text, entry) &&
                    (entry.pid == ::getpid() ? entry.startTime == ProcessStartTime(entry.pid) : Alive(entry));
        if (!live) {
            std::error_code rm;
            fs::remove(e.path(), rm);
            continue;
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const RotEntry& a, const RotEntry& b) {
        return a.sequence != b.sequence ? a.sequence < b.sequence : a.file < b.file;
    });
    return entries;
}

HRESULT RunningObjectTable::GetObject(const std::wstring& name, RefPtr<IDispatch>& out)
{
    out.Reset();
    // Several entries may share a name: the oldest that binds wins, and a failed Bind moves on to
    // the next.
    for (const RotEntry& e : Enumerate()) {
        if (e.name != name)
            continue;
        if (Succeeded(Broker::Process().Bind(e.socket, e.objectId, out)))
            return S_OK;
    }
    return MK_E_UNAVAILABLE;
}
} // namespace qe::broker
