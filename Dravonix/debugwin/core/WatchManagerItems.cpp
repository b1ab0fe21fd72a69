/*
 * Serves one window's watch list from the shared watch manager. Resolve does the real work: it
 * asks the manager for the variable, then describes its type from the object model, or from the
 * debug symbols when the model does not know the type. It also notes whether an array came without
 * an index, which GetLastParserResult reports until the next Resolve. The item methods pass an
 * index straight to the manager, whose list also holds other windows' items, so IsMine has to be
 * asked before an item is treated as this list's own.
 */
#include "Dravonix/debugwin/core/WatchManagerItems.h"

#include <algorithm>
#include <cwctype>

#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

namespace {
constexpr size_t kMaxDescription = 100;

// The title wins over the comment. A comment marked as HTML gives nothing, since its markup would
// show as text in a row; otherwise its first line is used. A line of 130 characters becomes 100
// plus "...", 103 in all.
std::wstring DescriptionOf(const CPlcVar& var)
{
    if (!var.GetTitle().empty())
        return var.GetTitle();
    std::wstring comment = var.GetDescription();
    if (comment.starts_with(L"<HTML>"))
        return {};
    const size_t lineEnd = comment.find_first_of(L"\r\n");
    if (lineEnd != std::wstring::npos)
        comment.erase(lineEnd);
    if (comment.size() > kMaxDescription)
        comment = comment.substr(0, kMaxDescription) + L"...";
    return comment;
}

// Names come in list order. Null entries are skipped, so the result can be shorter than GetCount
// and its positions need not match the list's.
std::vector<std::wstring> NamesOf(const CPlcObjList& list)
{
    std::vector<std::wstring> names;
    for (size_t i = 0; i < list.GetCount(); ++i)
        if (const CPlcObject* object = list.GetAt(i))
            names.push_back(object->GetName());
    return names;
}

// Members are appended in the order inputs, outputs, in-outs, while locals are replaced. Callers
// therefore pass a fresh members list, as Resolve does for the block itself and for each base.
void InterfaceOf(CPlcFunctionBlock& block, std::vector<std::wstring>& members, std::vector<std::wstring>& locals)
{
    for (const CPlcObjList* list : {&block.GetInputVars(), &block.GetOutputVars(), &block.GetInOutVars()})
        for (const std::wstring& name : NamesOf(*list))
            members.push_back(name);
    locals = NamesOf(block.GetLocalVars());
}
} // namespace

std::optional<WatchSymbolInfo> CWatchManagerItems::ArrayInfo(CDebugSymbolTable& table, const std::wstring& expression,
                                                             const std::wstring& scope)
{
    // An array named without index comes back with "#1", "#2" placeholders and no variable: the symbol of
    // the part before them gives the dimensions and the element type.
    std::wstring name = expression.substr(0, expression.find(L"[#"));
    std::vector<const CSymbol*> found = table.GetTable().FindSymbol(name, scope);
    // The second search runs on upper-cased copies, so the caller's expression and scope keep
    // their spelling.
    if (found.empty() && IsCaseInsensitive()) {
        std::wstring upperScope = scope;
        for (std::wstring* text : {&name, &upperScope})
            for (wchar_t& c : *text)
                c = wchar_t(std::towupper(c));
        found = table.GetTable().FindSymbol(name, upperScope);
    }
    // The first symbol with dimensions decides; others of the same name without dimensions are
    // passed over.
    for (const CSymbol* symbol : found) {
        if (symbol->dims.empty())
            continue;
        WatchSymbolInfo info;
        info.kind = WatchSymbolInfo::Kind::Array;
        info.typeCode = symbol->typeCode;
        info.typeName = symbol->type;
        info.dims = symbol->dims;
        // Kept apart from the manager's own parser result, so GetLastParserResult still answers
        // "array without index" even if the manager parses something else before the caller asks.
        m_arrayWithoutIndex = true;
        return info;
    }
    return std::nullopt;
}

void CWatchManagerItems::MembersFromSymbols(CDebugSymbolTable& table, const std::wstring& expression,
                                            const std::wstring& scope, WatchSymbolInfo& info) const
{
    // The variable's own symbol (subscripts of an element left out), then the symbols one part below it.
    std::wstring name;
    // Depth counts open brackets, so nested subscripts drop out whole: "LINE[IDX[2]].SPEED"
    // becomes "LINE.SPEED". Symbol paths are looked up without subscripts, as elements share one
    // set of members.
    for (size_t i = 0, depth = 0; i < expression.size(); ++i) {
        if (expression[i] == L'[')
            ++depth;
        else if (expression[i] == L']' && depth > 0)
            --depth;
        else if (depth == 0)
            name += expression[i];
    }
    const std::vector<const CSymbol*> found = table.GetTable().FindSymbol(name, scope);
    // Without a symbol the info stays as Resolve filled it: type name, description and access, but
    // no members.
    if (found.empty())
        return;
    const CSymbol& symbol = *found.front();
    // The closing dot keeps "MAIN.PUMP" from taking in the symbols of "MAIN.PUMP2".
    const std::wstring prefix = symbol.path + L".";
    auto same = [](wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); };
    for (const CSymbol& member : table.GetTable().GetSymbols()) {
        // The length test must stay first: std::equal reads as many characters of the path as the
        // prefix has. With the prefix "MAIN.PUMP.", "MAIN.PUMP.SPEED" gives the member "SPEED",
        // while "MAIN.PUMP.TIMER.ET" has a further dot and is left to the row of TIMER.
        if (member.path.size() <= prefix.size() ||
            !std::equal(prefix.begin(), prefix.end(), member.path.begin(), same) ||
            member.path.find(L'.', prefix.size()) != std::wstring::npos)
            continue;
        info.members.push_back(member.path.substr(prefix.size()));
    }
    if (info.members.empty())
        return;
    // The kind is set only once members were found. Locals and bases stay empty on this path,
    // because the symbols do not tell them from the interface.
    info.kind = table.FindPOU(symbol.type, 2) ? WatchSymbolInfo::Kind::Block : WatchSymbolInfo::Kind::Structure;
    info.typeName = symbol.type;
}

bool CWatchManagerItems::HasSymbols()
{
    return m_manager.GetValidSymbolTable() != nullptr;
}

std::optional<WatchSymbolInfo> CWatchManagerItems::Resolve(std::wstring& expression, std::wstring& scope)
{
    // Reset before anything can return, or an array asked for earlier would colour the parser
    // result of this call.
    m_arrayWithoutIndex = false;
    CDebugSymbolTable* table = m_manager.GetValidSymbolTable();
    std::unique_ptr<CPlcOprRef> reference = m_manager.FindSymbol(table, expression, scope, true, true, false);
    CPlcVar* var = reference ? reference->GetVar() : nullptr;
    // The parser result alone is not enough: the placeholders must be in the expression too,
    // because ArrayInfo cuts the name at "[#".
    if (!var && table && m_manager.GetLastParserResult() == kParseArrayWithoutIndex &&
        expression.find(L"[#") != std::wstring::npos)
        return ArrayInfo(*table, expression, scope);
    if (!var)
        return std::nullopt;
    WatchSymbolInfo info;
    info.typeCode = var->GetTypeClass();
    info.typeName = var->GetTypeName();
    info.description = DescriptionOf(*var);
    // Writable storage is what the variable's access flags allow (bit value 2, as the watch manager's writes
    // check): the model's own storage mark is set by nothing, and every row was read-only with it.
    const bool writableStorage = (var->GetAccessFlags() & 2) != 0;
    info.readOnly = var->IsReadOnly() || !writableStorage || var->IsConstant();
    const CVarDims& dims = var->GetDims();
    for (int k = 0; k < dims.GetNumDims(); ++k)
        info.dims.push_back(dims.GetArrayDim(k));
    // Dimensions are tested before the type, so an array of structures is reported as an array
    // with its element type and without members.
    if (!info.dims.empty()) {
        info.kind = WatchSymbolInfo::Kind::Array;
        return info;
    }
    CPlcObject* base = var->GetBaseObject();
    CPrjManager* project = m_manager.GetProjectManager();
    // A derived variable may come without its type object; the project is then searched by type
    // name for a structure or function block. With no project open this step is skipped and the
    // symbols below are tried.
    if (!base && var->GetTypeClass() == TYVAR_DERIVED && project)
        base = project->FindObj(var->GetTypeName().c_str(), nullptr, nullptr, PLCOBJ_STRUCT | PLCOBJ_FUNCTIONBLOCK,
                                false);
    if (!base && var->GetTypeClass() == TYVAR_DERIVED && table) {
        MembersFromSymbols(*table, expression, scope, info);
        return info;
    }
    // The type object's own name replaces the one the variable gave. typeReadOnly tells about the
    // type, readOnly above about the variable; they are kept separate.
    if (base && base->GetObjType() == PLCOBJ_STRUCT) {
        info.kind = WatchSymbolInfo::Kind::Structure;
        info.typeName = base->GetName();
        info.typeReadOnly = base->IsReadOnly();
        info.members = NamesOf(static_cast<CPlcStruct*>(base)->GetMembers());
    } else if (base && base->GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
        info.kind = WatchSymbolInfo::Kind::Block;
        auto* block = static_cast<CPlcFunctionBlock*>(base);
        info.typeName = block->GetName();
        info.typeReadOnly = block->IsReadOnly();
        InterfaceOf(*block, info.members, info.locals);
        // The EXTENDS chain, nearest base first; a loop or a missing base ends it.
        for (std::wstring name = block->GetBaseName(); project && !name.empty() && info.bases.size() < 16;) {
            auto* found = dynamic_cast<CPlcFunctionBlock*>(
                project->FindObj(name.c_str(), nullptr, nullptr, PLCOBJ_FUNCTIONBLOCK, false));
            if (!found)
                break;
            WatchSymbolInfo::BaseBlock group;
            group.name = found->GetName();
            group.baseName = found->GetBaseName();
            group.readOnly = found->IsReadOnly();
            InterfaceOf(*found, group.members, group.locals);
            info.bases.push_back(std::move(group));
            name = found->GetBaseName();
        }
    }
    return info;
}

int CWatchManagerItems::GetLastParserResult() const
{
    // The note from ArrayInfo goes first; the manager's result counts only when the last Resolve
    // did not take that path.
    return m_arrayWithoutIndex ? kParseArrayWithoutIndex : m_manager.GetLastParserResult();
}

void CWatchManagerItems::AskForUnresolvedIndexes(std::wstring& expression)
{
    m_manager.AskForUnresolvedIndexes(expression);
}

int CWatchManagerItems::CheckPlcStatus()
{
    // Preset, so the answer is defined even if the manager leaves the status untouched.
    plc_status_t status = PLCSTATUS_NONE;
    m_manager.CheckPlcStatus(status);
    return int(status);
}

bool CWatchManagerItems::GetQuietMode() const
{
    return m_manager.GetQuietMode();
}

// The mode is set on the manager without naming a window, so a caller that changes it for a while
// should read GetQuietMode first and put that value back.
void CWatchManagerItems::SetQuietMode(bool quiet)
{
    m_manager.SetQuietMode(quiet);
}

bool CWatchManagerItems::IsCaseInsensitive() const
{
    // The setting is a static of the object model, so it applies to the whole process and not to
    // this list.
    return !CPlcObject::GetCaseSensitivity();
}

// The item is registered under m_window, which is what IsMine compares later. m_trigger is null
// for a plain list; a trigger's list must call SetTrigger before adding, since items already added
// are not changed by it.
bool CWatchManagerItems::AddItem(std::wstring& expression, std::wstring& scope, bool chooseInstance, bool quiet,
                                 const wchar_t* format, bool indexesAsked)
{
    return m_manager.AddItem(m_window, expression, scope, nullptr, chooseInstance, quiet, m_trigger, true, format,
                             indexesAsked);
}

int CWatchManagerItems::GetItemCount() const
{
    // Counts the manager's whole list, so a loop over it needs IsMine to pick out this window's
    // items.
    return m_manager.GetItemCount();
}

bool CWatchManagerItems::IsMine(int index) const
{
    return m_manager.GetItem(index).window == m_window;
}

void* CWatchManagerItems::GetUserData(int index) const
{
    return m_manager.GetItem(index).userData;
}

void CWatchManagerItems::SetUserData(int index, void* data)
{
    m_manager.SetItemUserData(index, data);
}

int CWatchManagerItems::GetType(int index) const
{
    return m_manager.GetItem(index).d.type;
}

std::wstring CWatchManagerItems::GetFormat(int index) const
{
    return m_manager.GetItem(index).format;
}

bool CWatchManagerItems::SetItemFormat(int index, const std::wstring& format)
{
    return m_manager.SetItemFormat(index, format);
}

std::wstring CWatchManagerItems::GetKey(int index) const
{
    return m_manager.GetItem(index).fullPath;
}

bool CWatchManagerItems::IsConstant(int index) const
{
    // The answer comes from the item's held mark, not from the constant test that Resolve makes on
    // the variable.
    return m_manager.GetItem(index).held;
}

bool CWatchManagerItems::IsEnabled(int index) const
{
    return m_manager.GetItem(index).enabled;
}

double CWatchManagerItems::GetPrevValue(int index) const
{
    return m_manager.GetItem(index).prevValue;
}

void CWatchManagerItems::SetPrevValue(int index, double value)
{
    m_manager.SetItemPrevValue(index, value);
}

int CWatchManagerItems::GetPrevImage(int index) const
{
    return m_manager.GetItem(index).prevImage;
}

void CWatchManagerItems::SetPrevImage(int index, int image)
{
    m_manager.SetItemPrevImage(index, image);
}

void CWatchManagerItems::RemoveItem(int index)
{
    m_manager.RemoveItem(index);
}

void CWatchManagerItems::EnableWatchItem(int index, bool enable)
{
    m_manager.EnableWatchItem(index, enable);
}

std::wstring CWatchManagerItems::GetVarText(int index, double* value)
{
    return m_manager.GetVarText(index, value);
}

bool CWatchManagerItems::GetErrorState(int index) const
{
    return m_manager.GetErrorState(index);
}

bool CWatchManagerItems::ForceVarValue(int index, const std::wstring& text)
{
    return m_manager.ForceVarValue(index, text);
}

std::wstring CWatchManagerItems::TypeName(int type) const
{
    // The type code is the position in this table, so entries may not be moved: 9 gives "DINT", 20
    // gives "POINTER". Codes without a name keep an empty slot, and codes outside 0 to 21 give an
    // empty text too.
    static const wchar_t* const names[] = {L"",      L"BOOL",  L"SINT",  L"USINT", L"BYTE",   L"INT",
                                           L"UINT",  L"WORD",  L"TIME",  L"DINT",  L"UDINT",  L"DWORD",
                                           L"LINT",  L"ULINT", L"LWORD", L"REAL",  L"LREAL",  L"STRING",
                                           L"",      L"",      L"POINTER", L"REFERENCE"};
    return type >= 0 && type < int(std::size(names)) ? names[type] : L"";
}

bool CWatchManagerItems::IsValidWatchFormat(int type, const std::wstring& format) const
{
    // Depends on the type code and the format alone, so a format can be checked before it is given
    // to an item.
    return CWatchManager::IsValidWatchFormat(type, format.c_str());
}

void CWatchManagerItems::PauseWatchThread()
{
    // Pausing, running and restarting act on the manager's one thread and name no window, so they
    // affect the other windows' items as well.
    m_manager.PauseWatchThread();
}

void CWatchManagerItems::Run()
{
    m_manager.Run();
}

void CWatchManagerItems::RestartWatchThread()
{
    m_manager.RestartWatchThread();
}

bool CWatchManagerItems::IsThreadPaused() const
{
    return m_manager.IsThreadPaused();
}

void CWatchManagerItems::AddWnd()
{
    // Registration is per window: this call, RemoveWnd, HasWnd and ResetMsgFlag all pass m_window
    // and leave other windows' entries to their own adapters.
    m_manager.AddWnd(m_window);
}

void CWatchManagerItems::RemoveWnd()
{
    m_manager.RemoveWnd(m_window);
}

bool CWatchManagerItems::HasWnd() const
{
    return m_manager.HasWnd(m_window);
}

void CWatchManagerItems::ResetMsgFlag()
{
    m_manager.ResetMsgFlag(m_window);
}
