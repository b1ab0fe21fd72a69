// The FBD, LD and LD2 compilers join the module preprocessor's language dispatch when the library loads.
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/graph/lower/GraphEmitter.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"

namespace graphlower {

bool RegisterLadderAndFbd()
{
    CPlcModulePreprocessor::RegisterBodyCompiler(
        TYSRC_FBD, [](CPlcProgram* pou, CPlcModule* module, const std::vector<CPlcModule*>& project,
                      CPlcErrors* errors) { return CompileFbdBody(pou, module, project, errors, false); });
    CPlcModulePreprocessor::RegisterBodyCompiler(
        TYSRC_LD, [](CPlcProgram* pou, CPlcModule* module, const std::vector<CPlcModule*>& project,
                     CPlcErrors* errors) { return CompileFbdBody(pou, module, project, errors, true); });
    CPlcModulePreprocessor::RegisterBodyCompiler(TYSRC_LD2, CompileLd2Body);
    return true;
}

namespace {
const bool g_registered = RegisterLadderAndFbd();
}

} // namespace graphlower
