/*
 * Gathers the places where variables are declared, read or written and writes them out as XML.
 * Declarations and instructions both end in AddReference, which works out the symbol's id and lets
 * Get find or create its entry. Symbols stay in a vector in the order they were first met, with a
 * map from id to index beside it. References pile up until Clear is called, so clear before
 * collecting another build.
 */
#include "QeEmitter/symbols/CrossReference.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "QeBase/Utf8.h"
#include "QeEmitter/symbols/XmlText.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

// With kind token T, context "Main" and name "x" this gives "T::Main.x"; an empty context gives
// "T::x".
std::wstring VarSid(const std::wstring& context, const std::wstring& name)
{
    std::wstring sid = CPlcObject::GetSIDToken(PLCOBJ_VAR);
    sid += L"::";
    if (!context.empty())
        sid += context + L".";
    return sid + name;
}

// Only these three opcodes make operand 0 a write; for others every operand counts as read.
bool Writes(const CPlcInstr& instr)
{
    const int op = instr.GetOpCode();
    return op == OPT_ST || op == OPT_S || op == OPT_R;
}

} // namespace

void CCrossReference::Clear()
{
    // The map holds indexes into the vector, so both must be emptied together. The options mask
    // stays.
    m_symbols.clear();
    m_bySid.clear();
}

CCrossReference::Symbol& CCrossReference::Get(const std::wstring& name, const std::wstring& sid, bool unknown)
{
    // The size taken here is the index the new symbol gets from the push_back below. The "?"
    // prefix keeps a known and an unknown symbol with equal ids apart.
    auto [it, added] = m_bySid.emplace((unknown ? L"?" : L"") + sid, m_symbols.size());
    if (added)
        m_symbols.push_back(Symbol{name, sid, unknown, {}});
    // The reference holds only until a later call adds a symbol, since growing the vector may move
    // its elements.
    return m_symbols[it->second];
}

std::wstring CCrossReference::Holder(const CPlcObject& pou)
{
    return std::wstring(CPlcObject::GetSIDToken(pou.GetObjType())) + L"::" + pou.GetName();
}

void CCrossReference::AddReference(const CPlcVar& var, const CPlcProgram* context, const wchar_t* op,
                                   const std::wstring& pos)
{
    // Compares the object, not just the name, so another variable with the same name is not taken
    // for the POU's own.
    const bool own = context != nullptr && context->FindVariable(var.GetName()) == &var;
    const std::wstring sid = VarSid(own ? context->GetName() : L"", var.GetName());
    // A variable neither of the POU nor of the module's globals has no place the view can show.
    const bool unknown = !own && var.GetOwner() != nullptr && var.GetOwner()->IsPOU();
    Get(var.GetName(), sid, unknown).refs.push_back(Ref{op, pos});
}

// References keep their call order, so run this before AddInstruction if a symbol's declaration is
// to head its list.
void CCrossReference::AddDeclarations(CPlcModule& module)
{
    for (CPlcObject* o : module.GetGlobalVars())
        if (auto* v = dynamic_cast<CPlcVar*>(o))
            AddReference(*v, nullptr, L"DECL", VarSid(L"", std::wstring(GlobalContext) + L"." + v->GetName()));
    auto pous = [&](CPlcObjList& list) {
        for (CPlcObject* o : list) {
            auto* pou = dynamic_cast<CPlcProgram*>(o);
            if (pou == nullptr)
                continue;
            for (CPlcObject* v : pou->GetVariableList(false))
                if (auto* var = dynamic_cast<CPlcVar*>(v))
                    AddReference(*var, pou, L"DECL", Holder(*pou) + L"." + var->GetName());
        }
    };
    pous(module.GetPrograms());
    pous(module.GetFunctionBlocks());
    pous(module.GetFunctions());
}

void CCrossReference::AddInstruction(const CPlcProgram& pou, const CPlcInstr& instr)
{
    const CSourceRef& ref = instr.GetSourceRef();
    std::wstring pos = Holder(pou);
    if (ref.IsCodeRefMode())
        pos += L"^" + ref.GetCodeRef();
    else
        pos += L"#" + std::to_wstring(std::max(ref.GetEffectiveLine(), 0));
    for (std::size_t i = 0; i < instr.GetNumOperands(); ++i) {
        const CPlcOprRef* operand = instr.GetOperand(i);
        const CPlcVar* var = operand != nullptr ? operand->GetBaseVar() : nullptr;
        if (var == nullptr || var->GetName().empty() || var->IsConstant())
            continue;
        // Only the stored operand is written; a member stored into writes its structure or instance
        // ("beltAxis.speed := ..." writes beltAxis, as the user reads it).
        const bool write = i == 0 && Writes(instr);
        AddReference(*var, &pou, write ? L"WR" : L"RD", pos);
        // Index variables are read even when the operand is written: storing to a[i] records WR
        // for a and RD for i.
        for (std::size_t k = 0; k < operand->GetNumIndexes(); ++k)
            if (const CPlcIndexRef* index = operand->GetIndex(k))
                if (const CPlcVar* iv = index->GetRefVar())
                    AddReference(*iv, &pou, L"RD", pos);
    }
}

std::string CCrossReference::SaveString(const std::wstring& projectName, std::uint32_t codeId) const
{
    // The known symbols, then those without a place, each in the order they were met; the library's own
    // declaration first.
    std::size_t refs = 0;
    // The count only feeds the size estimate: 10 symbols with 50 references make 1024 + 960 + 3200
    // = 5184.
    for (const Symbol& s : m_symbols)
        refs += s.refs.size();
    qe::symbols::CXmlText out(1024 + 96 * m_symbols.size() + 64 * refs, "<?xml version=\"1.0\"?>\n");
    out.Start("crossReference");
    out.Attribute("project", projectName);
    out.Attribute("sourceID", std::string_view(fmt::format("{:08X}", codeId)));
    out.Attribute("optionsMask", std::string_view(fmt::format("{:08X}", m_options)));
    // Two passes over the same vector split the symbols into groups; both elements are written
    // even when empty.
    for (const bool unknown : {false, true}) {
        out.Start(unknown ? "unknownObjs" : "symbols");
        for (const Symbol& s : m_symbols) {
            if (s.unknown != unknown)
                continue;
            out.Start("symbol");
            out.Attribute("name", s.name);
            out.Attribute("sid", s.sid);
            for (const Ref& r : s.refs) {
                out.Start("ref");
                out.Attribute("op", r.op);
                out.Attribute("pos", r.pos);
                out.End();
            }
            out.End();
        }
        out.End();
    }
    out.End();
    return out.Take();
}

bool CCrossReference::Save(const std::wstring& path, const std::wstring& projectName, std::uint32_t codeId) const
{
    // The text is built before the file is opened, because opening truncates what was there.
    const std::string text = SaveString(projectName, codeId);
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    // Flushing before the result is formed lets a failure on buffered data return false as well.
    return out && out.write(text.data(), std::streamsize(text.size())) && out.flush();
}
