/*
 * Turns variable declarations into IEC 61131-3 source text held in one string. Each entry point
 * picks the section codes and variable lists, has a local CPlcSource format them, and copies the
 * result into m_text. A POU is written section by section, while a lookup or a ready list yields a
 * single section.
 */
#include "QeProjectCore/symbols/VarsString.h"

#include <memory>
#include <vector>

#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"

namespace {
struct Section {
    PlcSourceVarType code;
    PlcVarListKind list;
};
} // namespace

void CVarsString::SetPlcProgram(const CPlcProgram* pou, bool hideEncoded)
{
    if (!pou)
        return;
    // Cleared before the switch, so an object kind without sections ends with empty text, not the
    // previous POU's.
    m_text.clear();
    const bool hidden = hideEncoded && pou->isEncoded();
    std::vector<Section> interface, body;
    switch (pou->GetObjType()) {
    case PLCOBJ_PROGRAM:
        body = {{PLCSRC_VAR, PLCVARLIST_LOCAL}, {PLCSRC_VAR_CONSTANT, PLCVARLIST_CONSTANT}};
        break;
    case PLCOBJ_FUNCTIONBLOCK:
        interface = {{PLCSRC_VAR_IN_OUT, PLCVARLIST_INOUT},
                     {PLCSRC_VAR_INPUT, PLCVARLIST_INPUT},
                     {PLCSRC_VAR_OUTPUT, PLCVARLIST_OUTPUT},
                     {PLCSRC_VAR_EXTERNAL, PLCVARLIST_EXTERNAL}};
        body = {{PLCSRC_VAR, PLCVARLIST_LOCAL}, {PLCSRC_VAR_CONSTANT, PLCVARLIST_CONSTANT}};
        break;
    case PLCOBJ_FUNCTION:
        interface = {{PLCSRC_VAR_INPUT, PLCVARLIST_INPUT}};
        body = {{PLCSRC_VAR, PLCVARLIST_LOCAL}};
        break;
    default:
        return;
    }
    CPlcSource source(true);
    auto write = [&](const Section& section) {
        source.SaveVars(section.code, pou->GetVarList(section.list), ATTVAR_NONE, true, true, true, false, true);
        // Appends the whole source text each time, which relies on SaveVars starting afresh;
        // otherwise earlier sections would repeat.
        m_text += source.GetSourceText();
    };
    for (const Section& section : interface)
        write(section);
    // The interface is already in m_text here; an encoded program has none, so its text stays
    // empty.
    if (hidden)
        return;
    for (const Section& section : body)
        write(section);
}

void CVarsString::SetPlcVarsList(CPrjSymbols* symbols)
{
    if (!symbols)
        return;
    m_text.clear();
    // Query hands over ownership of the list, but its objects remain the model's. The caller must
    // set the filters beforehand, as none are set here.
    std::unique_ptr<CPlcObjList> list(symbols->Query(L"", L"*", [](CPlcObject*) { return true; }));
    if (!list || list->GetCount() == 0)
        return;
    PlcSourceVarType code;
    switch (symbols->GetFiltVarAttr()) {
    case ATTVAR_NONE: code = PLCSRC_VAR_GLOBAL; break;
    case ATTVAR_RETAIN: code = PLCSRC_VAR_GLOBAL_RETAIN; break;
    case ATTVAR_CONSTANT: code = PLCSRC_VAR_GLOBAL_CONSTANT; break;
    // Attribute filter 3 (any) ends here with empty text, since one block carries one attribute.
    default: return;
    }
    CPlcSource source(true);
    source.SaveVars(code, *list, symbols->GetFiltVarAttr(), true, false, true, false, true);
    m_text = source.GetSourceText();
}

void CVarsString::SetPlcVarsList(const CPlcObjList* list, bool)
{
    if (!list)
        return;
    CPlcSource source(true);
    source.SaveVars(PLCSRC_VAR, *list, ATTVAR_NONE, true, false, false, false, true);
    m_text = source.GetSourceText();
}
