#pragma once
// Graphic bodies put into a module read from IEC text, compiled and run beside an ST body.
#include <memory>
#include <string>

#include "../st/StTestSupport.h"
#include "../support/IlChecks.h"
#include "../support/IlInterpreter.h"
#include "GraphFixtures.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/graph/lower/GraphEmitter.h"

namespace graphtest {

// Gives a POU of the module a graphic body and compiles it as the build would.
inline bool CompileGraphic(StModule& m, const std::wstring& pouName, int language, const std::wstring& body)
{
    CPlcProgram* pou = m.Pou(pouName);
    if (pou == nullptr)
        return false;
    pou->SetLanguage(language);
    pou->SetSourceText(body);
    if (language == TYSRC_LD2)
        return graphlower::CompileLd2Body(pou, &m.module, {}, &m.errors);
    return graphlower::CompileFbdBody(pou, &m.module, {}, &m.errors, language == TYSRC_LD);
}

template <class T> T* Box(CPlcFBDNetwork* n, const std::wstring& id, const std::wstring& text, int x, int y)
{
    return Element<T>(n, id, text, x, y);
}

inline void Connect(CPlcFBDNetwork* n, CPlcFBDElement* from, const std::wstring& fromPin, CPlcFBDElement* to,
                    const std::wstring& toPin)
{
    n->Connect(from, fromPin, to, toPin);
}

} // namespace graphtest
