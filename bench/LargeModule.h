/*
 * Derives names, types and bodies from loop indices alone, so repeated builds give the same
 * content. Globals are added first, then each POU receives its variables and source text before it
 * joins the module. The bodies refer to v1, v5, g1 and g2 by name, so changes to the numbering or
 * the counts must keep those four declared.
 */
#pragma once
// The large project the benchmarks share: 10 000 POUs with mixed IL and ST bodies and 100 000 variables
// (9 per POU plus 10 000 globals in groups of 500).
#include <memory>
#include <string>

#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"

namespace {

constexpr int Pous = 10000;
constexpr int VarsPerPou = 9; // plus 10 000 globals: 100 000 variables

inline std::unique_ptr<CPlcModule> BuildModule()
{
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    for (int g = 0; g < Pous; ++g) {
        auto* var = new CPlcVar(L"g" + std::to_wstring(g), g % 2 ? L"INT" : L"DWORD");
        var->SetGroupName(L"Group" + std::to_wstring(g / 500));
        if (g % 5 == 0)
            var->GetInit().SetInitString(std::to_wstring(g));
        module->GetGlobalVars().AddVar(var);
    }
    for (int p = 0; p < Pous; ++p) {
        std::wstring name = L"Pou" + std::to_wstring(p);
        bool st = p % 2;
        // Kind and language depend on different divisors, so the mix repeats every six POUs: p = 1
        // gives a function block in ST, p = 4 one in IL.
        CPlcProgram* pou = p % 3 == 1 ? new CPlcFunctionBlock(name, st ? TYSRC_ST : TYSRC_IL)
                                      : new CPlcProgram(name, st ? TYSRC_ST : TYSRC_IL);
        for (int v = 0; v < VarsPerPou; ++v) {
            auto* var = new CPlcVar(L"v" + std::to_wstring(v), v % 3 ? L"INT" : L"ARRAY[0..9] OF BYTE");
            // Replaces the INT chosen above; v1 and v5, which the bodies calculate with, stay INT.
            if (v == 4)
                var->SetType(L"STRING[16]");
            if (v % 4 == 1)
                var->GetInit().SetInitString(L"42");
            if (v == 2)
                var->SetDescription(L"described");
            pou->AddVariable(var, v < 3 ? PLCVARLIST_INPUT : PLCVARLIST_LOCAL);
        }
        pou->SetSourceText(st ? L"IF v1 > 0 THEN\n\tv1 := v1 - 1; (* count down *)\nELSE\n\tv5 := g1 + 2;\nEND_IF;"
                              : L"\tLD\t\tv1\n\tADD\t\t1\n\tST\t\tv1\n\tLD\t\tg2\n\tST\t\tv5");
        module->AddObject(pou);
    }
    return module;
}

} // namespace
