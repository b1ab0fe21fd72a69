// The error lists in the output panes.
#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/find/FindManager.h"
#include "QeProjectCore/manager/MessageTable.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/FastCodeGenerationListing.h"

namespace {
constexpr unsigned kMsgSummary = 20218; // "%d warning(s), %d error(s)"
}

void CPrjManager::LoadErrorString()
{
    std::size_t count = 0;
    const PLCERR_TAB* table = GetPrjErrTab(count);
    m_errors.SetErrTab(table, count);
}

// Text is dropped silently when there is no output window. With debugOnly it also needs the debug
// information option of the compiler.
void CPrjManager::WriteOutput(const std::wstring& text, bool debugOnly)
{
    if (m_outWindow && (!debugOnly || m_workspace.GetCompilerOptions().IsDebugInfo()))
        m_outWindow->AddText(text);
}

void CPrjManager::ShowErrors(bool succeeded, bool summary, bool debugOnly)
{
    if (!m_outWindow)
        return;
    if (!m_errors.IsEmpty()) {
        m_outWindow->AddText(L"\n");
        // The list has one reading position, shared with GetCompilerErrString, so it must be
        // rewound before reading. An empty string marks the end.
        m_errors.GoTop();
        for (std::wstring line; !(line = m_errors.GetNextErrorString()).empty();)
            WriteOutput(line + L"\n", debugOnly);
    }
    if (summary) {
        int errors = m_errors.NumErrors();
        // A failure that recorded no error is still counted as one, so that the summary cannot
        // look like a success. Two warnings and no errors after a failure read "2 warning(s), 1
        // error(s)".
        if (errors == 0 && !succeeded)
            errors = 1;
        WriteOutput(qe::store::FormatString(kMsgSummary, m_errors.NumWarnings(), errors), debugOnly);
    } else {
        WriteOutput(L"\n", debugOnly);
    }
    const CCompilerOptions& options = m_workspace.GetCompilerOptions();
    if (options.IsDebugInfo()) {
        WriteOutput(L"Debug mode active\n", debugOnly);
        WriteOutput(fmt::sprintf(L"Listing:      %s\nSymbols maps: %s\n", options.IsGenerateListing() ? L"ON" : L"OFF",
                                 options.IsUseMaps() ? L"ON" : L"OFF"),
                    debugOnly);
    }
}

// Moves the reading position of m_errors to its end, so it must not be called in the middle of
// another walk through the list.
std::wstring CPrjManager::GetCompilerErrString()
{
    std::wstring all;
    m_errors.GoTop();
    for (std::wstring line; !(line = m_errors.GetNextErrorString()).empty();)
        all += line + L"\n";
    return all;
}

COutWindow* CPrjManager::Pane(int windowType) const
{
    switch (windowType) {
    case OUTWND_OUTPUT:
        return m_outWindow;
    case OUTWND_FIND:
        return m_findWindow;
    case OUTWND_DEBUG:
        return m_debugWindow;
    default:
        return nullptr;
    }
}

// Pairs with Pane: both go by the same window type, and both give null for an unknown one. The
// find list may also be null, so callers must check.
CPlcErrors* CPrjManager::ListOfPane(int windowType)
{
    switch (windowType) {
    case OUTWND_OUTPUT:
        return &m_errors;
    case OUTWND_FIND:
        return m_findResults.get();
    case OUTWND_DEBUG:
        return &m_debugMessages;
    default:
        return nullptr;
    }
}

void CPrjManager::OutputSelection(int windowType)
{
    COutWindow* pane = Pane(windowType);
    CPlcErrors* list = ListOfPane(windowType);
    if (!pane || !list)
        return;
    // The link is copied while the lock is held and followed after the release. GoToPLCLink thus
    // runs without the debug list locked, and the record may change meanwhile.
    std::wstring link;
    {
        // The debug list is written by the connection watcher too.
        std::unique_lock<std::recursive_mutex> hold;
        // Only the debug list needs the lock; for the other two hold stays empty and its
        // destructor does nothing.
        if (list == &m_debugMessages)
            hold = LockDebugMessages();
        if (const PLCERRREC* record = list->FindErrorRecord(pane->GetSelectedLine()))
            link = record->link;
    }
    if (!link.empty())
        GoToPLCLink(link);
}

void CPrjManager::GoToPLCErrRec(const PLCERRREC* record)
{
    if (record && record->HasLink())
        GoToPLCLink(record->link);
}

void CPrjManager::ClearOutputWnd()
{
    if (m_outWindow)
        m_outWindow->Clear();
}

void CPrjManager::DebugInfo(const wchar_t* text)
{
    if (text)
        WriteOutput(text, true);
}

void CPrjManager::AddMaskedWarning(const std::wstring& warning)
{
    m_workspace.GetCompilerOptions().AddMaskedWarning(warning);
}

const std::list<std::wstring>& CPrjManager::GetMaskedWarnings() const
{
    return m_workspace.GetCompilerOptions().GetMaskedWarnings();
}

bool CPrjManager::CheckListingFile()
{
    codegen::CFastCodeGenerationListing& listing = codegen::CFastCodeGenerationListingUtils::GetInstance();
    if (!listing.Initialize(m_workspace.GetPrjPath()))
        return false;
    CImgFile image;
    GetTargetImage(image);
    // The memory id the build gives the listing: with two ids in the image, the one of the executable.
    const std::uint32_t memoId = image.HasDualMemoId() ? image.GetExeMemoID() : image.GetFullMemoID();
    // The listing is tested against the current code id and both memory ids of the target image
    // together. A listing that cannot be initialized for the project path has already given false.
    return listing.TestApplicationInfo(m_currentCodeId, image.GetDebugMemoID(false), memoId);
}
