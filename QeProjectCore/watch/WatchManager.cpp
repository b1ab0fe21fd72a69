#include "QeProjectCore/watch/WatchManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "QeBase/ProgramError.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/watch/WatchThread.h"
#include "QeProjectCore/watch/WatchValues.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcObject.h"

namespace {
constexpr unsigned kTraceWatch = 0x1000;
constexpr unsigned kIconError = 0x10, kIconExclamation = 0x30, kIconInformation = 0x40;
constexpr unsigned kMaxFormatLength = 17;

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b)
{
    return Upper(a) == Upper(b);
}

// Sum of index value times stride over the variable indexes.
std::int64_t IndexOffset(const WV_READ& d)
{
    std::int64_t offset = 0;
    for (int i = 0; i < d.varIndexCount && i < 3; ++i)
        offset += std::int64_t(d.indexValues[i]) * d.indexStrides[i];
    return offset;
}
} // namespace

CWatchManager::CWatchManager(unsigned notificationMessage) : m_notification(notificationMessage) {}

CWatchManager::~CWatchManager()
{
    Reset();
}

// ---- windows

void CWatchManager::SetMainWnd(qe::MessageTarget* window, unsigned indexQuestion, unsigned instanceQuestion)
{
    m_mainWnd = window;
    m_indexQuestion = indexQuestion;
    m_instanceQuestion = instanceQuestion;
}

void CWatchManager::AddWnd(qe::MessageTarget* window)
{
    PauseWatchThread();
    m_windows[window] = true;
    RestartWatchThread();
}

void CWatchManager::RemoveWnd(qe::MessageTarget* window)
{
    PauseWatchThread();
    if (!m_windows.count(window)) {
        RestartWatchThread();
        return;
    }
    m_windows.erase(window);
    if (m_windows.empty()) {
        Reset();
        return;
    }
    for (int i = 0; i < int(m_items.size());) {
        if (m_items[std::size_t(i)].window == window)
            RemoveItem(i);
        else
            ++i;
    }
    ReallocRecs();
}

bool CWatchManager::MsgFlagActive(qe::MessageTarget* window)
{
    return m_thread && m_thread->GetMsgFlag(window);
}

void CWatchManager::ResetMsgFlag(qe::MessageTarget* window)
{
    if (m_thread)
        m_thread->SetMsgFlag(window, true);
}

void CWatchManager::SendMsgToWnd(unsigned message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    for (const auto& [window, armed] : m_windows)
        if (window)
            window->Send(message, wParam, lParam);
}

void CWatchManager::SetCallbackMsg(CWndTask::MsgCallback callback, void* context)
{
    m_callback = callback;
    m_callbackContext = context;
    if (m_thread)
        m_thread->SetCallbackMsg(callback, context);
}

unsigned CWatchManager::GetRefreshRate() const
{
    return m_thread ? m_thread->m_period.load() : 0;
}

void CWatchManager::SetRefreshRate(unsigned milliseconds)
{
    m_refreshOverride = milliseconds;
    if (m_thread)
        m_thread->m_period.store(milliseconds);
}

void CWatchManager::SetAddressGen(CAddressGen* generator)
{
    m_givenGen = generator;
    RemoveAddressGen();
}

// ---- items

WV_ITEM& CWatchManager::Item(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        throw std::invalid_argument("watch item index out of range");
    return m_items[std::size_t(index)];
}

const WV_ITEM& CWatchManager::Item(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        throw std::invalid_argument("watch item index out of range");
    return m_items[std::size_t(index)];
}

const WV_ITEM& CWatchManager::GetItem(int index) const
{
    return Item(index);
}

CCommManager* CWatchManager::Comm() const
{
    return m_manager ? m_manager->GetComm() : nullptr;
}

void CWatchManager::ShowMessage(unsigned number, unsigned icon, const std::wstring& argument)
{
    const std::wstring text =
        argument.empty() ? qe::store::LoadString(number) : qe::store::FormatString(number, argument.c_str());
    if (!m_manager) {
        ProgramError("WatchManager", __LINE__, text.c_str());
        return;
    }
    const wchar_t* caption = icon == kIconInformation ? L"Info" : L"";
    m_manager->MessageBoxW(text.c_str(), caption, icon);
}

bool CWatchManager::AddItem(qe::MessageTarget* window, std::wstring& expression, std::wstring& scope, void* owner,
                            bool chooseInstance, bool quiet, CRealDebug* trigger, bool skipDuplicateCheck,
                            const wchar_t* format, bool askIndexValues)
{
    if (expression.empty())
        return false;
    m_quiet = quiet;
    if (!CPlcObject::GetCaseSensitivity()) {
        expression = Upper(expression);
        scope = Upper(scope);
    }
    if (!skipDuplicateCheck) {
        const std::wstring fullName = scope + L"." + expression;
        for (WV_ITEM& item : m_items) {
            if (item.window != window || item.expression != expression)
                continue;
            if (item.fullPath != fullName &&
                !(item.fullPath == expression && (scope.empty() || EqualNoCase(scope, L"global"))))
                continue;
            if (!owner || !item.owners ||
                std::find(item.owners->begin(), item.owners->end(), owner) != item.owners->end())
                return false;
            PauseWatchThread();
            item.owners->push_back(owner);
            m_dirty = true;
            return true;
        }
    }
    CDebugSymbolTable* table = GetValidSymbolTable();
    if (!table)
        return false;
    if (trigger) {
        const std::wstring lookup =
            scope.empty() || EqualNoCase(scope, L"global") ? expression : scope + L"." + expression;
        return AddTriggerItem(window, expression, lookup, owner, trigger, format, askIndexValues);
    }
    // Several instances: the user picks one (instance question); the chosen path names the variable.
    std::wstring lookup = expression;
    if (chooseInstance) {
        std::vector<std::wstring> paths;
        std::vector<CVarParser*> parsers;
        if (table->GetInstancesList(paths, parsers, expression, scope) && !paths.empty()) {
            long chosen = 0;
            if (paths.size() > 1) {
                chosen = m_mainWnd ? long(m_mainWnd->Send(m_instanceQuestion, reinterpret_cast<qe::WPARAM>(&paths),
                                                          reinterpret_cast<qe::LPARAM>(expression.c_str())))
                                   : -1;
                if (chosen < 0 || chosen >= long(paths.size())) {
                    table->ResetInstanceList();
                    return false;
                }
            }
            lookup = paths[std::size_t(chosen)];
            table->ResetInstanceList();
        } else {
            table->ResetInstanceList();
        }
    } else if (!scope.empty() && !EqualNoCase(scope, L"global")) {
        lookup = scope + L"." + expression;
    }
    const CPlcVar* var = FindInAddressGen(lookup, askIndexValues);
    if (!var && lookup != expression && !chooseInstance) {
        std::wstring plain = expression;
        var = FindInAddressGen(plain, askIndexValues);
        if (!var)
            lookup = plain;
    }
    if (!var) {
        // The index question may have rewritten the expression: the caller sees it.
        if (m_lastParserResult == VARPARSER_UNDEFINED_INDEXES) {
            expression = lookup.size() > expression.size() && !scope.empty() && !chooseInstance &&
                                 lookup.compare(0, scope.size() + 1, scope + L".") == 0
                             ? lookup.substr(scope.size() + 1)
                             : lookup;
            return false;
        }
        if (!m_quiet) {
            if (chooseInstance && m_lastParserResult == VARFIND_AMBIGUOUS)
                ShowMessage(20123, kIconExclamation);
            else if (chooseInstance && m_lastParserResult == VARFIND_UNKNOWN)
                ShowMessage(20121, kIconExclamation, expression);
            else
                ShowMessage(20119, kIconExclamation, expression);
        }
        return false;
    }
    if (var->GetObjType() != PLCOBJ_VAR) {
        if (!m_quiet)
            ShowMessage(20120, kIconError);
        return false;
    }
    if (chooseInstance) {
        std::wstring var2, scope2;
        if (table->SplitVarPath(lookup, var2, scope2)) {
            expression = var2;
            scope = scope2;
        }
    }
    std::wstring pathScope =
        lookup.size() > expression.size() ? lookup.substr(0, lookup.size() - expression.size()) : std::wstring();
    if (!pathScope.empty() && pathScope.back() == L'.')
        pathScope.pop_back();
    return AddPlcObject(*var, expression, pathScope, owner, window, format);
}

bool CWatchManager::AddPlcObject(const CPlcVar& var, const std::wstring& expression, std::wstring scope, void* owner,
                                 qe::MessageTarget* window, const wchar_t* format)
{
    if (!GetAddressGen() || var.GetObjType() != PLCOBJ_VAR)
        return false;
    CCommManager* comm = Comm();
    WV_ITEM item;
    item.held = var.GetAttribute() == ATTVAR_CONSTANT;
    item.access = var.GetAccessFlags();
    item.d.funcAccess = var.IsFunctionAccess() && (!comm || comm->AccessFunctionEnable());
    const CLocVar& location = var.GetLocation();
    if (comm && location.GetKind() != 0 && comm->CustomAccessRequired(std::uint8_t(location.GetKind()))) {
        CDataBlock block;
        if (m_gen->FindDataBlock(CDataBlock::ClassOfKind(location.GetKind()), location.GetDataBlock(), block)) {
            item.d.dataBlock = true;
            item.d.dataBlockDesc = block;
            item.d.locVar = location;
        }
    }
    m_gen->GetBoolValues(item.d.falseValue, item.d.trueValue);
    unsigned long address = 0, size = 0, mask = 0;
    long frameOffset = 0;
    int bit = 0;
    bool whole = true, onStack = false;
    if (!m_gen->GetDataAddress(&var, 0, address, frameOffset, size, bit, whole, onStack, mask))
        return false;
    item.d.type = var.GetTypeClass();
    item.d.address = std::uint32_t(address);
    item.d.frameOffset = std::uint32_t(frameOffset);
    item.d.size = std::uint16_t(size);
    item.d.bitNumber = std::uint16_t(bit < 0 ? 0 : bit);
    item.d.wholeValue = whole;
    item.d.onStack = onStack;
    item.d.bitMask = std::uint32_t(mask);
    item.d.valid = true;
    if (item.d.type == TYVAR_STRING && comm) {
        const unsigned long packet = comm->GetMaxPacketSize() & 0xFFFF;
        if (packet && item.d.size > packet)
            item.d.size = std::uint16_t(packet);
    }
    if (item.held && var.GetInit().GetCount() > 0)
        item.heldValue = var.GetInit()[0].Value;
    item.format =
        format && *format && IsValidWatchFormat(item.d.type, format) && std::wcslen(format) <= kMaxFormatLength
            ? std::wstring(format)
            : std::wstring(watch::DefaultFormat(item.d.type));
    const std::wstring path = scope.empty() ? var.GetName() : CDebugSymbolTable::VarPath(expression, scope);
    item.fullPath = scope.empty() ? expression : path;
    if (owner)
        item.owners = std::make_unique<std::vector<void*>>(1, owner);
    if (const CPlcObject* base = var.GetBaseObject(); base && base->GetObjType() == PLCOBJ_ENUM)
        item.enumType = dynamic_cast<const CPlcEnum*>(base);
    return AddResolvedItem(window, expression, item);
}

bool CWatchManager::AddResolvedItem(qe::MessageTarget* window, const std::wstring& expression, const WV_ITEM& from)
{
    PauseWatchThread();
    WV_ITEM item;
    item.d = from.d;
    for (int i = 0; i < 3; ++i)
        item.index[i] = from.index[i];
    item.format = from.format.empty() || !IsValidWatchFormat(from.d.type, from.format.c_str())
                      ? std::wstring(watch::DefaultFormat(from.d.type))
                      : from.format;
    item.held = from.held;
    item.heldValue = from.heldValue;
    item.access = from.access;
    item.fullPath = from.fullPath.empty() ? expression : from.fullPath;
    item.expression = expression;
    item.window = window;
    if (from.owners && !from.owners->empty())
        item.owners = std::make_unique<std::vector<void*>>(*from.owners);
    item.enumType = from.enumType;
    item.enabled = true;
    m_items.push_back(std::move(item));
    m_dirty = true;
    return true;
}

bool CWatchManager::AddTriggerItem(qe::MessageTarget* window, const std::wstring& expression,
                                   const std::wstring& lookup, void* owner, CRealDebug* trigger, const wchar_t* format,
                                   bool askIndexValues)
{
    if (!GetAddressGen())
        return false;
    CPlcVar sample(CRealDebug::kAccumulator, L"DWORD");
    // The path the trigger names its copy after (and gives it back by).
    std::wstring path = expression;
    if (EqualNoCase(expression, CRealDebug::kAccumulator)) {
        // The hooked code's accumulator, as the patch saved it.
        if (!trigger->AddVar(&sample, CRealDebug::kAccumulator) || sample.GetTypeClass() == TYVAR_UNDEFINED ||
            !sample.GetAddr().IsAllocated())
            return false;
    } else {
        if (expression.find(L'@') != std::wstring::npos) {
            if (!m_quiet)
                ShowMessage(20114, kIconError);
            return false;
        }
        path = lookup;
        const CPlcVar* var = FindInAddressGen(path, askIndexValues);
        if (!var && path != expression) {
            path = expression;
            var = FindInAddressGen(path, askIndexValues);
        }
        if (!var || var->GetObjType() != PLCOBJ_VAR)
            return false;
        // A subscript that is a variable changes while the trigger copies: the copy has one place only.
        const std::size_t open = path.find(L'[');
        if (open != std::wstring::npos && path.find_first_not_of(L"0123456789, ]", open + 1) < path.find(L']', open)) {
            if (!m_quiet)
                ShowMessage(20113, kIconError);
            return false;
        }
        unsigned long address = 0, size = 0, mask = 0;
        long frameOffset = 0;
        int bit = 0;
        bool whole = true, onStack = false;
        if (!m_gen->GetDataAddress(var, 0, address, frameOffset, size, bit, whole, onStack, mask))
            return false;
        sample = *var;
        sample.GetAddr() = CPlcAddr();
        sample.GetAddr().SetAbsoluteAddress(std::uint32_t(address));
        sample.SetLocation(CLocVar());
        if (!trigger->AddVar(&sample, path)) {
            if (!m_quiet)
                ShowMessage(20118, kIconError);
            return false;
        }
    }
    WV_ITEM item;
    item.d.valid = true;
    item.d.type = sample.GetTypeClass();
    item.d.address = sample.GetAddr().GetAbsoluteAddress();
    item.d.size = std::uint16_t(item.d.type == TYVAR_LREAL ? 8 : std::max(1, CPlcType::NumBits(item.d.type) / 8));
    m_gen->GetBoolValues(item.d.falseValue, item.d.trueValue);
    item.format = format != nullptr ? format : L"";
    item.fullPath = path;
    if (owner)
        item.owners = std::make_unique<std::vector<void*>>(1, owner);
    if (!AddResolvedItem(window, expression, item))
        return false;
    m_items.back().trigger = trigger;
    return true;
}

std::uint32_t CWatchManager::GetTriggerCounter(CRealDebug* trigger) const
{
    const auto found = m_triggers.find(trigger);
    return found != m_triggers.end() ? found->second.load() : 0xFFFFFFFFu;
}

void CWatchManager::RemoveItem(int index)
{
    WV_ITEM& item = Item(index);
    PauseWatchThread();
    if (item.trigger != nullptr) {
        const bool accumulator = EqualNoCase(item.fullPath, CRealDebug::kAccumulator);
        if (!item.trigger->RemoveVar(accumulator ? CRealDebug::kAccumulator : item.fullPath)) {
            if (!m_manager) {
                ProgramError("WatchManager", __LINE__, L"a trigger refused to give back an item's word");
                return;
            }
            ShowMessage(20112, kIconError);
        }
    }
    m_items.erase(m_items.begin() + index);
    m_dirty = true;
    if (m_items.empty())
        Reset();
}

void CWatchManager::RemoveItem(int index, void* owner)
{
    WV_ITEM& item = Item(index);
    if (!item.owners)
        return;
    auto found = std::find(item.owners->begin(), item.owners->end(), owner);
    if (found == item.owners->end())
        return;
    if (item.owners->size() == 1) {
        RemoveItem(index);
        return;
    }
    PauseWatchThread();
    item.owners->erase(found);
    m_dirty = true;
}

void CWatchManager::RemoveItem(const std::wstring& expression, void* owner, qe::MessageTarget* window)
{
    const int index = FindItemIndex(expression, owner, window);
    if (index >= 0)
        RemoveItem(index);
}

int CWatchManager::FindItemIndex(std::wstring expression, void* owner, qe::MessageTarget* window) const
{
    if (!CPlcObject::GetCaseSensitivity())
        expression = Upper(expression);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const WV_ITEM& item = m_items[i];
        if (item.window != window || item.expression != expression)
            continue;
        if (!owner || !item.owners || item.owners->empty() ||
            std::find(item.owners->begin(), item.owners->end(), owner) != item.owners->end())
            return int(i);
    }
    return -1;
}

int CWatchManager::FindItemIndex(void* owner, qe::MessageTarget* window) const
{
    if (!owner || !window)
        return -1;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const WV_ITEM& item = m_items[i];
        if (item.window == window && item.owners &&
            std::find(item.owners->begin(), item.owners->end(), owner) != item.owners->end())
            return int(i);
    }
    return -1;
}

void CWatchManager::EnableWatchItem(int index, bool enabled)
{
    WV_ITEM& item = Item(index);
    if (item.enabled != enabled) {
        PauseWatchThread();
        item.enabled = enabled;
        m_dirty = true;
    }
}

bool CWatchManager::IsAccumulatorInList(qe::MessageTarget* window) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const WV_ITEM& item) {
        return item.window == window && EqualNoCase(item.expression, kAccumulator);
    });
}

bool CWatchManager::ForceReadAllVars()
{
    CCommManager* comm = Comm();
    if (!m_thread || !comm)
        return false;
    return ReadAllRecords(*comm, m_records, true, m_blockReads, m_recordPause);
}

void CWatchManager::Run()
{
    if (m_dirty)
        ReallocRecs();
    StartWatchThread();
    AltTraceInN(kTraceWatch, L"WATCH itArr %i, adrArr %i, wndMap %i, realdebugMap %i", int(m_items.size()),
                int(m_records.size()), int(m_windows.size()), 0);
}

void CWatchManager::Reset()
{
    StopWatchThread();
    m_windows.clear();
    m_records.clear();
    m_triggers.clear();
    m_items.clear();
    RemoveAddressGen();
    m_haltedPou.clear();
    m_haltedStack = -1;
    m_dirty = false;
}

// ---- resolution

bool CWatchManager::GetAddressGen()
{
    if (m_gen)
        return true;
    if (m_givenGen) {
        m_gen = m_givenGen;
    } else {
        if (!m_manager)
            return false;
        m_ownedGen.reset(m_manager->CreateAddressGen(true, false));
        m_gen = m_ownedGen.get();
        if (!m_gen)
            return false;
    }
    m_blockReads = m_gen->HasPCCompatibleMemoryOrganization();
    m_gen->SetServesDebugging(true);
    return true;
}

void CWatchManager::RemoveAddressGen()
{
    m_gen = nullptr;
    m_ownedGen.reset();
}

CDebugSymbolTable* CWatchManager::GetValidSymbolTable()
{
    if (!m_manager || !m_manager->IsOpen() || m_manager->IsDownloading())
        return nullptr;
    if (m_manager->GetComm()->IsConnected() || m_quiet)
        return m_manager->GetDebugSymbolTable();
    ShowMessage(20115, kIconExclamation);
    return nullptr;
}

bool CWatchManager::AskIndexes(CVarParser& parser, std::wstring& expression)
{
    std::vector<std::wstring> placeholders;
    parser.GetUndefinedIndexes(placeholders);
    const long answer = long(m_mainWnd->Send(m_indexQuestion, reinterpret_cast<qe::WPARAM>(&placeholders), 0));
    if (answer < 0 || !parser.ReplaceUndefinedIndexes(placeholders))
        return false;
    expression = parser.GetParsedString();
    return true;
}

const CPlcVar* CWatchManager::FindInAddressGen(std::wstring& expression, bool askIndexValues)
{
    if (!GetAddressGen())
        return nullptr;
    std::unique_ptr<CVarParser> parser(m_gen->BuildParseList(expression));
    if (!parser)
        return nullptr;
    m_lastParserResult = parser->GetMainError();
    if (m_lastParserResult == VARPARSER_UNDEFINED_INDEXES) {
        expression = parser->GetParsedString();
        if (m_mainWnd && askIndexValues)
            AskIndexes(*parser, expression);
        return nullptr;
    }
    if (m_lastParserResult != VARPARSER_CONTINUE)
        return nullptr;
    expression = parser->GetParsedString();
    const CPlcVar* var = m_gen->GetVariableAddress(expression);
    if (!var)
        m_lastParserResult = VARFIND_UNKNOWN;
    return var;
}

bool CWatchManager::CheckID()
{
    if (!m_manager)
        return false;
    CDebugSymbolTable* table = m_manager->GetDebugSymbolTable();
    return table && m_manager->GetComm()->IsConnected() && m_manager->GetTargetCodeId() == table->GetCodeID();
}

bool CWatchManager::CheckPlcStatus(plc_status_t& status)
{
    status = PLCSTATUS_NONE;
    if (!m_manager || !m_manager->GetDebugSymbolTable() || !m_manager->GetComm()->IsConnected())
        return false;
    const std::uint32_t target = m_manager->GetTargetCodeId();
    const bool same = target == m_manager->GetDebugSymbolTable()->GetCodeID();
    if (target == 0)
        status = PLCSTATUS_NO_APPLICATION;
    else if (!m_manager->IsPlcApplicationRunning())
        status = same ? PLCSTATUS_STOPPED_SAME : PLCSTATUS_STOPPED_OTHER;
    else
        status = same ? PLCSTATUS_RUNNING_SAME : PLCSTATUS_RUNNING_OTHER;
    return status == PLCSTATUS_RUNNING_SAME;
}

void CWatchManager::OnPrjChange(unsigned event, qe::LPARAM parameter)
{
    switch (event) {
    case prj::PRJEVT_PROJECT_CLOSING:
    case prj::PRJEVT_PROJECT_OPENED:
    case prj::PRJEVT_DISCONNECTED:
    case prj::PRJEVT_IMAGE_UPLOAD_BEGIN:
    case prj::PRJEVT_DOWNLOAD_REQUEST:
    case prj::PRJEVT_PROJECT_CREATED:
    case prj::PRJEVT_COMM_CONFIG_BEGIN:
    case prj::PRJEVT_SYMBOLS_UPDATE_BEGIN:
        Reset();
        break;
    case prj::PRJEVT_CONNECTED:
    case prj::PRJEVT_IMAGE_UPLOAD_END:
    case prj::PRJEVT_DOWNLOAD_END:
    case prj::PRJEVT_COMM_CONFIG_END:
    case prj::PRJEVT_SYMBOLS_UPDATE_END:
        if (!m_givenGen)
            RemoveAddressGen();
        else
            m_gen = nullptr;
        break;
    case prj::PRJEVT_BREAKPOINT_HIT:
        BreakpointChangeState(reinterpret_cast<const wchar_t*>(parameter), true);
        break;
    case prj::PRJEVT_RUN_RESUMED:
        PauseWatchThread();
        m_haltedPou.clear();
        m_haltedStack = -1;
        m_dirty = true;
        Run();
        break;
    default:
        break;
    }
}

void CWatchManager::BreakpointChangeState(const wchar_t* pouName, bool)
{
    PauseWatchThread();
    m_haltedPou.clear();
    m_haltedStack = -1;
    CDebugSymbolTable* table = m_manager ? m_manager->GetDebugSymbolTable() : nullptr;
    CCommManager* comm = Comm();
    if (table && comm && pouName) {
        const std::uint32_t stackVar = table->GetStackPointer();
        std::uint32_t stack = 0;
        if (stackVar != 0 && stackVar != 0xFFFFFFFFu && comm->ReadVar(&stack, stackVar, 4, 1))
            m_haltedStack = stack;
        m_haltedPou = table->GetPOUPath(table->FindPOU(pouName, 0));
    }
    m_dirty = true;
    Run();
}

// ---- the thread

bool CWatchManager::GetError() const
{
    return m_thread && m_thread->m_error.load();
}

bool CWatchManager::IsThreadPaused() const
{
    return !m_thread || m_thread->m_pauseAck.load();
}

void CWatchManager::PauseWatchThread()
{
    if (!m_thread || !m_thread->IsRunning())
        return;
    m_thread->m_pauseRequest.store(true);
    // The thread acknowledges at its next cycle; a stuck target holds it at most one read long.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m_thread->m_pauseAck.load() && m_thread->IsRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void CWatchManager::StartWatchThread()
{
    CCommManager* comm = Comm();
    if (m_records.empty() || !comm || !comm->IsConnected()) {
        AltTraceIn0(kTraceWatch, L"WATCH thread not statred because of no elements or not connected");
        StopWatchThread();
        return;
    }
    if (m_thread) {
        AltTraceIn0(kTraceWatch, L"WATCH thread already active");
        m_thread->m_pauseRequest.store(false);
        return;
    }
    AltTraceIn0(kTraceWatch, L"WATCH starting new thread");
    m_thread = std::make_unique<CWatchThread>(&m_windows, m_notification);
    m_thread->SetCallbackMsg(m_callback, m_callbackContext);
    m_thread->m_records = &m_records;
    m_thread->m_triggers = &m_triggers;
    m_thread->m_manager = m_manager;
    m_thread->m_comm = comm;
    m_thread->m_blockReads = m_blockReads;
    const unsigned projectPeriod = unsigned(std::max(1, m_manager->GetWorkspace().Get_WatchRefresh()));
    m_thread->m_period.store(m_refreshOverride ? m_refreshOverride : projectPeriod);
    m_thread->m_recordPause.store(
        m_recordPause ? m_recordPause : unsigned(std::max(0, m_manager->GetWorkspace().Get_WatchVarSleepRefr())));
    m_thread->Start();
    AltTraceIn0(kTraceWatch, L"WATCH new thread started");
}

void CWatchManager::RestartWatchThread()
{
    if (m_thread && m_manager && m_manager->IsOpen() && m_manager->GetComm()->IsConnected())
        m_thread->m_pauseRequest.store(false);
}

void CWatchManager::StopWatchThread()
{
    if (!m_thread) {
        AltTraceIn0(kTraceWatch, L"WATCH no thread to stop");
        return;
    }
    m_thread->m_stop.store(true);
    m_thread->WaitEnd(10, 100, false);
    m_thread.reset();
    AltTraceIn0(kTraceWatch, L"WATCH thread stopped");
}

bool CWatchManager::IsMergeable(const WV_ITEM& item) const
{
    return item.d.varIndexCount == 0 && !item.d.funcAccess && !item.d.dataBlock && !item.d.onStack && !item.trigger &&
           m_blockReads;
}

void CWatchManager::ReallocRecs()
{
    PauseWatchThread();
    m_records.clear();
    m_triggers.clear();
    CCommManager* comm = Comm();
    if (!comm) {
        ProgramError("WatchManager", __LINE__, L"no communication manager");
        return;
    }
    std::uint32_t packet = std::uint32_t(comm->GetMaxPacketSize() & 0xFFFF);
    if (m_maxRecordSize && m_maxRecordSize < packet)
        packet = m_maxRecordSize;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        WV_ITEM& item = m_items[i];
        item.value = nullptr;
        item.recordIndex = -1;
        if (item.held || !item.enabled)
            continue;
        const std::uint32_t a = item.d.address, s = item.d.size;
        bool placed = false;
        // Plain items merge only with records of plain items: other records are filled by other reads.
        if (IsMergeable(item) && !item.d.indirect) {
            for (std::size_t r = 0; r < m_records.size() && !placed; ++r) {
                WV_ADDR& record = m_records[r];
                if (!record.plain)
                    continue;
                const std::uint32_t A = record.d.address, S = record.d.size;
                if (a >= A && a + s <= A + S) {
                    placed = true;
                } else if (a == A + S && S + s <= packet) {
                    record.d.size = std::uint16_t(S + s);
                    placed = true;
                } else if (a + s == A && S + s <= packet) {
                    record.d.address = a;
                    record.d.size = std::uint16_t(S + s);
                    placed = true;
                } else if (a + s < A) {
                    WV_ADDR fresh;
                    fresh.d = item.d;
                    fresh.d.valid = true;
                    fresh.d.baseResolved = false;
                    fresh.creator = int(i);
                    fresh.plain = true;
                    m_records.insert(m_records.begin() + std::ptrdiff_t(r), std::move(fresh));
                    placed = true;
                }
            }
        }
        if (placed)
            continue;
        WV_ADDR record;
        record.d = item.d;
        record.d.onStack = false;
        record.d.baseResolved = false;
        record.creator = int(i);
        record.trigger = item.trigger;
        record.plain = IsMergeable(item) && !item.d.indirect;
        const bool inHaltedPou = m_haltedStack >= 0 && !m_haltedPou.empty() &&
                                 item.fullPath.compare(0, m_haltedPou.size(), m_haltedPou) == 0;
        if (item.d.onStack && !item.trigger) {
            record.d.valid = inHaltedPou;
            record.d.address = inHaltedPou ? std::uint32_t(item.d.frameOffset + std::uint32_t(m_haltedStack)) : 0;
        } else {
            record.d.valid = true;
        }
        for (int k = 0; k < 3; ++k) {
            record.index[k] = item.index[k];
            if (item.index[k].onStack && !item.trigger && inHaltedPou)
                record.index[k].address = std::uint32_t(item.index[k].frameOffset + std::uint32_t(m_haltedStack));
            record.index[k].valid = record.d.valid && (item.index[k].valid || item.index[k].constant);
        }
        m_records.push_back(std::move(record));
    }
    for (const WV_ITEM& item : m_items)
        if (item.trigger != nullptr && !item.held && item.enabled)
            m_triggers[item.trigger].store(0);
    for (WV_ADDR& record : m_records)
        record.buffer.assign(std::max<std::size_t>(record.d.size, 8), 0);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        WV_ITEM& item = m_items[i];
        if (item.held || !item.enabled)
            continue;
        const bool ownRecord = !IsMergeable(item) || item.d.indirect;
        for (std::size_t r = 0; r < m_records.size(); ++r) {
            WV_ADDR& record = m_records[r];
            const bool fits = ownRecord ? record.creator == int(i)
                                        : record.plain && item.d.address >= record.d.address &&
                                              item.d.address + item.d.size <= record.d.address + record.d.size;
            if (!fits)
                continue;
            item.recordIndex = int(r);
            item.value = record.buffer.data() + (ownRecord ? 0 : item.d.address - record.d.address);
            break;
        }
    }
    m_dirty = false;
    RestartWatchThread();
}

bool CWatchManager::ReadRecord(CCommManager& comm, WV_READ& d, std::uint8_t* buffer, bool blockReads)
{
    if (!d.valid)
        return false;
    if (d.constant) {
        std::memcpy(buffer, &d.constValue, 4);
        return true;
    }
    if (d.funcAccess) {
        if (!d.baseResolved) {
            std::uint32_t base = 0;
            if (!comm.ReadVar(&base, d.address, 4, 1))
                return false;
            d.address = base;
            d.baseResolved = true;
        }
        return comm.ReadVariable(buffer, d.address, std::uint32_t(d.indexValues[0]), std::uint32_t(d.indexValues[1]),
                                 std::uint32_t(d.indexValues[2]), d.type, d.size);
    }
    if (d.dataBlock)
        return comm.ReadDatablock(buffer, d.size, 0, d.dataBlockDesc, d.locVar);
    std::uint32_t pointer = 0;
    if (d.indirect && (!comm.ReadVar(&pointer, d.pointerAddress, 4, 1) || pointer == 0))
        return false;
    const std::uint32_t address = std::uint32_t(d.address + pointer + IndexOffset(d));
    if (!blockReads && d.type != TYVAR_STRING)
        return comm.ReadVar(buffer, address, d.size, 1);
    return comm.ReadMemory(buffer, address, d.size);
}

bool CWatchManager::ReadAllRecords(CCommManager& comm, std::vector<WV_ADDR>& records, bool codeOk, bool blockReads,
                                   unsigned recordPause)
{
    bool ok = true;
    for (WV_ADDR& record : records) {
        if (record.trigger && !codeOk)
            continue;
        record.error = 0;
        for (int k = 0; k < record.d.varIndexCount && k < 3; ++k) {
            WV_READ& index = record.index[k];
            std::uint8_t bytes[8] = {};
            const bool read = ReadRecord(comm, index, bytes, blockReads);
            record.d.indexValues[k] =
                index.constant ? std::int32_t(index.constValue)
                               : std::int32_t(watch::ConvertValue(index.type, &comm, bytes, index.bitNumber,
                                                                  index.wholeValue, index.bitMask, index.size));
            record.error = read ? 0 : 1;
        }
        if (!record.error && !ReadRecord(comm, record.d, record.buffer.data(), blockReads))
            record.error = 1;
        ok = ok && !record.error;
        if (recordPause)
            std::this_thread::sleep_for(std::chrono::milliseconds(recordPause));
    }
    return ok;
}
