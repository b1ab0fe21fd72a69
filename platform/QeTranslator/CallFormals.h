#pragma once
// The formals of a call of a function in the order its actuals come: the inputs, then the in-outs, which take a
// variable of the caller's by its address (the function reaches it through the in-out's slot in its frame). Used by
// the IL and Structured Text compilers, which order and check the actuals, and by the back ends, which pass them.
#include <vector>

#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace plc {

inline std::vector<CPlcVar*> CallFormals(const CPlcProgram& function)
{
    std::vector<CPlcVar*> formals;
    for (PlcVarListKind kind : {PLCVARLIST_INPUT, PLCVARLIST_INOUT})
        if (const CPlcObjList* list = function.FindVarList(kind))
            for (CPlcObject* o : *list)
                formals.push_back(static_cast<CPlcVar*>(o));
    return formals;
}

inline bool IsInOutFormal(const CPlcVar& formal)
{
    return (formal.GetClass() & VARCLASS_INOUT) != 0;
}

} // namespace plc
