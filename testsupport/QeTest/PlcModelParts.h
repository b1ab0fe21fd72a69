#pragma once
// Pieces of a PLC model built by hand for the tests: variables with their dimensions, and structures added to
// a module.
#include <string>
#include <vector>

#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

// A variable of the type; `elems` > 0 gives an array of that many elements, or a string of that length.
inline CPlcVar* Var(const std::wstring& name, const std::wstring& type, int elems = 0, CPlcObject* base = nullptr)
{
    auto* var = new CPlcVar(name, type);
    if (elems > 0) {
        // A string keeps its length in the first dimension.
        CVarDims dims = var->GetDims();
        dims.Set(dims.IsString() ? 1 : 0, elems);
        var->SetDims(dims);
    }
    var->SetBaseObject(base);
    return var;
}

// A structure of the members, owned by the module.
inline CPlcStruct* Struct(CPlcModule& module, const wchar_t* name, std::vector<CPlcVar*> members)
{
    auto* structure = new CPlcStruct(name);
    for (CPlcVar* member : members)
        structure->AddMember(member);
    module.AddObject(structure);
    return structure;
}
