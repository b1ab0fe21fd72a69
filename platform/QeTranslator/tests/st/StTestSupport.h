#pragma once
// A module read from IEC text whose ST and IL bodies are compiled, for the lowering tests.
#include <string>
#include <utility>
#include <vector>

#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/st/StCompiler.h"

struct StModule {
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    bool read = false;
    bool compiled = false;

    explicit StModule(const std::wstring& text, bool waitExtension = true)
    {
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        read = reader.PreProcessModule(text, L"test.plc");
        if (!read)
            return;
        CIlCompiler il(&errors, &module);
        bool ilOk = il.CompileModule();
        CStCompiler st(&errors, &module);
        st.SetWaitExtension(waitExtension);
        compiled = st.CompileModule() && ilOk;
    }
    // (number, line from 1) of every message.
    std::vector<std::pair<int, int>> Messages()
    {
        std::vector<std::pair<int, int>> out;
        errors.GoTop();
        while (PLCERRREC* rec = errors.GetNext())
            out.emplace_back(rec->number, rec->GetLine() + 1);
        return out;
    }
    std::wstring Text()
    {
        std::wstring out;
        errors.GoTop();
        while (!errors.IsEmpty()) {
            std::wstring line = errors.GetNextErrorString();
            if (line.empty())
                break;
            out += line + L"\n";
        }
        return out;
    }
    // The compiled body as IL text, one instruction a line, labels before their instruction.
    static std::wstring Listing(CPlcProgram& pou)
    {
        std::wstring out;
        CPlcObjList& instrs = pou.GetInstrList();
        for (std::size_t i = 0; i <= instrs.GetCount(); ++i) {
            for (CPlcObject* o : pou.GetLabelList())
                if (static_cast<CPlcLabel*>(o)->GetInstrIndex() == static_cast<int>(i))
                    out += o->GetName() + L":\n";
            if (i < instrs.GetCount())
                out += L"\t" + static_cast<CPlcInstr*>(instrs[i])->ToILText() + L"\n";
        }
        return out;
    }
    CPlcProgram* Pou(const std::wstring& name)
    {
        for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
            if (CPlcObject* o = list->FindElNoCase(name))
                return static_cast<CPlcProgram*>(o);
        return nullptr;
    }
};
