// The graphic trigger of the ARM plug-in: its program text, the buffers that fit its data block, its
// placement by the debug manager, the counter and the hook around every new download.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "PatchFixture.h"
#include "QeEmitter/ImgFile.h"

namespace patchtest {
namespace {

class GraphTarget : public PatchTarget {
protected:
    // Line 2 of the ARM32 program (kProgram + 4), line 1 of the Thumb-2 one (kProgram).
    CGraphRealDebug* AddGraph(const wchar_t* processor)
    {
        const bool thumb = std::wstring(processor) == L"THUMB2";
        LoadProgram(thumb ? Thumb2Program() : Arm32Program());
        UseProcessor(processor);
        return debug->AddGraphTrigger(thumb ? 1 : 2, L"MAIN");
    }
    std::vector<std::string> Writes() const
    {
        std::vector<std::string> lines;
        for (const qe::sim::SimAccess& access : engine->GetAccessLog())
            if (access.Text().rfind("write", 0) == 0)
                lines.push_back(access.Text());
        return lines;
    }
};

TEST_F(GraphTarget, PlacedInTheTraceAreaAndSampling)
{
    CGraphRealDebug* graph = AddGraph(L"ARM32");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(debug->GetGraphCodeStart(), 0x007D0000u);
    EXPECT_EQ(debug->GetGraphAreaLen(), 0x10000u);
    EXPECT_EQ(debug->GetGraphDBlockLen(), (0x10000u - 1024) / 4);
    EXPECT_EQ(graph->GetPatchAddr(), kProgram + 4);
    EXPECT_TRUE(debug->GraphTriggerExistAt(2, L"main"));
    EXPECT_EQ(debug->AddGraphTrigger(3, L"MAIN"), nullptr) << "one graphic trigger";

    auto x = Var(L"x", L"DINT", kX);
    auto y = Var(L"y", L"REAL", kY);
    ASSERT_TRUE(graph->AddVar(x.get(), L"x")) << graph->GetLastMessage();
    ASSERT_TRUE(graph->AddVar(y.get(), L"y")) << graph->GetLastMessage();
    EXPECT_FALSE(graph->AddVar(x.get(), L"x"));
    EXPECT_EQ(graph->GetLastMessage(), CGraphRealDebug::kAlreadySampled);
    const unsigned long samples = (debug->GetGraphDBlockLen() - 4) / 2;
    EXPECT_EQ(graph->GetMaxSamplesNum(), samples);
    const std::wstring text = graph->GetProgramText();
    // The index test has no line end of its own; the copy segment's comment follows two line feeds.
    EXPECT_NE(text.find(fmt::format(L"\tLD\t\t$$IDX\n\tGE\t\t16#{:X}\n\tJMPC\t\tGRAPHPATCHEND\n\n\t(* Segmento di "
                                    L"copiatura variabili *)\n\tLD\t\tx\n\tST\t\t$$BUFF0[$$IDX]\n",
                                    samples)),
              std::wstring::npos)
        << qe::Utf8FromWide(text);
    EXPECT_EQ(text.rfind(L"\tLD\t\t$$STARTACQ\n\tJMPC\t\tTESTIDX\n\tLD\t\t$$STARTACQ\n\tJMPCN\t\tGRAPHPATCHEND\n", 0),
              0u);
    const std::uint32_t block = 0x007D0000 + 1024;
    const unsigned long buffer1 = graph->GetDbgAddrFromRealAddr(kY);
    EXPECT_EQ(buffer1, block + 4 * samples);
    EXPECT_EQ(graph->GetDbgAddrFromRealAddr(kX + 0x100), 0xFFFFFFFFu);
    EXPECT_EQ(graph->GetIdxVarAddr(), block + 4 * (debug->GetGraphDBlockLen() - 1));

    // Started without condition: hooked and the start flag set; three hits sample three times.
    ASSERT_TRUE(graph->BeginAcquisition());
    auto machine = MachineOfTarget(armexec::Core::Arm32);
    for (int hit = 0; hit < 3; ++hit) {
        machine->Write32(kX, 100 + std::uint32_t(hit));
        machine->SetReg(0, 35);
        ASSERT_TRUE(machine->Call(Entry(Arm32Program()), 4000).returned) << hit;
        EXPECT_EQ(machine->Reg(0), 42u);
    }
    EXPECT_EQ(machine->Read32(graph->GetIdxVarAddr()), 3u);
    EXPECT_EQ(machine->Read32(block + 4), 101u);
    EXPECT_EQ(machine->Read32(block + 8), 102u);
    EXPECT_EQ(machine->Read32(buffer1 + 8), 0x40280000u);

    // Reset for the next acquisition: flag and index 0 on the target.
    ASSERT_TRUE(engine->Poke(graph->GetIdxVarAddr(), {3, 0, 0, 0}));
    ASSERT_TRUE(graph->Reset());
    EXPECT_EQ(Word(graph->GetIdxVarAddr()), 0u);
    EXPECT_EQ(Word(graph->GetIdxVarAddr() - 8), 0u) << "the start flag";

    EXPECT_TRUE(graph->SetTrgContext(L"MAIN"));
    EXPECT_FALSE(graph->SetTrgContext(L"OTHER"));
    EXPECT_EQ(graph->GetTrgContext(), L"MAIN");
    ASSERT_TRUE(debug->RemoveGraphTrigger());
    EXPECT_EQ(At(kProgram + 4, 4), Arm32Program().code[2].bytes);
}

// The counter piece comes and goes with the counter; the new code never goes under a live hook.
TEST_F(GraphTarget, CounterRecompilesWithTheHookOut)
{
    CGraphRealDebug* graph = AddGraph(L"THUMB2");
    ASSERT_NE(graph, nullptr);
    auto x = Var(L"x", L"DINT", kX);
    ASSERT_TRUE(graph->AddVar(x.get(), L"x"));
    ASSERT_TRUE(graph->BeginAcquisition());
    ASSERT_TRUE(graph->IsInstalled());
    ASSERT_TRUE(graph->SetCounter(100));
    EXPECT_NE(graph->GetProgramText().find(L"campioni richiesti"), std::wstring::npos);
    EXPECT_EQ(graph->GetCounter(), 100u);

    engine->ClearAccessLog();
    ASSERT_TRUE(graph->SetCounter(0));
    EXPECT_EQ(graph->GetProgramText().find(L"campioni richiesti"), std::wstring::npos);
    const std::vector<std::string> writes = Writes();
    const std::string hook = fmt::format("write 0x{:08X} 4", graph->GetPatchAddr());
    const auto code = std::find_if(writes.begin(), writes.end(), [](const std::string& w) {
        return w.rfind(fmt::format("write 0x{:08X}", 0x007D0000), 0) == 0;
    });
    ASSERT_NE(code, writes.end());
    ASSERT_EQ(std::count(writes.begin(), writes.end(), hook), 2) << "restored before, hooked after";
    EXPECT_LT(std::find(writes.begin(), writes.end(), hook), code);
    EXPECT_GT(std::find(writes.rbegin(), writes.rend(), hook).base() - 1, code);
    EXPECT_TRUE(graph->IsInstalled());
    for (const std::string& w : writes)
        EXPECT_NE(w.rfind(fmt::format("write 0x{:08X}", graph->GetIdxVarAddr() - 4), 0), 0u)
            << "nothing written to the counter";

    // Without a target the last requested count is answered.
    graph->SetComm(nullptr);
    EXPECT_EQ(graph->GetCounter(), 0u);
    graph->SetComm(comm);
}

TEST_F(GraphTarget, SampleCountsOfTheDataBlock)
{
    CGraphRealDebug* graph = AddGraph(L"ARM32");
    ASSERT_NE(graph, nullptr);
    debug->SetGraphDBlockLen(1000);
    std::vector<std::unique_ptr<CPlcVar>> vars;
    for (int i = 0; i < 3; ++i) {
        vars.push_back(Var(fmt::format(L"v{}", i).c_str(), L"DINT", kX + 4 * std::uint32_t(i)));
        ASSERT_TRUE(graph->AddVar(vars.back().get(), fmt::format(L"v{}", i))) << graph->GetLastMessage();
    }
    EXPECT_EQ(graph->GetMaxSamplesNum(), 332u);
    ASSERT_TRUE(graph->RemoveVar(L"v1"));
    EXPECT_EQ(graph->GetMaxSamplesNum(), 498u);
    EXPECT_FALSE(graph->RemoveVar(L"v1"));
    auto text = Var(L"s", L"STRING", kX);
    EXPECT_FALSE(graph->AddVar(text.get(), L"s"));
    EXPECT_EQ(graph->GetLastMessage(), CGraphRealDebug::kStringNotSampled);
}

} // namespace
} // namespace patchtest

namespace patchtest {
namespace {

// The index is 16 bits: however large the data block, at most 65535 samples per buffer.
TEST_F(PatchTarget, GraphSamplesAtMost65535)
{
    debug->SetGraphDBlockLen(70000);
    CImgFile image;
    CGraphRealDebug graph(debug, &image);
    graph.SetComm(comm);
    auto x = Var(L"x", L"DINT", kX);
    graph.AddVar(x.get(), L"x"); // no processor here to compile it
    EXPECT_EQ(graph.GetMaxSamplesNum(), 65535u);
    EXPECT_EQ(graph.CountInstdVars(), 1);
    debug->SetGraphDBlockLen(4);
    auto y = Var(L"y", L"DINT", kX);
    EXPECT_FALSE(graph.AddVar(y.get(), L"y"));
    EXPECT_EQ(graph.GetLastMessage(), CGraphRealDebug::kBuffersDoNotFit);
    EXPECT_EQ(graph.CountInstdVars(), 1) << "a variable whose buffer does not fit is not kept";
}

} // namespace
} // namespace patchtest
