#pragma once
// The simulator's own image description (the code generator's simulator fixture) and the ".tgsx" the project
// manager writes from it for a project with that description's four tasks.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/build/TGSXGenerator.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"
#include "os/Utf8.h"

namespace kalvanitest {
inline std::string SimulatorImagePath()
{
    return std::string(QE_TEST_DATA) + "/../../../../platform/QeEmitter/tests/data/simulator.imgx.simul";
}

inline CImgFile SimulatorImage()
{
    CImgFile image;
    EXPECT_TRUE(image.LoadFile(qe::WideFromUtf8(SimulatorImagePath()))) << qe::Utf8FromWide(image.GetErrorText());
    return image;
}

// "<folder>/simulator.tgsx" for the target id "SIMFIX.1".
inline std::filesystem::path WriteFixtureTgsx(const std::filesystem::path& folder)
{
    CImgFile image = SimulatorImage();
    CPlcResource resource(L"Cpu", L"SIMFIX.1");
    struct {
        const wchar_t* name;
        std::uint16_t id;
        std::uint32_t period;
    } tasks[] = {{L"Init", 0, 0}, {L"Boot", 1, 0}, {L"Timed", 2, 10}, {L"Background", 3, 100}};
    for (auto t : tasks) {
        auto* task = new CPlcTask(t.name, t.id);
        task->SetPeriod(t.period);
        resource.GetTaskList().AddTail(task);
    }
    std::filesystem::path file = folder / "simulator.tgsx";
    std::wstring log;
    EXPECT_TRUE(CTGSXGenerator().Generate(qe::WideFromPath(file).c_str(), L"SIMFIX.1", &image, &resource, log));
    return file;
}
} // namespace kalvanitest
