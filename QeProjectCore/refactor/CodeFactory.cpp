#include "QeProjectCore/refactor/CodeFactory.h"

#include "QeBase/Utils.h"
#include "QeProjectCore/refactor/Occurrence.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace prj {

CPlcCodeFactory::CPlcCodeFactory() = default;
CPlcCodeFactory::~CPlcCodeFactory() = default;

CPlcFBDCode* CPlcCodeFactory::GetFBDCode(CPlcProgram* program)
{
    return GetCode(program, false);
}

CPlcFBDCode* CPlcCodeFactory::GetLDCode(CPlcProgram* program)
{
    return GetCode(program, true);
}

CPlcFBDCode* CPlcCodeFactory::GetCode(CPlcProgram* program, bool ladder)
{
    auto& slot = m_fbd[NotNull(program)];
    if (!slot) {
        std::wstring error;
        const std::wstring& body = program->GetSourceText();
        slot.reset(ladder ? CPlcFBDCode::DeserializeLD(body, &error) : CPlcFBDCode::DeserializeFBD(body, &error));
        if (!slot)
            throw CPlcObjectOccurrenceFinderException(std::wstring(L"Could not deserialize ") +
                                                      (ladder ? L"LD" : L"FBD") + L" program " + program->GetName() +
                                                      L": " + error);
    }
    return slot.get();
}

void CPlcCodeFactory::WriteBack(CPlcProgram* program, const CPlcFBDCode& code)
{
    const std::wstring& body = program->GetSourceText();
    const auto first = body.find_first_not_of(L" \t\r\n");
    const bool xml = first != std::wstring::npos && body[first] == L'<';
    program->SetSourceText(code.Serialize(xml, program->GetLanguage() == TYSRC_LD));
}

} // namespace prj
