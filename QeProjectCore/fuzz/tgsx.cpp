// An existing simulator target description, updated from a fixed image description and resource (the
// update keeps what it does not know and rewrites the parts that follow from the project).
#include <cstdint>
#include <cstring>
#include <string>

#include "QeEmitter/ImgFile.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeProjectCore/build/TGSXGenerator.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::wstring path = qe::WideFromPath(qefuzz::WriteFile("fuzz.tgsx", qefuzz::Bytes(data, size)));
    CImgFile image;
    _PLCIEC_TASKDEF definition{};
    definition.taskId = 1;
    std::memcpy(definition.name, "Fast", 4);
    definition.flags = TASKDEF_PERIOD_PROGRAMMABLE;
    image.SetTaskRecs({definition});
    CPlcResource resource(L"Cpu", L"TINY");
    for (auto [name, id] : {std::pair{L"Fast", 1}, std::pair{L"Draw", 2}, std::pair{L"Refresh", 3}}) {
        auto* task = new CPlcTask(name, static_cast<std::uint16_t>(id));
        task->SetPeriod(10);
        resource.GetTaskList().AddTail(task);
    }
    std::wstring log;
    CTGSXGenerator().Generate(path.c_str(), L"T", &image, &resource, log);
    return 0;
}
