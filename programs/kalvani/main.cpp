// Kalvani, the simulator program, headless. "/RegServer" and "/UnregServer" write and remove its class in the
// registry hive; otherwise (by hand or started by the broker with "-Embedding") it publishes a single-use class
// object and registers "!KalvaniInstance:<pid>" with its document, whose open workspace's simulated target it
// serves. It ends on SIGTERM, or when its last outside reference goes while no workspace is open; started by the
// broker it also ends once the client that started it has ended (crashed too) and no other client holds it. It
// revokes its table entry and removes the target's socket on the way out.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "KalvaniDoc.h"
#include "os/MessageTarget.h"
#include "os/Registry.h"
#include "os/Utf8.h"
#include "os/broker/Broker.h"
#include "os/broker/RunningObjectTable.h"

namespace {
using namespace qe;

const wchar_t* kProgId = L"Kalvani.Document";

std::wstring ClassKey()
{
    return L"CLSID\\" + kalvani::kDocumentClass.ToString();
}

int Register(bool add)
{
    auto& hive = RegistryHive::Process();
    if (!add) {
        bool ok = hive.DeleteTree(RegRoot::ClassesRoot, ClassKey()) && hive.DeleteTree(RegRoot::ClassesRoot, kProgId);
        return ok ? 0 : 1;
    }
    std::error_code ec;
    auto program = std::filesystem::canonical("/proc/self/exe", ec);
    bool ok = !ec &&
              hive.SetString(RegRoot::ClassesRoot, ClassKey() + L"\\LocalServer32", L"", WideFromPath(program)) &&
              hive.SetString(RegRoot::ClassesRoot, ClassKey() + L"\\ProgID", L"", kProgId) &&
              hive.SetString(RegRoot::ClassesRoot, std::wstring(kProgId) + L"\\CLSID", L"",
                             kalvani::kDocumentClass.ToString());
    if (!ok)
        std::fprintf(stderr, "Kalvani: the registration cannot be written\n");
    return ok ? 0 : 1;
}
const char kUsage[] =
    "usage: Kalvani [/RegServer | /UnregServer | -Embedding | --help]\n"
    "  (none)        start the simulator by hand: it publishes its document as \"!KalvaniInstance:<pid>\" and\n"
    "                serves the simulated target of the workspace a client opens (OpenSimWorkspace)\n"
    "  /RegServer    write the class \"Kalvani.Document\" into the registry hive (this program as its server)\n"
    "  /UnregServer  remove the class again\n"
    "  -Embedding    started by the object broker for a client (prints nothing)\n"
    "It ends on Ctrl+C or SIGTERM, or when its last client lets go while no workspace is open; started for a\n"
    "client, also once that client has ended and no other holds it.\n";
} // namespace

int main(int argc, char** argv)
{
    bool embedding = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "/RegServer" || a == "-RegServer")
            return Register(true);
        if (a == "/UnregServer" || a == "-UnregServer")
            return Register(false);
        if (a == "-Embedding" || a == "/Embedding") {
            embedding = true;
        } else if (a == "--help" || a == "-h" || a == "/?") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "Kalvani: unknown argument \"%s\"\n%s", a.c_str(), kUsage);
            return 64;
        }
    }

    broker::ServerLoop loop;
    auto doc = MakeRef<kalvani::KalvaniDoc>();
    auto& broker = broker::Broker::Process();
    // Kalvani stays for the next activation while a workspace is open. Started for a client ("-Embedding") it is
    // that client's child: once the client has ended (we were handed to another parent) and nobody else holds a
    // reference, nothing will come back for it. The client's references can go before its end is visible here,
    // so the end is also watched for.
    const pid_t starter = embedding ? ::getppid() : 0;
    auto starterGone = [starter] { return starter != 0 && ::getppid() != starter; };
    broker.SetOnNoExternalReferences([&] {
        if (!doc->WorkspaceOpen() || starterGone())
            loop.Stop();
    });
    // Each creation is a new instance simulating one target: the class object serves this process's document
    // once; the next creation starts another Kalvani.
    std::uint32_t cookie = broker.RegisterClassObject(
        kalvani::kDocumentClass, [doc] { return static_cast<IUnknown*>(RefPtr<IDispatch>(doc.Get()).Detach()); },
        broker::ClassUse::SingleUse, loop.Target());
    std::uint32_t entry = 0;
    HRESULT hr = broker::RunningObjectTable::Process().Register(L"!KalvaniInstance:" + std::to_wstring(::getpid()),
                                                                doc.Get(), entry, loop.Target());
    if (!cookie || Failed(hr)) {
        std::fprintf(stderr, "Kalvani: cannot publish the simulator (runtime folder refused?)\n");
        return 1;
    }
    // Started once the simulator is published: a failed start returns before it, with no thread to join.
    std::atomic<bool> ending{false};
    std::thread watcher;
    if (embedding)
        watcher = std::thread([&] {
            while (!ending) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (starterGone() && broker.ExternalReferences() == 0) {
                    loop.Stop();
                    return;
                }
            }
        });
    if (!embedding) {
        std::printf("ready\n");
        std::printf("Kalvani %d serves \"!KalvaniInstance:%d\"; clients open a workspace to simulate its target. "
                    "Ctrl+C ends it.\n",
                    int(::getpid()), int(::getpid()));
        std::fflush(stdout);
    }
    loop.Run();
    ending = true;
    if (watcher.joinable())
        watcher.join();
    doc->Shutdown();
    broker::RunningObjectTable::Process().RevokeAll();
    broker.RevokeClassObject(cookie);
    broker::RemoveListeningSocket();
    std::fflush(stdout);
    std::_Exit(0);
}
