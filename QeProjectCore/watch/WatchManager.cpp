/*
 * Keeps the watched expressions of several windows, finds the place of each in target memory and
 * has a background thread read those places. AddItem resolves an expression and appends a WV_ITEM;
 * ReallocRecs then groups the enabled items into read records and points each item's value into a
 * record's buffer. The thread works on the manager's own window, record and trigger maps through
 * pointers, so it is paused before they change. Changes to the list mark it dirty, and Run
 * rebuilds the records before it starts or resumes the thread. Project events drop the items or
 * the address generator once their addresses may no longer hold.
 */
#include "QeProjectCore/watch/WatchManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "QeBase/ProgramError.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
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
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"

namespace {
constexpr unsigned kTraceWatch = 0x1000;
constexpr unsigned kIconError = 0x10, kIconExclamation = 0x30, kIconInformation = 0x40;
// Counted without the terminator: 17 characters pass, while 18 are refused by SetItemFormat and
// replaced by the type's default in AddPlcObject.
constexpr unsigned kMaxFormatLength = 17;

// Converts one wchar_t at a time under the current C locale, so the length stays the same and
// positions in the text still hold.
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
    // The sum is kept in 64 bits because a product of two 32-bit numbers can exceed an int. Values
    // 2 and 3 with strides 40 and 4 give 2 * 40 + 3 * 4 = 92 bytes.
    std::int64_t offset = 0;
    for (int i = 0; i < d.varIndexCount && i < 3; ++i)
        offset += std::int64_t(d.indexValues[i]) * d.indexStrides[i];
    return offset;
}
} // namespace

CWatchManager::CWatchManager(unsigned notificationMessage) : m_notification(notificationMessage) {}

CWatchManager::~CWatchManager()
{
    // The thread holds pointers to members of this object, so it has to end before they are
    // destroyed.
    Reset();
}

// ---- windows

void CWatchManager::SetMainWnd(qe::MessageTarget* window, unsigned indexQuestion, unsigned instanceQuestion)
{
    // This window answers the questions that come up while a name is resolved; a negative result
    // of Send means a refusal. Without it, a choice between several instances counts as refused
    // and open indexes stay open.
    m_mainWnd = window;
    m_indexQuestion = indexQuestion;
    m_instanceQuestion = instanceQuestion;
}

void CWatchManager::AddWnd(qe::MessageTarget* window)
{
    PauseWatchThread();
    // The value is the window's message flag. Adding a known window again sets it back to true and
    // makes no second entry.
    m_windows[window] = true;
    // This resumes a thread that already exists; the first start is left to Run.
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
    // Triggers counted on behalf of this window go with it. The iterator returned by erase is used
    // because the erased one is no longer valid.
    for (auto it = m_countedTriggers.begin(); it != m_countedTriggers.end();)
        it = it->second == window ? m_countedTriggers.erase(it) : std::next(it);
    // With the last window gone nobody is left to notify, so the thread, the items and the address
    // generator are dropped as well.
    if (m_windows.empty()) {
        Reset();
        return;
    }
    // The index advances past kept items only, because a removal moves the next item into the same
    // position.
    for (int i = 0; i < int(m_items.size());) {
        if (m_items[std::size_t(i)].window == window)
            RemoveItem(i);
        else
            ++i;
    }
    // Removed items leave stale records behind, so they are rebuilt here without waiting for Run;
    // this also lets the thread go on.
    ReallocRecs();
}

bool CWatchManager::MsgFlagActive(qe::MessageTarget* window)
{
    return m_thread && m_thread->GetMsgFlag(window);
}

void CWatchManager::ResetMsgFlag(qe::MessageTarget* window)
{
    // The reset state is true, the same value AddWnd gives a new window.
    if (m_thread)
        m_thread->SetMsgFlag(window, true);
}

void CWatchManager::SendMsgToWnd(unsigned message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    // The flag in the map is not consulted here: a window gets the message even if its flag is
    // down.
    for (const auto& [window, armed] : m_windows)
        if (window)
            window->Send(message, wParam, lParam);
}

void CWatchManager::SetCallbackMsg(CWndTask::MsgCallback callback, void* context)
{
    // Kept as well as passed on, so that StartWatchThread can hand it to a thread created later.
    m_callback = callback;
    m_callbackContext = context;
    if (m_thread)
        m_thread->SetCallbackMsg(callback, context);
}

unsigned CWatchManager::GetRefreshRate() const
{
    // The rate lives in the thread: without one the result is 0, even if SetRefreshRate has stored
    // a value for the next thread.
    return m_thread ? m_thread->m_period.load() : 0;
}

void CWatchManager::SetRefreshRate(unsigned milliseconds)
{
    // Remembered for threads started later, where 0 stands for the project's own period. A running
    // thread takes the new number at once.
    m_refreshOverride = milliseconds;
    if (m_thread)
        m_thread->m_period.store(milliseconds);
}

void CWatchManager::SetAddressGen(CAddressGen* generator)
{
    m_givenGen = generator;
    // GetAddressGen returns early while m_gen is set, so it must be cleared for the new generator
    // to be picked up at the next lookup.
    RemoveAddressGen();
}

void CWatchManager::SetGlobalVars(const CPlcObjList* globals)
{
    m_givenGlobals = globals;
    // The globals are chosen together with the generator in GetAddressGen, so dropping the
    // generator is what brings the new list into use.
    RemoveAddressGen();
}

// ---- items

WV_ITEM& CWatchManager::Item(int index)
{
    // Callers must not keep an index across a removal: the items behind the removed one move down
    // by one.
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

void CWatchManager::SetItemUserData(int index, void* data)
{
    Item(index).userData = data;
}

void CWatchManager::SetItemPrevValue(int index, double value)
{
    Item(index).prevValue = value;
}

void CWatchManager::SetItemPrevImage(int index, int image)
{
    Item(index).prevImage = image;
}

bool CWatchManager::SetItemFormat(int index, const std::wstring& format)
{
    WV_ITEM& item = Item(index);
    if (format.empty() || format.size() > kMaxFormatLength || !IsValidWatchFormat(item.d.type, format.c_str()))
        return false;
    // The format plays no part in reading the target, so the thread is not paused and the records
    // stay as they are.
    item.format = format;
    return true;
}

CCommManager* CWatchManager::Comm() const
{
    return m_manager ? m_manager->GetComm() : nullptr;
}

void CWatchManager::ShowMessage(unsigned number, unsigned icon, const std::wstring& argument)
{
    const std::wstring text =
        argument.empty() ? qe::store::LoadString(number) : qe::store::FormatString(number, argument.c_str());
    // Without a manager there is no one to show a message box, so the text goes to the program
    // error handler instead.
    if (!m_manager) {
        ProgramError("WatchManager", __LINE__, text.c_str());
        return;
    }
    const wchar_t* caption = icon == kIconInformation ? L"Info" : L"";
    m_manager->MessageBoxW(text.c_str(), caption, icon);
}

// Expression and scope are in-out: they may be capitalised here and rewritten by FindSymbol to the
// names that resolved. The result is false for an empty or unresolved expression and for a
// duplicate, but true if a duplicate merely gains a new owner.
bool CWatchManager::AddItem(qe::MessageTarget* window, std::wstring& expression, std::wstring& scope, void* owner,
                            bool chooseInstance, bool quiet, CRealDebug* trigger, bool skipDuplicateCheck,
                            const wchar_t* format, bool askIndexValues)
{
    if (expression.empty())
        return false;
    // Stays in force after this call, so later lookups and GetValidSymbolTable follow the setting
    // of the last AddItem.
    m_quiet = quiet;
    // Names are stored in capitals where case does not count, which lets the comparisons below and
    // in FindItemIndex be exact.
    if (!CPlcObject::GetCaseSensitivity()) {
        expression = Upper(expression);
        scope = Upper(scope);
    }
    if (!skipDuplicateCheck) {
        // With scope "MAIN" and "X" this is "MAIN.X". An item without a scope has plain "X" as its
        // full path, which ".X" cannot match, so the second comparison below handles an empty or
        // global scope.
        const std::wstring fullName = scope + L"." + expression;
        for (WV_ITEM& item : m_items) {
            if (item.window != window || item.expression != expression)
                continue;
            if (item.fullPath != fullName &&
                !(item.fullPath == expression && (scope.empty() || EqualNoCase(scope, L"global"))))
                continue;
            // A duplicate is refused if no owner is given, if the item has no owner list or if
            // this owner is already in it. Another owner shares the item instead of causing a
            // second read.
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
        // A trigger item watches the copy the trigger makes, not the variable itself, so it takes
        // its own path. "global" is no part of a variable's path and is left out of the name.
        const std::wstring lookup =
            scope.empty() || EqualNoCase(scope, L"global") ? expression : scope + L"." + expression;
        return AddTriggerItem(window, expression, lookup, owner, trigger, format, askIndexValues);
    }
    std::unique_ptr<CPlcOprRef> reference =
        FindSymbol(table, expression, scope, chooseInstance, true, askIndexValues);
    if (!reference || !reference->GetVar())
        return false;
    return AddPlcObject(table, *reference, expression, scope, owner, window, nullptr, format);
}

// Resolves a name in one of two ways: through the symbol table's instance list, with the address
// generator as fallback, or by the generator alone. On success expression and scope name what was
// found; on failure the user gets a message unless m_quiet is set or an index question is open.
std::unique_ptr<CPlcOprRef> CWatchManager::FindSymbol(CDebugSymbolTable* table, std::wstring& expression,
                                                      std::wstring& scope, bool throughInstances, bool askInTable,
                                                      bool askInAddressGen)
{
    std::unique_ptr<CPlcOprRef> reference;
    // The path that resolved: its part before the expression is the scope the caller gets back.
    std::wstring lookup = expression;
    if (throughInstances && table) {
        bool reported = false;
        reference = FindInSymbolTable(*table, expression, scope, askInTable, askInAddressGen, reported);
        // The user turned down the choice of an instance. Falling back to the bare name would then
        // watch something that was not picked, so the search ends without a further message.
        if (reported)
            return nullptr;
        // Built from expression and scope after the call, because FindInSymbolTable may have
        // replaced both with the chosen instance.
        lookup = CDebugSymbolTable::VarPath(expression, scope);
        if (!reference) {
            lookup = expression;
            reference = FindInAddressGen(lookup, askInAddressGen);
        }
    } else {
        if (!scope.empty() && !EqualNoCase(scope, L"global"))
            lookup = scope + L"." + expression;
        reference = FindInAddressGen(lookup, askInAddressGen);
        // The bare name is a second try, except while indexes are undefined: another lookup would
        // overwrite m_lastParserResult, which decides what happens below.
        if (!reference && lookup != expression && m_lastParserResult != VARPARSER_UNDEFINED_INDEXES) {
            lookup = expression;
            reference = FindInAddressGen(lookup, askInAddressGen);
        }
    }
    if (!reference) {
        // The index question may have rewritten the expression: the caller sees it.
        if (m_lastParserResult == VARPARSER_UNDEFINED_INDEXES) {
            // Takes the scope off again if the lookup carried it: with scope "MAIN", "MAIN.ARR[2]"
            // goes back as "ARR[2]". Otherwise the next attempt would put the scope in front
            // twice.
            expression = lookup.size() > expression.size() && !scope.empty() && !throughInstances &&
                                 lookup.compare(0, scope.size() + 1, scope + L".") == 0
                             ? lookup.substr(scope.size() + 1)
                             : lookup;
            return nullptr;
        }
        if (!m_quiet) {
            if (throughInstances && m_lastParserResult == VARFIND_AMBIGUOUS)
                ShowMessage(20123, kIconExclamation);
            else if (throughInstances && m_lastParserResult == VARFIND_UNKNOWN)
                ShowMessage(20121, kIconExclamation, expression);
            else
                ShowMessage(20119, kIconExclamation, expression);
        }
        return nullptr;
    }
    const CPlcObject* object = reference->GetRefObj();
    if (!object || (object->GetObjType() != PLCOBJ_VAR && object->GetObjType() != PLCOBJ_CONSTREF)) {
        if (!m_quiet)
            ShowMessage(20120, kIconError);
        return nullptr;
    }
    // The expression may have been rewritten (index values filled in); the scope is what precedes it.
    if (lookup.size() > expression.size() && lookup.compare(lookup.size() - expression.size(), std::wstring::npos,
                                                            expression) == 0) {
        // "MAIN.T.X" with expression "X" leaves "MAIN.T.", and without the trailing dot the scope
        // is "MAIN.T".
        scope = lookup.substr(0, lookup.size() - expression.size());
        if (!scope.empty() && scope.back() == L'.')
            scope.pop_back();
    } else {
        // The name resolved as it stands, so a scope passed in by the caller did not contribute
        // and must not be reported back.
        scope.clear();
    }
    return reference;
}

std::unique_ptr<CPlcOprRef> CWatchManager::FindInSymbolTable(CDebugSymbolTable& table, std::wstring& expression,
                                                             std::wstring& scope, bool, bool askIndexValues,
                                                             bool& reported)
{
    // Becomes true in one case, a refused choice between instances. Other failures leave it false,
    // and FindSymbol then tries the address generator.
    reported = false;
    std::vector<std::wstring> paths;
    std::vector<CVarParser*> parsers;
    if (!table.GetInstancesList(paths, parsers, expression, scope) || paths.empty()) {
        table.ResetInstanceList();
        return nullptr;
    }
    // Several instances: the user picks one (instance question); the chosen path names the variable.
    long chosen = 0;
    if (paths.size() > 1) {
        // Send returns the index of the chosen path. The window gets raw pointers to the local
        // list and to the expression, which it may use during the call but not keep.
        chosen = m_mainWnd ? long(m_mainWnd->Send(m_instanceQuestion, reinterpret_cast<qe::WPARAM>(&paths),
                                                  reinterpret_cast<qe::LPARAM>(expression.c_str())))
                           : -1;
        if (chosen < 0 || chosen >= long(paths.size())) {
            table.ResetInstanceList();
            reported = true;
            return nullptr;
        }
    }
    std::wstring path = paths[std::size_t(chosen)];
    table.ResetInstanceList();
    std::unique_ptr<CPlcOprRef> reference = FindInAddressGen(path, askIndexValues);
    if (!reference)
        return nullptr;
    std::wstring var, split;
    // The chosen path is split into variable and scope for the caller. If it cannot be split, the
    // whole path becomes the expression and the scope is empty.
    if (table.SplitVarPath(path, var, split)) {
        expression = var;
        scope = split;
    } else {
        expression = path;
        scope.clear();
    }
    return reference;
}

// Turns a resolved reference into an item in the order pointer, subscripts, variable. The order
// matters because all three address queries write to the same local variables, and the variable's
// own result has to come last.
bool CWatchManager::AddPlcObject(CDebugSymbolTable*, const CPlcOprRef& reference, const std::wstring& expression,
                                 std::wstring scope, void* owner, qe::MessageTarget* window, CRealDebug* trigger,
                                 const wchar_t* format)
{
    const CPlcVar* found = reference.GetVar();
    const CPlcObject* object = reference.GetRefObj();
    // GetAddressGen also makes sure that m_gen is set for the calls below. More than three
    // subscripts are refused because the read description has room for three.
    if (!GetAddressGen() || !found || !object ||
        (object->GetObjType() != PLCOBJ_VAR && object->GetObjType() != PLCOBJ_CONSTREF) ||
        reference.GetNumIndexes() > 3)
        return false;
    const CPlcVar& var = *found;
    CCommManager* comm = Comm();
    WV_ITEM item;
    // A held item shows its declared value; ReallocRecs gives it no record, so the target is not
    // read for it.
    item.held = var.GetAttribute() == ATTVAR_CONSTANT || object->GetObjType() == PLCOBJ_CONSTREF;
    item.access = var.GetAccessFlags();
    unsigned long address = 0, size = 0, mask = 0;
    long frameOffset = 0;
    int bit = 0;
    bool whole = true, onStack = false;
    // Reached through a pointer: the pointer is read first.
    if (const CPlcOprRef* pointerOperand = reference.GetPointerOpr()) {
        // ReadRecord fetches the pointer from a fixed address with a 4-byte read. A pointer on the
        // stack, one packed into bits or one of another size would not fit that and is refused.
        const CPlcVar* pointer = pointerOperand->GetVar();
        if (!pointer || pointer->GetObjType() != PLCOBJ_VAR || !pointer->IsReference() ||
            !m_gen->GetDataAddress(pointer, 0, address, frameOffset, size, bit, whole, onStack, mask) || onStack ||
            !whole || size != 4)
            return false;
        item.d.indirect = true;
        item.d.pointerAddress = std::uint32_t(address);
    }
    // Without a communication manager the variable's own property decides alone.
    item.d.funcAccess = var.IsFunctionAccess() && (!comm || comm->AccessFunctionEnable());
    const CLocVar& location = var.GetLocation();
    // Kinds that need custom access are read by data block instead of by address; if no block is
    // found, the item stays an ordinary memory read.
    if (comm && location.GetKind() != 0 && comm->CustomAccessRequired(std::uint8_t(location.GetKind()))) {
        CDataBlock block;
        if (m_gen->FindDataBlock(CDataBlock::ClassOfKind(location.GetKind()), location.GetDataBlock(), block)) {
            item.d.dataBlock = true;
            item.d.dataBlockDesc = block;
            item.d.locVar = location;
        }
    }
    // Variable subscripts: each index variable is read before the element, which lies value times stride
    // bytes after element 0.
    for (std::size_t k = 0; k < reference.GetNumIndexes(); ++k) {
        const CPlcIndexRef* index = reference.GetIndex(k);
        const CPlcVar* indexVar = index ? index->GetRefVar() : nullptr;
        if (!indexVar)
            break;
        WV_READ& sub = item.index[k];
        ++item.d.varIndexCount;
        item.d.indexStrides[k] = index->GetAbsMulFactor();
        item.d.indexLimits[k] = index->GetDimCount();
        sub.funcAccess = indexVar->IsFunctionAccess() && (!comm || comm->AccessFunctionEnable());
        sub.type = indexVar->GetTypeClass();
        m_gen->GetBoolValues(sub.falseValue, sub.trueValue);
        if (indexVar->GetAttribute() == ATTVAR_CONSTANT) {
            // A constant subscript needs no address: ReadRecord copies constValue, which is 0 if
            // the declaration has no initial value.
            sub.constant = true;
            sub.constValue =
                indexVar->GetInit().GetCount() > 0 ? std::uint32_t(std::int64_t(indexVar->GetInit()[0].Value)) : 0;
            sub.valid = true;
            continue;
        }
        if (!m_gen->GetDataAddress(indexVar, 0, address, frameOffset, size, bit, whole, onStack, mask))
            return false;
        sub.address = std::uint32_t(address);
        sub.frameOffset = std::uint32_t(frameOffset);
        sub.size = std::uint16_t(size);
        // The field is unsigned, so a negative bit number is stored as 0; converted directly, -1
        // would become 65535.
        sub.bitNumber = std::uint16_t(bit < 0 ? 0 : bit);
        sub.wholeValue = whole;
        sub.onStack = onStack;
        sub.bitMask = std::uint32_t(mask);
        sub.valid = true;
    }
    m_gen->GetBoolValues(item.d.falseValue, item.d.trueValue);
    // The locals still describe the pointer or the last subscript. A constant is accepted even if
    // the query below fails, and it would then carry those leftovers.
    address = size = mask = 0;
    frameOffset = 0;
    bit = 0;
    whole = true;
    onStack = false;
    // A constant shows its declared value: it needs no place of its own.
    if (!m_gen->GetDataAddress(&var, 0, address, frameOffset, size, bit, whole, onStack, mask) && !item.held)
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
    // A string is fetched in one packet, so its size is cut to fit: 255 bytes with a packet of 240
    // become 240. A packet size of 0 sets no limit.
    if (item.d.type == TYVAR_STRING && comm) {
        const unsigned long packet = comm->GetMaxPacketSize() & 0xFFFF;
        if (packet && item.d.size > packet)
            item.d.size = std::uint16_t(packet);
    }
    if (item.held && var.GetInit().GetCount() > 0)
        item.heldValue = var.GetInit()[0].Value;
    // An unsuitable or overlong format does not make the call fail; the type's default takes its
    // place.
    item.format =
        format && *format && IsValidWatchFormat(item.d.type, format) && std::wcslen(format) <= kMaxFormatLength
            ? std::wstring(format)
            : std::wstring(watch::DefaultFormat(item.d.type));
    const std::wstring path = scope.empty() ? var.GetName() : CDebugSymbolTable::VarPath(expression, scope);
    item.fullPath = scope.empty() ? expression : path;
    // The list exists only if an owner is given. A missing list matches whichever owner is
    // searched for in FindItemIndex by name.
    if (owner)
        item.owners = std::make_unique<std::vector<void*>>(1, owner);
    if (const CPlcObject* base = var.GetBaseObject(); base && base->GetObjType() == PLCOBJ_ENUM)
        item.enumType = dynamic_cast<const CPlcEnum*>(base);
    if (!AddResolvedItem(window, expression, item))
        return false;
    // AddResolvedItem does not copy the trigger, so it is set on the item just appended.
    m_items.back().trigger = trigger;
    return true;
}

bool CWatchManager::AddResolvedItem(qe::MessageTarget* window, const std::wstring& expression, const WV_ITEM& from)
{
    // The thread is not resumed here: the records do not match the items again until Run has
    // rebuilt them.
    PauseWatchThread();
    // Copied field by field because the owner list is held by a unique_ptr. The buffer pointer and
    // record index are left out, as ReallocRecs assigns them.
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
    // AddVar puts the place of the trigger's copy into this variable, and the item is built from
    // that address. The type given here counts for the accumulator; a variable replaces the whole
    // object below.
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
        // The path is tried with its scope first and then as the bare expression. The one that
        // resolves is kept, since RemoveItem must hand the same name back to RemoveVar.
        path = lookup;
        std::unique_ptr<CPlcOprRef> reference = FindInAddressGen(path, askIndexValues);
        if (!reference && path != expression) {
            path = expression;
            reference = FindInAddressGen(path, askIndexValues);
        }
        const CPlcVar* var = reference ? reference->GetVar() : nullptr;
        if (!var || var->GetObjType() != PLCOBJ_VAR)
            return false;
        // A subscript that is a variable changes while the trigger copies: the copy has one place only.
        if (reference->GetNumIndexes() > 0) {
            if (!m_quiet)
                ShowMessage(20113, kIconError);
            return false;
        }
        // The trigger is given one fixed source address, which a value behind a pointer does not
        // have.
        if (reference->GetPointerOpr() != nullptr)
            return false;
        unsigned long address = 0, size = 0, mask = 0;
        long frameOffset = 0;
        int bit = 0;
        bool whole = true, onStack = false;
        if (!m_gen->GetDataAddress(var, 0, address, frameOffset, size, bit, whole, onStack, mask))
            return false;
        // The trigger gets a copy that carries the resolved absolute address and no location, so
        // the project's variable stays unchanged.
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
    // After AddVar this is the address in the trigger's data block, no longer that of the source
    // variable.
    item.d.address = sample.GetAddr().GetAbsoluteAddress();
    // A type of less than 8 bits divides to 0 and is raised to one byte, while 32 bits give 4.
    // LREAL is set to 8 bytes directly.
    item.d.size = std::uint16_t(item.d.type == TYVAR_LREAL ? 8 : std::max(1, CPlcType::NumBits(item.d.type) / 8));
    m_gen->GetBoolValues(item.d.falseValue, item.d.trueValue);
    // An empty format makes AddResolvedItem take the default of the type.
    item.format = format != nullptr ? format : L"";
    item.fullPath = path;
    if (owner)
        item.owners = std::make_unique<std::vector<void*>>(1, owner);
    if (!AddResolvedItem(window, expression, item))
        return false;
    // The mark has three effects: the record is not merged with others, it is skipped while
    // foreign code runs, and RemoveItem returns the word to the trigger.
    m_items.back().trigger = trigger;
    return true;
}

void CWatchManager::CountTrigger(CRealDebug* trigger, qe::MessageTarget* window, bool counted)
{
    if (!trigger)
        return;
    // Lets a trigger without items be counted too. The entry reaches m_triggers at the next
    // ReallocRecs, provided its window is still registered.
    if (counted)
        m_countedTriggers[trigger] = window;
    else
        m_countedTriggers.erase(trigger);
    m_dirty = true;
}

std::uint32_t CWatchManager::GetTriggerCounter(CRealDebug* trigger) const
{
    const auto found = m_triggers.find(trigger);
    // A trigger that is not in the map gives all ones, the same result as for a target that runs
    // another application.
    return found != m_triggers.end() ? found->second.load() : 0xFFFFFFFFu;
}

void CWatchManager::RemoveItem(int index)
{
    WV_ITEM& item = Item(index);
    PauseWatchThread();
    if (item.trigger != nullptr) {
        const bool accumulator = EqualNoCase(item.fullPath, CRealDebug::kAccumulator);
        // The trigger's word is given back while fullPath still exists, as that is the name it was
        // added under. The accumulator goes by its fixed spelling, because AddItem may have
        // capitalised it.
        if (!item.trigger->RemoveVar(accumulator ? CRealDebug::kAccumulator : item.fullPath)) {
            // Without a manager the item stays in the list; with one the user gets a message and
            // the item is removed all the same.
            if (!m_manager) {
                ProgramError("WatchManager", __LINE__, L"a trigger refused to give back an item's word");
                return;
            }
            ShowMessage(20112, kIconError);
        }
    }
    m_items.erase(m_items.begin() + index);
    m_dirty = true;
    // An empty list resets the manager as a whole: the thread stops, and the registered windows
    // and counted triggers are cleared too.
    if (m_items.empty())
        Reset();
}

void CWatchManager::RemoveItem(int index, void* owner)
{
    WV_ITEM& item = Item(index);
    // An item without an owner list belongs to nobody in particular and is not removed on behalf
    // of an owner.
    if (!item.owners)
        return;
    auto found = std::find(item.owners->begin(), item.owners->end(), owner);
    if (found == item.owners->end())
        return;
    // The last owner takes the item with it, which also returns a trigger's word; otherwise just
    // the owner's entry goes.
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
    // This removes the item outright, even if other owners share it; the overload with index and
    // owner gives up a single share.
    if (index >= 0)
        RemoveItem(index);
}

int CWatchManager::FindItemIndex(std::wstring expression, void* owner, qe::MessageTarget* window) const
{
    // AddItem stored the expression in capitals under the same setting, so the search text has to
    // be brought into that form.
    if (!CPlcObject::GetCaseSensitivity())
        expression = Upper(expression);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const WV_ITEM& item = m_items[i];
        if (item.window != window || item.expression != expression)
            continue;
        // Without an owner to search for, or without owners on the item, window and expression
        // decide. The scope is not compared, so the first item of that name is returned.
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
    // An unchanged state leaves the thread running and spares a rebuild of the records.
    if (item.enabled != enabled) {
        PauseWatchThread();
        item.enabled = enabled;
        m_dirty = true;
    }
}

bool CWatchManager::IsAccumulatorInList(qe::MessageTarget* window) const
{
    // Case is ignored because AddItem may have stored the name in capitals.
    return std::any_of(m_items.begin(), m_items.end(), [&](const WV_ITEM& item) {
        return item.window == window && EqualNoCase(item.expression, kAccumulator);
    });
}

bool CWatchManager::ForceReadAllVars()
{
    CCommManager* comm = Comm();
    if (!m_thread || !comm)
        return false;
    // Reads in the calling thread. The code check is passed as true, so trigger records are read
    // as well; one failed record makes the result false.
    return ReadAllRecords(*comm, m_records, true, m_blockReads, m_recordPause);
}

void CWatchManager::Run()
{
    // The records must be up to date before the thread runs on them. StartWatchThread creates the
    // thread or resumes it, or stops it if there is nothing to read.
    if (m_dirty)
        ReallocRecs();
    StartWatchThread();
    AltTraceInN(kTraceWatch, L"WATCH itArr %i, adrArr %i, wndMap %i, realdebugMap %i", int(m_items.size()),
                int(m_records.size()), int(m_windows.size()), 0);
}

void CWatchManager::Reset()
{
    // The thread goes first because the maps cleared below are the ones it works on. Settings such
    // as the callback, the refresh rate and a given generator outlive a reset.
    StopWatchThread();
    m_windows.clear();
    m_records.clear();
    m_triggers.clear();
    m_countedTriggers.clear();
    m_items.clear();
    RemoveAddressGen();
    m_haltedPou.clear();
    m_haltedStack = -1;
    m_dirty = false;
}

// ---- resolution

bool CWatchManager::GetAddressGen()
{
    // The generator is made at first use and kept until RemoveAddressGen or a project event drops
    // it.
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
        // A fresh generator knows no symbol: it places names by the symbol file the target runs with (the
        // manager reloads it, and this generator is dropped, at every download and symbols update).
        if (CDebugSymbolTable* table = m_manager->GetDebugSymbolTable()) {
            CSymbolTable& symbols = table->GetTable();
            m_gen->SetSymbolTable(&symbols);
            m_gen->SetCodeAddressedByWords(symbols.IsCodeAddressedByWords());
            m_gen->SetDataAddressedByWords(symbols.IsDataAddressedByWords());
        }
    }
    // Decides the way of reading: without it IsMergeable is false for every item, and values other
    // than strings are read one variable at a time.
    m_blockReads = m_gen->HasPCCompatibleMemoryOrganization();
    m_gen->SetServesDebugging(true);
    // The project's global variables: their constants are shown from their declarations.
    if (m_givenGlobals) {
        // A list set by SetGlobalVars takes precedence over a query of the project, which needs an
        // open project with a main module.
        m_globals = m_givenGlobals;
    } else if (m_manager && m_manager->IsOpen() && m_manager->GetMainModule()) {
        CPrjSymbols symbols(m_manager);
        symbols.SetFiltObjType(PLCOBJ_VAR);
        m_ownedGlobals.reset(symbols.Query(L"", L"Global vars"));
        m_globals = m_ownedGlobals.get();
    }
    return true;
}

void CWatchManager::RemoveAddressGen()
{
    m_gen = nullptr;
    m_ownedGen.reset();
    m_globals = nullptr;
    m_ownedGlobals.reset();
    // References built by FindInAddressGen were given raw pointers to these variables, so none may
    // be used after this point.
    m_madeVars.clear();
}

CDebugSymbolTable* CWatchManager::GetValidSymbolTable()
{
    if (!m_manager || !m_manager->IsOpen() || m_manager->IsDownloading())
        return nullptr;
    // A quiet caller gets the table even while disconnected; otherwise the user is told about the
    // missing connection and the lookup ends.
    if (m_manager->GetComm()->IsConnected() || m_quiet)
        return m_manager->GetDebugSymbolTable();
    ShowMessage(20115, kIconExclamation);
    return nullptr;
}

bool CWatchManager::AskIndexes(CVarParser& parser, std::wstring& expression)
{
    std::vector<std::wstring> placeholders;
    parser.GetUndefinedIndexes(placeholders);
    // The window fills in the list in place during the call, and a negative answer cancels.
    // Callers must check m_mainWnd before they come here.
    const long answer = long(m_mainWnd->Send(m_indexQuestion, reinterpret_cast<qe::WPARAM>(&placeholders), 0));
    if (answer < 0 || !parser.ReplaceUndefinedIndexes(placeholders))
        return false;
    expression = parser.GetParsedString();
    return true;
}

void CWatchManager::AskForUnresolvedIndexes(std::wstring& expression)
{
    // The found reference is not needed: what counts is that the answer to the index question is
    // written into the expression.
    FindInAddressGen(expression, true);
}

CPlcVar* CWatchManager::Keep(std::unique_ptr<CPlcVar> var)
{
    // Each variable sits behind its own unique_ptr, so the returned pointer stays valid when the
    // container grows, until it is cleared.
    m_madeVars.push_back(std::move(var));
    return m_madeVars.back().get();
}

const CPlcVar* CWatchManager::GlobalConstant(const std::wstring& name) const
{
    if (!m_globals)
        return nullptr;
    const bool sensitive = CPlcObject::GetCaseSensitivity();
    for (CPlcObject* object : *m_globals) {
        const auto* var = dynamic_cast<const CPlcVar*>(object);
        if (var && var->IsConstant() && (sensitive ? var->GetName() == name : EqualNoCase(var->GetName(), name)))
            return var;
    }
    return nullptr;
}

CPlcVar* CWatchManager::PlacedVariable(const std::wstring& expression)
{
    CPlcVar* var = m_gen->GetVariableAddress(expression);
    // A global constant has no value in target memory (nothing initialises it): its declaration gives it.
    const CPlcVar* constant =
        expression.find_first_of(L".[^%") == std::wstring::npos ? GlobalConstant(expression) : nullptr;
    if (!constant)
        return var;
    // A copy is changed, not the generator's variable or the declaration. If the generator knows
    // no place for the constant, the declaration itself is the basis.
    auto made = std::make_unique<CPlcVar>(var ? *var : *constant);
    made->SetAttribute(ATTVAR_CONSTANT);
    made->GetInit() = constant->GetInit();
    return Keep(std::move(made));
}

// Handles three forms in turn: a dereferenced pointer, an array with variable subscripts and a
// plain name. The first two resolve their parts by calling this method again with simpler text. On
// success the expression is rewritten in the parser's form; on failure m_lastParserResult tells
// FindSymbol what to report.
std::unique_ptr<CPlcOprRef> CWatchManager::FindInAddressGen(std::wstring& expression, bool askIndexValues)
{
    if (!GetAddressGen())
        return nullptr;
    const CVarParser parsed(expression);
    // Text that is not valid syntax passes both special forms and is judged by the generator's own
    // parser further down.
    if (parsed.GetMainError() != VARPARSER_SYNTAX && parsed.IsDereferenced()) {
        // "p^": the value p points at, read through p; p must be a pointer to an elementary type.
        m_lastParserResult = VARFIND_UNKNOWN;
        std::wstring pointerText = parsed.GetParsedString();
        // The text ends in "^", and without it names the pointer itself.
        pointerText.pop_back();
        std::unique_ptr<CPlcOprRef> pointerRef = FindInAddressGen(pointerText, false);
        const CPlcVar* pointer = pointerRef ? pointerRef->GetVar() : nullptr;
        if (!pointer || pointerRef->GetNumIndexes() > 0 || pointerRef->GetPointerOpr() || pointer->IsConstant() ||
            !pointer->GetType().IsPointer())
            return nullptr;
        const std::wstring pointed = pointer->GetType().GetPointedTypeName();
        const CPlcType pointedType(pointed);
        const int type = pointedType.GetTypeClass();
        // The pointed type must have a known size of its own, as it decides how many bytes are
        // read; structures and further pointers are refused.
        if (type == TYVAR_UNDEFINED || type == TYVAR_DERIVED || type == TYVAR_POINTER || type == TYVAR_REFERENCE ||
            CPlcType::NumBits(type) <= 0)
            return nullptr;
        auto target = std::make_unique<CPlcVar>(parsed.GetParsedString(), pointed);
        target->GetAddr().SetAbsoluteAddress(0); // the offset inside the pointed value
        // AddPlcObject insists on a pointer operand marked as a reference. The mark goes on a copy
        // so that the generator's variable keeps its state.
        auto pointerCopy = std::make_unique<CPlcVar>(*pointer);
        pointerCopy->SetReference(true);
        auto reference = std::make_unique<CPlcOprRef>(Keep(std::move(target)), parsed.GetParsedString());
        reference->SetPointerOpr(new CPlcOprRef(Keep(std::move(pointerCopy)), pointerText));
        expression = parsed.GetParsedString();
        m_lastParserResult = VARPARSER_CONTINUE;
        return reference;
    }
    if (parsed.GetMainError() != VARPARSER_SYNTAX && parsed.HasVariableSubscripts()) {
        // "arr[i]": element 0 of arr, with i read before each read and multiplied by the stride.
        m_lastParserResult = VARFIND_UNKNOWN;
        const std::vector<CVarParser::Part>& parts = parsed.GetParts();
        CSymbolTable* symbols = m_gen->GetSymbolTable();
        if (!symbols)
            return nullptr;
        // Collects the path with a 0 in place of each variable subscript: "A[1,I].B[J]" becomes
        // "A[1,0].B[0]", which has a fixed address.
        std::wstring baseText;
        struct Pending {
            std::wstring text;
            int dimCount, stride, level;
        };
        std::vector<Pending> pending;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            baseText += (p == 0 ? L"" : L".") + parts[p].name;
            if (parts[p].subscripts.empty())
                continue;
            std::wstring zeros;
            for (std::size_t k = 0; k < parts[p].subscripts.size(); ++k) {
                const std::wstring& subscript = parts[p].subscripts[k];
                zeros += (k == 0 ? L"" : L",") + (CVarParser::IsVariableSubscript(subscript) ? L"0" : subscript);
            }
            baseText += L"[" + zeros + L"]";
            if (std::none_of(parts[p].subscripts.begin(), parts[p].subscripts.end(), CVarParser::IsVariableSubscript))
                continue;
            // The array this part names: its dimensions and element size give the strides.
            CVarParser arrayParser(baseText);
            std::vector<CResolvedSymbol> found;
            // The array must be found once and without a bit number, because the strides count
            // whole bytes.
            if (symbols->Resolve(arrayParser, L"", found) != 0 || found.size() != 1 || found[0].symbol->bit >= 0)
                return nullptr;
            const CSymbol& array = *found[0].symbol;
            for (std::size_t k = 0; k < parts[p].subscripts.size() && k < array.dims.size(); ++k) {
                if (!CVarParser::IsVariableSubscript(parts[p].subscripts[k]))
                    continue;
                // A step in one dimension skips all elements of the later ones. For dimensions 3
                // and 4 with 2-byte elements the first subscript gets 2 * 4 = 8 and the second 2.
                std::int64_t stride = array.size;
                for (std::size_t later = k + 1; later < array.dims.size(); ++later)
                    stride *= array.dims[later];
                // The stride is passed on as an int, so a larger one is refused before it could be
                // cut off.
                if (stride > 0x7FFFFFFF)
                    return nullptr;
                pending.push_back({parts[p].subscripts[k], array.dims[k], int(stride), int(p)});
            }
        }
        if (pending.size() > std::size_t(CPlcOprRef::MaxIndexes))
            return nullptr;
        std::unique_ptr<CPlcOprRef> base = FindInAddressGen(baseText, false);
        if (!base || base->GetNumIndexes() > 0 || base->GetPointerOpr())
            return nullptr;
        // An index variable is looked for in the scopes the array lies in, innermost first ("MAIN.t.arr[i]":
        // "MAIN.t.i", "MAIN.i", then "i").
        for (const Pending& index : pending) {
            std::unique_ptr<CPlcOprRef> indexRef;
            // The level counts path parts from 0, so "arr" in "MAIN.t.arr[i]" has level 2. The
            // test starts at 3 and decrements before the body runs, which therefore sees 2, 1 and
            // 0 and stops at the first hit.
            for (std::size_t scopeParts = index.level + 1; scopeParts-- > 0 && !indexRef;) {
                std::wstring text = index.text;
                if (scopeParts > 0)
                    text = parsed.GetPath(scopeParts - 1) + L"." + index.text;
                // Scoped names that do not parse as ordinary paths are skipped, but the bare name
                // at 0 is tried regardless.
                if (scopeParts == 0 || CVarParser(text).GetMainError() == VARPARSER_CONTINUE)
                    indexRef = FindInAddressGen(text, false);
            }
            const CPlcVar* indexVar = indexRef ? indexRef->GetVar() : nullptr;
            // The index must be a plain integer variable or constant, because ReadRecord fetches
            // it in a single read without further subscripts or pointers.
            if (!indexVar || indexRef->GetNumIndexes() > 0 || indexRef->GetPointerOpr() ||
                !CPlcType::IsInteger(indexVar->GetTypeClass()))
                return nullptr;
            auto* subscript = new CPlcIndexRef(const_cast<CPlcVar*>(indexVar), index.text, index.dimCount, 1,
                                               index.stride);
            subscript->SetLevel(index.level);
            base->AddIndex(subscript);
        }
        base->SetText(parsed.GetParsedString());
        expression = parsed.GetParsedString();
        m_lastParserResult = VARPARSER_CONTINUE;
        return base;
    }
    std::unique_ptr<CVarParser> parser(m_gen->BuildParseList(expression));
    if (!parser)
        return nullptr;
    m_lastParserResult = parser->GetMainError();
    const CPlcVar* constant = expression.find_first_of(L".[^%") == std::wstring::npos
                                  ? GlobalConstant(parser->GetParsedString())
                                  : nullptr;
    if (m_lastParserResult == VARPARSER_UNDEFINED_INDEXES) {
        expression = parser->GetParsedString();
        if (m_mainWnd && askIndexValues)
            AskIndexes(*parser, expression);
        // Nothing is returned even after the user has answered: the values are in the expression
        // now, and the caller has to look it up again.
        return nullptr;
    }
    // A failed parse is not final for a global constant, whose declaration can supply the value
    // without the generator knowing the name.
    if (m_lastParserResult != VARPARSER_CONTINUE && !constant)
        return nullptr;
    if (m_lastParserResult == VARPARSER_CONTINUE)
        expression = parser->GetParsedString();
    CPlcVar* var = PlacedVariable(expression);
    if (!var) {
        // The text parsed but has no place, so the parser's success code is replaced by one that
        // leads to the right message.
        m_lastParserResult = VARFIND_UNKNOWN;
        return nullptr;
    }
    m_lastParserResult = VARPARSER_CONTINUE;
    return std::make_unique<CPlcOprRef>(var, expression);
}

bool CWatchManager::CheckID()
{
    if (!m_manager)
        return false;
    CDebugSymbolTable* table = m_manager->GetDebugSymbolTable();
    // The target is asked for its code id after the connection has been confirmed, and the result
    // is true if it equals the id in the symbol file.
    return table && m_manager->GetComm()->IsConnected() && m_manager->GetTargetCodeId() == table->GetCodeID();
}

bool CWatchManager::CheckPlcStatus(plc_status_t& status)
{
    status = PLCSTATUS_NONE;
    if (!m_manager || !m_manager->GetDebugSymbolTable() || !m_manager->GetComm()->IsConnected())
        return false;
    const std::uint32_t target = m_manager->GetTargetCodeId();
    const bool same = target == m_manager->GetDebugSymbolTable()->GetCodeID();
    // An id of 0 is read as no application and is tested first, so the comparison with the
    // project's id does not count in that case.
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
        // Addresses or connection are about to change, so items are dropped along with the thread
        // before they could be read at outdated places.
        Reset();
        break;
    case prj::PRJEVT_CONNECTED:
    case prj::PRJEVT_IMAGE_UPLOAD_END:
    case prj::PRJEVT_DOWNLOAD_END:
    case prj::PRJEVT_COMM_CONFIG_END:
    case prj::PRJEVT_SYMBOLS_UPDATE_END:
        // Items stay; what goes is the generator in use with the variables made for it, so the
        // next lookup builds on the current symbols.
        if (!m_givenGen) {
            RemoveAddressGen();
        } else {
            m_gen = nullptr;
            m_globals = nullptr;
            m_madeVars.clear();
        }
        break;
    case prj::PRJEVT_BREAKPOINT_HIT:
        BreakpointChangeState(reinterpret_cast<const wchar_t*>(parameter), true);
        break;
    case prj::PRJEVT_RUN_RESUMED:
        // The stack frame of the halt no longer exists once the target runs. The rebuild in Run
        // therefore marks items on the stack as unreadable.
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
    // The thread is held while the halt is recorded, and Run then rebuilds the records with
    // absolute addresses for the halted POU's stack variables.
    PauseWatchThread();
    m_haltedPou.clear();
    m_haltedStack = -1;
    CDebugSymbolTable* table = m_manager ? m_manager->GetDebugSymbolTable() : nullptr;
    CCommManager* comm = Comm();
    if (table && comm && pouName) {
        const std::uint32_t stackVar = table->GetStackPointer();
        std::uint32_t stack = 0;
        // The stack pointer is itself read from a 4-byte variable on the target. If its address is
        // 0 or all ones, or the read fails, m_haltedStack stays -1 and stack items remain
        // unreadable.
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
    // Having no thread counts as paused, since nothing reads in the background then.
    return !m_thread || m_thread->m_pauseAck.load();
}

void CWatchManager::PauseWatchThread()
{
    // Without a running thread nobody would acknowledge, and the loop below would have nothing to
    // wait for.
    if (!m_thread || !m_thread->IsRunning())
        return;
    m_thread->m_pauseRequest.store(true);
    // The thread acknowledges at its next cycle; a stuck target holds it at most one read long.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Ends at the acknowledgement, when the thread ends or after 30 seconds. No result is
    // returned; IsThreadPaused tells whether the thread has acknowledged.
    while (!m_thread->m_pauseAck.load() && m_thread->IsRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void CWatchManager::StartWatchThread()
{
    CCommManager* comm = Comm();
    // Counted triggers alone are reason enough for a thread. Without work or connection an
    // existing thread is stopped, not left idle.
    if ((m_records.empty() && m_triggers.empty()) || !comm || !comm->IsConnected()) {
        AltTraceIn0(kTraceWatch, L"WATCH thread not statred because of no elements or not connected");
        StopWatchThread();
        return;
    }
    if (m_thread) {
        AltTraceIn0(kTraceWatch, L"WATCH thread already active");
        // A thread that exists keeps its pointers and settings; withdrawing the pause request is
        // enough, as the records were rebuilt in place.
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
    // The project's number is raised to at least 1 while still signed, since a negative one would
    // turn into a huge unsigned period.
    const unsigned projectPeriod = unsigned(std::max(1, m_manager->GetWorkspace().Get_WatchRefresh()));
    m_thread->m_period.store(m_refreshOverride ? m_refreshOverride : projectPeriod);
    m_thread->m_recordPause.store(
        m_recordPause ? m_recordPause : unsigned(std::max(0, m_manager->GetWorkspace().Get_WatchVarSleepRefr())));
    // Comes last because the thread may use its fields as soon as it runs.
    m_thread->Start();
    AltTraceIn0(kTraceWatch, L"WATCH new thread started");
}

void CWatchManager::RestartWatchThread()
{
    // Resumes only while the project is open and the target connected; otherwise the pause request
    // stays in place.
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
    // The object is destroyed after this wait, because the running thread works on its members.
    m_thread->WaitEnd(10, 100, false);
    m_thread.reset();
    AltTraceIn0(kTraceWatch, L"WATCH thread stopped");
}

bool CWatchManager::IsMergeable(const WV_ITEM& item) const
{
    // Merged items share one plain memory read, so those with their own way of access are
    // excluded. Indirect reads are not tested here; callers add that condition.
    return item.d.varIndexCount == 0 && !item.d.funcAccess && !item.d.dataBlock && !item.d.onStack && !item.trigger &&
           m_blockReads;
}

// Builds the records in stages: place the items, set up the trigger counters, allocate the
// buffers, then connect items and buffers. Held and disabled items get no record.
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
    // m_maxRecordSize can lower the limit for merged records but not raise it above the packet
    // size; 0 leaves the packet size in force.
    if (m_maxRecordSize && m_maxRecordSize < packet)
        packet = m_maxRecordSize;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        WV_ITEM& item = m_items[i];
        // The old pointer led into a record that has just been cleared.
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
                // The item lies inside the record, so it is covered without a longer read.
                if (a >= A && a + s <= A + S) {
                    placed = true;
                } else if (a == A + S && S + s <= packet) {
                    // The item starts where the record ends: a record of 4 bytes at 100 and an
                    // item of 2 bytes at 104 become 6 bytes at 100.
                    record.d.size = std::uint16_t(S + s);
                    placed = true;
                } else if (a + s == A && S + s <= packet) {
                    // The item ends where the record starts, so the record's start moves down to
                    // the item's address.
                    record.d.address = a;
                    record.d.size = std::uint16_t(S + s);
                    placed = true;
                } else if (a + s < A) {
                    // The item ends below the record with a gap between them, so it gets a record
                    // of its own in front of this one.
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
        // The record works with an absolute address, which for stack items is computed below from
        // the halted frame.
        record.d.onStack = false;
        record.d.baseResolved = false;
        record.creator = int(i);
        record.trigger = item.trigger;
        record.plain = IsMergeable(item) && !item.d.indirect;
        const bool inHaltedPou = m_haltedStack >= 0 && !m_haltedPou.empty() &&
                                 item.fullPath.compare(0, m_haltedPou.size(), m_haltedPou) == 0;
        if (item.d.onStack && !item.trigger) {
            // A stack item can be read only while the target is halted in its POU. With frame
            // offset 8 and stack 0x20001000 the address is 0x20001008; a negative offset works
            // too, as the unsigned sum wraps round.
            record.d.valid = inHaltedPou;
            record.d.address = inHaltedPou ? std::uint32_t(item.d.frameOffset + std::uint32_t(m_haltedStack)) : 0;
        } else {
            record.d.valid = true;
        }
        for (int k = 0; k < 3; ++k) {
            record.index[k] = item.index[k];
            if (item.index[k].onStack && !item.trigger && inHaltedPou)
                record.index[k].address = std::uint32_t(item.index[k].frameOffset + std::uint32_t(m_haltedStack));
            // A subscript is read before its record, so it must not count as valid if the record
            // itself is not.
            record.index[k].valid = record.d.valid && (item.index[k].valid || item.index[k].constant);
        }
        m_records.push_back(std::move(record));
    }
    // Counters start again from 0 at each rebuild, and triggers whose items are all disabled are
    // left out unless they are counted separately below.
    for (const WV_ITEM& item : m_items)
        if (item.trigger != nullptr && !item.held && item.enabled)
            m_triggers[item.trigger].store(0);
    for (const auto& counted : m_countedTriggers)
        if (m_windows.count(counted.second))
            m_triggers[counted.first].store(0);
    // Buffers are sized after merging because records grow while items are placed. Each has at
    // least 8 bytes, even for a value of one byte.
    for (WV_ADDR& record : m_records)
        record.buffer.assign(std::max<std::size_t>(record.d.size, 8), 0);
    // A second pass is needed because insertions in the first one shift the positions of later
    // records; positions and buffers are final from here on.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        WV_ITEM& item = m_items[i];
        if (item.held || !item.enabled)
            continue;
        const bool ownRecord = !IsMergeable(item) || item.d.indirect;
        for (std::size_t r = 0; r < m_records.size(); ++r) {
            WV_ADDR& record = m_records[r];
            // An item with its own record is found by its creator index, the others by address
            // range, since they may share a record that another item created.
            const bool fits = ownRecord ? record.creator == int(i)
                                        : record.plain && item.d.address >= record.d.address &&
                                              item.d.address + item.d.size <= record.d.address + record.d.size;
            if (!fits)
                continue;
            item.recordIndex = int(r);
            // An item at 104 in a record that starts at 100 has its value 4 bytes into the buffer.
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
        // Four bytes are written whatever the type, so the caller's buffer must have room for
        // them.
        std::memcpy(buffer, &d.constValue, 4);
        return true;
    }
    if (d.funcAccess) {
        // The variable's address holds the base to read from. It is fetched once and replaces the
        // address; baseResolved prevents a second fetch until ReallocRecs makes new records.
        if (!d.baseResolved) {
            std::uint32_t base = 0;
            if (!comm.ReadVar(&base, d.address, 4, 1))
                return false;
            d.address = base;
            d.baseResolved = true;
        }
        // The subscripts go to the target as they are, without the byte offset used for ordinary
        // memory.
        return comm.ReadVariable(buffer, d.address, std::uint32_t(d.indexValues[0]), std::uint32_t(d.indexValues[1]),
                                 std::uint32_t(d.indexValues[2]), d.type, d.size);
    }
    if (d.dataBlock)
        return comm.ReadDatablock(buffer, d.size, 0, d.dataBlockDesc, d.locVar);
    std::uint32_t pointer = 0;
    // A pointer of 0 counts as a failed read, so memory at address 0 is not shown as the pointed
    // value.
    if (d.indirect && (!comm.ReadVar(&pointer, d.pointerAddress, 4, 1) || pointer == 0))
        return false;
    // The pointer is 0 for direct reads and the offset 0 without subscripts. An array at 0x1000
    // with index 2 and stride 4 is read at 0x1008.
    const std::uint32_t address = std::uint32_t(d.address + pointer + IndexOffset(d));
    // Without block reads a value is fetched as one variable of its size; strings still go through
    // a memory read.
    if (!blockReads && d.type != TYVAR_STRING)
        return comm.ReadVar(buffer, address, d.size, 1);
    return comm.ReadMemory(buffer, address, d.size);
}

bool CWatchManager::ReadAllRecords(CCommManager& comm, std::vector<WV_ADDR>& records, bool codeOk, bool blockReads,
                                   unsigned recordPause)
{
    // A failed record lowers the overall result but does not stop the loop, so the other records
    // are still refreshed.
    bool ok = true;
    for (WV_ADDR& record : records) {
        // Under foreign code the trigger's data block means nothing, so the record is skipped and
        // its buffer and error state stay as they were.
        if (record.trigger && !codeOk)
            continue;
        record.error = 0;
        for (int k = 0; k < record.d.varIndexCount && k < 3 && !record.error; ++k) {
            WV_READ& index = record.index[k];
            std::uint8_t bytes[8] = {};
            const bool read = ReadRecord(comm, index, bytes, blockReads);
            // A constant is stored unsigned and has to be seen as signed here, so that a negative
            // subscript fails the range check below.
            const double value = index.constant ? double(std::int32_t(index.constValue))
                                                : watch::ConvertValue(index.type, &comm, bytes, index.bitNumber,
                                                                      index.wholeValue, index.bitMask, index.size);
            record.d.indexValues[k] = std::int32_t(value);
            // A subscript outside the array reads nothing rather than the memory beside it.
            const std::int32_t limit = record.d.indexLimits[k];
            // With a limit of 10 the subscripts 0 to 9 pass, while -1 and 10 are refused. A limit
            // of 0 or less switches the range check off.
            if (!read || (limit > 0 && (value < 0 || value >= limit)))
                record.error = 1;
        }
        if (!record.error && !ReadRecord(comm, record.d, record.buffer.data(), blockReads))
            record.error = 1;
        ok = ok && !record.error;
        // The pause follows failed reads as well, but not the trigger records skipped above.
        if (recordPause)
            std::this_thread::sleep_for(std::chrono::milliseconds(recordPause));
    }
    return ok;
}
