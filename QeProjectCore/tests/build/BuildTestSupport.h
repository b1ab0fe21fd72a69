#pragma once
// What the build tests share: shell judges, the independent reader of the target files, the fixture project
// "filler" (tests/data/build/filler: XML project, IL and ST programs, a function, a block, globals in
// groups, two tasks, arm32.imgx) and a facade in command-line mode whose events arrive through the
// message callback.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QeTest/RunCommand.h"
#include "manager/IdeTestSupport.h"

namespace buildtest {
namespace fs = std::filesystem;

inline int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// The standard output of a command.
inline std::string Capture(const std::string& command)
{
    return RunCommand(command);
}

inline std::string Narrow(const std::wstring& text)
{
    return qe::Utf8FromWide(text);
}

inline std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The independent reader of the code file and the packages (tests/tools/targetfiles.py).
inline const std::string kReader = "python3 " QE_TEST_DATA "/../tools/targetfiles.py";

// The reader's JSON summary of a target file ("cod", "tsc", "tds"); empty when it refuses the file. With a
// byte order ("le", "be") the reader also writes the file's download stream into streamFile.
inline std::string ReadTargetFile(const char* kind, const std::string& file, const char* order = nullptr,
                                  const std::string& streamFile = {})
{
    std::string command = kReader + " " + kind + " " + Quoted(file);
    if (order)
        command += std::string(" --stream ") + order + " " + Quoted(streamFile);
    return Capture(command + " 2>/dev/null");
}

// The number after "key": in the reader's summary; -1 when missing.
inline long long SummaryNumber(const std::string& summary, const std::string& key)
{
    const std::size_t at = summary.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return -1;
    return std::stoll(summary.substr(at + key.size() + 4));
}

// The program folder of the fixture: its extension configuration names the test processor plug-in (tiny
// back end) and the test target plug-in (a big-endian binary generator); "arm" names the ARM plug-in.
inline std::wstring FixtureProgramFolder(const char* variant = nullptr)
{
    std::string folder = QE_TEST_DATA "/build";
    if (variant)
        folder += std::string("/") + variant;
    return qe::WideFromUtf8(folder);
}

// Copies the fixture project into folder/sub; the path of its project file.
inline std::wstring CopyFixture(const TempFolder& folder, const std::string& sub = "filler")
{
    const fs::path target = folder.path() / sub;
    fs::create_directories(target);
    fs::copy(fs::path(QE_TEST_DATA) / "build" / "filler", target,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return qe::WideFromUtf8((target / "filler.plcprj").string());
}

// Events of facades in command-line mode: the callback is one per process.
class EventLog {
public:
    static EventLog& Get()
    {
        static EventLog log;
        return log;
    }
    static long Record(unsigned, unsigned code, long)
    {
        EventLog& log = Get();
        std::lock_guard hold(log.m_lock);
        log.m_codes.push_back(code);
        log.m_wake.notify_all();
        return 0;
    }
    void Clear()
    {
        std::lock_guard hold(m_lock);
        m_codes.clear();
    }
    int Count(unsigned code)
    {
        std::lock_guard hold(m_lock);
        int n = 0;
        for (unsigned c : m_codes)
            n += c == code ? 1 : 0;
        return n;
    }
    // Waits (bounded) for the event; false at once when the project was abandoned.
    bool WaitFor(unsigned code, int ms = 30000)
    {
        std::unique_lock hold(m_lock);
        bool seen = false;
        m_wake.wait_for(hold, std::chrono::milliseconds(ms), [&] {
            for (unsigned c : m_codes) {
                seen = seen || c == code;
                if (c == code || c == prj::PRJEVT_PROJECT_ABORTED)
                    return true;
            }
            return false;
        });
        return seen;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<unsigned> m_codes;
};

// A facade in command-line mode: no main window, events through the message callback, task ends handed
// over by the facade's own dispatcher thread. The test thread calls the facade.
class CmdLineFacade {
public:
    explicit CmdLineFacade(const std::wstring& programFolder = FixtureProgramFolder())
    {
        EventLog::Get().Clear();
        CPrjManager::SetMessageCallbackFunc(&EventLog::Record);
        manager = std::make_unique<TestPrjManager>(programFolder, qe::WideFromUtf8(fs::temp_directory_path().string()));
        manager->SetOutputWindow(&output);
        manager->SetCmdLineCompFlag(true);
    }
    ~CmdLineFacade()
    {
        manager->Close(false);
        manager.reset();
        CPrjManager::SetMessageCallbackFunc(nullptr);
    }
    // Opens and preprocesses the project.
    bool Open(const std::wstring& path)
    {
        return manager->Open(path, true, false, CPrjManager::RESTORE_NEVER) &&
               EventLog::Get().WaitFor(prj::PRJEVT_PREPROCESS_END);
    }
    // Starts a build and waits for its end event.
    bool Build()
    {
        EventLog::Get().Clear();
        output.Clear();
        return manager->Compile() && EventLog::Get().WaitFor(prj::PRJEVT_BUILD_END);
    }

    std::unique_ptr<TestPrjManager> manager;
    RecordingPane output;
};

} // namespace buildtest
