#pragma once
// The broker tests' surroundings: a hive and a runtime folder of their own in a temporary folder (set before
// anything reads them, inherited by every server the tests start), server processes started from QE_BIN_DIR
// and ended by pid when a test ends, failed or not.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "QeTest/TempFolder.h"
#include "os/ClassRegistry.h"
#include "os/Registry.h"
#include "os/Utf8.h"
#include "os/broker/Broker.h"

namespace brokertest {
using namespace qe;

inline const wchar_t* kMultiClsid = L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E01}";
inline const wchar_t* kSingleClsid = L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E02}";
inline const wchar_t* kSilentClsid = L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E03}";
inline const wchar_t* kMissingClsid = L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E04}";
inline const wchar_t* kLateClsid = L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E05}";
inline const wchar_t* kTestDocIid = L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E10}";

inline std::string ServerProgram()
{
    return std::string(QE_BIN_DIR) + "/qe_broker_testserver";
}

// Where the server that publishes late writes its pid.
inline std::filesystem::path LatePidFile();

// The process-wide surroundings, made once before the first test.
class Surroundings : public ::testing::Environment {
public:
    static TempFolder& Home()
    {
        static TempFolder home;
        return home;
    }
    void SetUp() override
    {
        auto& home = Home();
        ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home.path() / "run").c_str(), 1);
        auto& hive = RegistryHive::Process();
        auto add = [&](const wchar_t* progId, const wchar_t* clsid, const std::wstring& command) {
            hive.SetString(RegRoot::ClassesRoot, std::wstring(progId) + L"\\CLSID", L"", clsid);
            hive.SetString(RegRoot::ClassesRoot, std::wstring(L"CLSID\\") + clsid + L"\\LocalServer32", L"", command);
        };
        std::wstring program = WideFromUtf8(ServerProgram());
        add(L"QeBrokerTest.Object.1", kMultiClsid, program);
        add(L"QeBrokerTest.Single.1", kSingleClsid, program + L" --single");
        add(L"QeBrokerTest.Silent.1", kSilentClsid, program + L" --no-register");
        add(L"QeBrokerTest.Missing.1", kMissingClsid, L"/nonexistent/qe_no_such_server");
        add(L"QeBrokerTest.Late.1", kLateClsid, program + L" --late 800 --pid-file " + WideFromPath(LatePidFile()));
        broker::Broker::Process().InstallActivator();
    }
};

inline std::filesystem::path LatePidFile()
{
    return Surroundings::Home().path() / "late.pid";
}

// Registered once for the whole executable.
inline ::testing::Environment* const g_surroundings = ::testing::AddGlobalTestEnvironment(new Surroundings);

// True when the process is gone or a zombie.
inline bool Exited(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    size_t close = stat.rfind(')');
    return close == std::string::npos || stat.size() < close + 3 || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

// Polls a condition for up to `ms`.
template <class F> bool WaitFor(F done, int ms = 3000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A program of ours started by the test, its standard output read line by line, killed by the destructor.
class Child {
public:
    explicit Child(std::vector<std::string> args)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    ~Child()
    {
        Kill();
        if (m_out >= 0)
            ::close(m_out);
    }
    pid_t Pid() const { return m_pid; }
    void Kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    // The next line (without its end), or "" when none came within `ms`.
    std::string ReadLine(int ms = 10000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (m_buffer.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char c[256];
            ssize_t n = ::read(m_out, c, sizeof c);
            if (n <= 0)
                break;
            m_buffer.append(c, size_t(n));
        }
        size_t nl = m_buffer.find('\n');
        if (nl == std::string::npos)
            return {};
        std::string line = m_buffer.substr(0, nl);
        m_buffer.erase(0, nl + 1);
        return line;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

// Every test ends the servers it left behind: those published in the runtime folder, by their pid.
class BrokerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const char* sub : {"classes", "rot"}) {
            for (const auto& e : fs::directory_iterator(broker::RuntimeFolder() / sub, ec)) {
                std::ifstream in(e.path());
                std::string line;
                while (std::getline(in, line)) {
                    long pid = 0;
                    if (line.rfind("pid=", 0) == 0)
                        pid = std::atol(line.c_str() + 4);
                    else if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos && !pid)
                        pid = std::atol(line.c_str());
                    if (pid > 1 && pid != ::getpid() && pid < 1 << 22 && broker::ProcessStartTime(int(pid)))
                        ::kill(pid_t(pid), SIGKILL);
                    if (pid)
                        break;
                }
                fs::remove(e.path(), ec);
            }
        }
    }
    // A server started by the test, ready once it printed "ready".
    std::unique_ptr<Child> StartServer(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{ServerProgram()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto child = std::make_unique<Child>(args);
        EXPECT_EQ(child->ReadLine(), "ready");
        return child;
    }
};

// Calls by name: the result, with the HRESULT and the exception details kept.
struct CallResult {
    HRESULT hr = E_FAIL;
    Variant value;
    ExcepInfo excep;
};
inline CallResult CallByName(IDispatch* object, const std::wstring& name, std::vector<Variant> args = {},
                             std::uint16_t flags = DISPATCH_METHOD)
{
    CallResult r;
    DISPID id = DISPID_UNKNOWN;
    r.hr = object->GetIDsOfNames(std::span(&name, 1), &id);
    if (Failed(r.hr))
        return r;
    r.hr = object->Invoke(id, flags, args, &r.value, &r.excep);
    return r;
}
inline RefPtr<IDispatch> Create(const wchar_t* progId, HRESULT* hr = nullptr)
{
    return ClassRegistry::Process().CreateObject(progId, hr);
}
inline std::int64_t PidOf(IDispatch* object)
{
    return CallByName(object, L"Pid", {}, DISPATCH_PROPERTYGET).value.GetInt();
}
} // namespace brokertest
