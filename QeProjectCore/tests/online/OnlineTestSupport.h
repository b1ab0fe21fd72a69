#pragma once
// What the on-line tests of the facade share: a copy of the example project built with the test processor
// plug-in, a simulated target in this process made from the same image description and reached as
// "SIM:target=plc1#LOOP:plc1" through the simulated target's plug-in (the program folder's
// "DRExtConfig.xml" maps the project's target "Cpu1" to it), and the project events recorded through the
// facade's event callback. The connection watcher polls every 20 ms.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "manager/IdeTestSupport.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/comm/TargetComm.h"
#include "QeTargets/Endpoint.h"
#include "QeTranslator/PlcProgram.h"
#include "simtarget/SimEngine.h"

namespace onlinetest {
using namespace idetest;

inline const std::wstring kCommString = L"SIM:target=plc1#LOOP:plc1";

// Program folder: the test processor plug-in for "ArmCortex", the simulated target's plug-in for "Cpu1".
inline std::wstring OnlineProgramFolder()
{
    return qe::WideFromUtf8(QE_TEST_DATA "/online");
}

inline const wchar_t* const kOnlineMain = LR"(CONFIGURATION Conveyor
	RESOURCE Cpu1 ON ArmCortex
	END_RESOURCE
END_CONFIGURATION
PROGRAM Main WITH Fast;
VAR_GLOBAL
	speed : INT := 5;
END_VAR
PROGRAM Main
VAR
	n : INT;
END_VAR
{CODE:IL}
	LD speed
	ST n
END_PROGRAM
)";

inline int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

inline std::string Narrow(const std::wstring& text)
{
    return qe::Utf8FromWide(text);
}

inline std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The events of the event callback (library-wide, hence one recorder), the answers it gives and, for event
// 9, whether the communication lock was held.
struct EventLog {
    struct Entry {
        unsigned code;
        long value;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Entry> events;
    std::map<unsigned, long> answers;
    std::vector<int> lockDepthAtConnected;
    CCommManager* comm = nullptr;
    std::function<void(unsigned)> onEvent; // runs in the callback, without the recorder's lock

    void Reset()
    {
        std::lock_guard hold(lock);
        events.clear();
        answers.clear();
        lockDepthAtConnected.clear();
        comm = nullptr;
        onEvent = nullptr;
    }
};

inline EventLog& Log()
{
    static EventLog log;
    return log;
}

inline long RecordEvent(unsigned, unsigned code, long value)
{
    EventLog& log = Log();
    std::function<void(unsigned)> hook;
    long answer = 0;
    {
        std::lock_guard hold(log.lock);
        log.events.push_back({code, value});
        if (code == prj::PRJEVT_CONNECTED && log.comm)
            log.lockDepthAtConnected.push_back(log.comm->GetLockDepth());
        if (auto it = log.answers.find(code); it != log.answers.end())
            answer = it->second;
        hook = log.onEvent;
    }
    if (hook)
        hook(code);
    log.changed.notify_all();
    return answer;
}

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_case = CPlcObject::GetCaseSensitivity();
        path = MakeProject(dir, kOnlineMain);
        ASSERT_FALSE(path.empty());
        Log().Reset();
        CPrjManager::SetMessageCallbackFunc(&RecordEvent);
    }
    void TearDown() override
    {
        ide.reset();
        CPrjManager::SetMessageCallbackFunc(nullptr);
        Log().Reset();
        qe::targets::UnregisterLoopEndpoint(L"plc1");
        engine.reset();
        CPlcObject::SetCaseSensitivity(m_case);
    }

    // The project's image description (edit it before StartTarget and the build to change capabilities).
    std::string ImagePath() const { return Narrow(dir("prj/conveyor.imgx")); }
    std::string Out(const char* extension) const { return Narrow(dir("prj/conveyor")) + extension; }
    void EditImage(const std::string& from, const std::string& to)
    {
        std::ifstream in(ImagePath());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(ImagePath(), std::ios::trunc) << text;
    }

    // The test processor's code is no ARM code: the target keeps it without executing it.
    static qe::sim::SimOptions TestProcessorTarget()
    {
        qe::sim::SimOptions options;
        options.runProgram = false;
        return options;
    }
    // A fresh simulated target from the project's image description, identified as the project's target.
    void StartTarget(qe::sim::SimOptions options = TestProcessorTarget())
    {
        qe::targets::UnregisterLoopEndpoint(L"plc1");
        engine = std::make_unique<qe::sim::CSimEngine>();
        options.id = "ArmCortex";
        options.proc = "ArmCortex";
        options.comm = "Cpu1";
        std::string error;
        ASSERT_TRUE(engine->Load(qe::WideFromUtf8(ImagePath()), options, error)) << error;
        qe::targets::RegisterLoopEndpoint(L"plc1", engine.get());
    }
    void StartIde()
    {
        ide = std::make_unique<HeadlessIde>(OnlineProgramFolder());
        ide->manager->GetPing()->SetPeriod(20);
        std::lock_guard hold(Log().lock);
        Log().comm = ide->manager->GetComm();
    }
    TestPrjManager& M() { return *ide->manager; }
    CCommManager& Comm() { return *ide->manager->GetComm(); }

    // Waits (bounded) until the event has come `count` times.
    bool WaitFor(unsigned code, int count = 1, int ms = 20000)
    {
        std::unique_lock hold(Log().lock);
        return Log().changed.wait_for(hold, std::chrono::milliseconds(ms), [&] {
            return std::count_if(Log().events.begin(), Log().events.end(),
                                 [&](const EventLog::Entry& e) { return e.code == code; }) >= count;
        });
    }
    std::vector<unsigned> Codes()
    {
        std::lock_guard hold(Log().lock);
        std::vector<unsigned> codes;
        for (const EventLog::Entry& e : Log().events)
            codes.push_back(e.code);
        return codes;
    }
    int Count(unsigned code)
    {
        const std::vector<unsigned> codes = Codes();
        return int(std::count(codes.begin(), codes.end(), code));
    }
    // The value of the last event of the code (-12345 when none came).
    long LastValue(unsigned code)
    {
        std::lock_guard hold(Log().lock);
        for (auto it = Log().events.rbegin(); it != Log().events.rend(); ++it)
            if (it->code == code)
                return it->value;
        return -12345;
    }
    void ClearEvents()
    {
        std::lock_guard hold(Log().lock);
        Log().events.clear();
    }
    void Answer(unsigned code, long answer)
    {
        std::lock_guard hold(Log().lock);
        Log().answers[code] = answer;
    }

    // Opens and preprocesses the project, then builds it; true when the build ended without errors.
    bool OpenAndBuild()
    {
        bool opened = false;
        ide->Ui([&] { opened = M().Open(path, true, false, CPrjManager::RESTORE_NEVER); });
        if (!opened || !WaitFor(prj::PRJEVT_PREPROCESS_END))
            return false;
        return Build();
    }
    bool Build()
    {
        const int before = Count(prj::PRJEVT_BUILD_END);
        bool started = false;
        ide->Ui([&] { started = M().Compile(); });
        if (!started || !WaitFor(prj::PRJEVT_BUILD_END, before + 1))
            return false;
        int errors = 1;
        ide->Ui([&] { errors = M().GetErrorNum(); });
        return errors == 0;
    }
    // Connects through the facade; commands then wait at most 300 ms, polling every millisecond.
    bool Connect()
    {
        bool connected = false;
        ide->Ui([&] {
            connected = M().Connect(true, kCommString.c_str(), nullptr);
            if (connected)
                Comm().GetTargetComm()->SetCommandTiming(300, 1);
        });
        return connected;
    }
    // Starts a download and waits for its end; the value of event 20, or -12345 when none came.
    long DownloadAndWait(bool* started = nullptr)
    {
        const int before = Count(prj::PRJEVT_DOWNLOAD_END);
        bool ok = false;
        ide->Ui([&] { ok = M().Download(false, false); });
        if (started)
            *started = ok;
        if (!ok || !WaitFor(prj::PRJEVT_DOWNLOAD_END, before + 1))
            return -12345;
        // The end handler runs on the user-interface thread: let it finish.
        ide->Ui([] {});
        return LastValue(prj::PRJEVT_DOWNLOAD_END);
    }
    CPrjManager::enuPrjConnStatus Status()
    {
        CPrjManager::enuPrjConnStatus status = CPrjManager::PRJCONN_UNKNOWN;
        ide->Ui([&] { status = M().ConnectionStatus(); });
        return status;
    }
    // Waits (bounded) for the state the IDE would show.
    bool WaitStatus(CPrjManager::enuPrjConnStatus wanted, int ms = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (Status() == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool Commanded(std::uint32_t command) const
    {
        for (const qe::sim::SimAccess& access : engine->GetAccessLog())
            if (access.Text() == "cmd " + std::to_string(command))
                return true;
        return false;
    }

    TempFolder dir;
    std::wstring path;
    std::unique_ptr<qe::sim::CSimEngine> engine;
    std::unique_ptr<HeadlessIde> ide;

private:
    bool m_case = false;
};
} // namespace onlinetest
