// LD2 bodies to IL (GRAPHIC_FORMS.md, "Compiling LD2").
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/lower/GraphEmitter.h"

namespace graphlower {

bool CompileLd2Body(CPlcProgram* pou, CPlcModule* module, const std::vector<CPlcModule*>& project,
                    CPlcErrors* errors)
{
    CBodyEmitter out(pou, module, project, errors);
    CPlcLD2Code code;
    try {
        code.XMLDeserialize(pou->GetSourceText());
    } catch (const CPlcLD2Exception& e) {
        std::string what = e.what();
        out.Error(1025, L'F', {}, std::wstring(what.begin(), what.end()));
        return false;
    }
    return out.Finish();
}

} // namespace graphlower
