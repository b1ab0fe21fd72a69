// Remote log records as the target sends them: the input is cut into 128-byte records (the last one
// padded with zeros) and each is printed, with the first word forced to each of the three kinds in turn.
#include <cstdint>
#include <cstring>
#include <memory>

#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

namespace {
CPrjManager& Manager()
{
    // Destroyed at exit before the statics it uses, so its connection watcher stops while they still exist.
    static std::unique_ptr<CPrjManager> manager = [] {
        auto m = std::make_unique<CPrjManager>(L"/nonexistent", L"/tmp");
        auto resource = std::make_unique<CPlcResource>(L"Cpu", L"TINY");
        resource->GetTaskList().AddTail(new CPlcTask(L"Fast", 1));
        m->SetPlcResource(std::move(resource));
        auto module = std::make_unique<CPlcModule>(L"main");
        module->AddObject(new CPlcProgram(L"Main"));
        m->SetMainModule(std::move(module));
        return m;
    }();
    return *manager;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16 * 128)
        return 0;
    CPrjManager& manager = Manager();
    for (std::size_t offset = 0; offset < size; offset += 128) {
        _PLCREMOTELOG record{};
        std::memcpy(&record, data + offset, std::min<std::size_t>(128, size - offset));
        manager.PrintPlcRemoteLog(record);
        for (std::uint16_t kind : {PLCREMOTELOG_ERROR, PLCREMOTELOG_PACKED_TEXT, PLCREMOTELOG_TEXT}) {
            record.kind = kind;
            manager.PrintPlcRemoteLog(record);
        }
    }
    auto hold = manager.LockDebugMessages();
    if (manager.GetDebugMessages().GetCount() > 10000)
        manager.GetDebugMessages().Reset();
    return 0;
}
