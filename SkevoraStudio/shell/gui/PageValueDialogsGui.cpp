/*
 * Runs the modal dialog that fits a request for a page property's value. Run picks it by the
 * request's kind; value brings in the current text and carries the answer out, and in the branches
 * worked out here it changes only when the dialog was accepted. Parent window, page manager and
 * main frame are held as functions and asked for at each use, so no pointer to them is kept
 * between calls. Dialogs that can create variables or procedures get a host whose actions go back
 * to the main frame.
 */
#include "SkevoraStudio/shell/gui/PageValueDialogsGui.h"

#include <memory>

#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenWidgets/PageObj.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/gui/DialogService.h"
#include "SkevoraStudio/resources/gui/ValueDialogs.h"
#include "SkevoraStudio/resources/tree/gui/TreeDialogs.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

namespace skevora {
namespace {
// The caption of the description's text dialog.
constexpr unsigned IDS_DESCRIPTION_TITLE = 5010;

// Arguments are positional and their meaning depends on the kind. A missing one reads as 0, so a
// short list means switches off, or track 0.
int Arg(const ValueDialogRequest& request, std::size_t at)
{
    return at < request.args.size() ? request.args[at] : 0;
}

bool RunFormatModel(wxWindow* parent, std::unique_ptr<CFormatModel> model, std::wstring& value)
{
    // Has to come before the move: the dialog takes the model over and leaves this pointer null.
    model->format = value;
    CDlgFormat dialog(parent, std::move(model));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    value = dialog.Format();
    return true;
}
} // namespace

// Each function may be empty: every use tests it first and goes on with a null pointer.
CPageValueDialogsGui::CPageValueDialogsGui(std::function<wxWindow*()> parent,
                                           std::function<CPageManager*()> manager, std::function<CMainFrame*()> frame)
    : m_parent(std::move(parent)), m_manager(std::move(manager)), m_frame(std::move(frame))
{}

CPageManager* CPageValueDialogsGui::Manager() const
{
    return m_manager ? m_manager() : nullptr;
}

// The actions capture a copy of the frame function rather than this object, and look the frame up
// when they run. Without a frame, newVariable gives null and the others do nothing.
SelectionHost CPageValueDialogsGui::Host() const
{
    SelectionHost host;
    auto frame = m_frame;
    host.newVariable = [frame]() -> std::unique_ptr<CPlcVar> {
        CMainFrame* main = frame ? frame() : nullptr;
        if (!main)
            return nullptr;
        int answer = 0;
        // The result counts as a variable only if the frame set answer to 1; the caller then owns
        // it. Starting from 0 makes an unanswered message give null.
        const qe::LRESULT made = main->OnFrameMessage(WM_HMI_NEW_VARIABLE, 0, reinterpret_cast<qe::LPARAM>(&answer));
        return std::unique_ptr<CPlcVar>(answer == 1 ? reinterpret_cast<CPlcVar*>(made) : nullptr);
    };
    host.refreshVariables = [frame] {
        if (CMainFrame* main = frame ? frame() : nullptr)
            main->OnFrameMessage(WM_HMI_REFRESH_VARIABLES, 0, 0);
    };
    host.insertGlobalProcedure = [frame] {
        if (CMainFrame* main = frame ? frame() : nullptr)
            main->OnFrameCommand(ID_INSERT_PROCEDURE);
    };
    host.newPageProcedure = [frame](const std::wstring& page) {
        if (CMainFrame* main = frame ? frame() : nullptr)
            main->OnFrameMessage(WM_HMI_NEW_EVENT, 0, reinterpret_cast<qe::LPARAM>(page.c_str()));
    };
    return host;
}

bool CPageValueDialogsGui::Run(const ValueDialogRequest& request, std::wstring& value)
{
    wxWindow* parent = m_parent ? m_parent() : nullptr;
    CPageManager* manager = Manager();
    using K = ValueDialogKind;
    switch (request.kind) {
    case K::RealFormat:
        return RunFormatModel(parent, std::make_unique<CRealFormatModel>(request.lists), value);
    case K::XLabelFormat:
        return RunFormatModel(parent, std::make_unique<CXLabelFormatModel>(request.lists), value);
    case K::StringFormat:
        return RunStringFormat(parent, value);
    case K::IntFormat:
        // Only exactly 1 turns this flag on, while the switches of SelectVariable take any
        // non-zero value: 2 is off here and on there.
        return RunIntegerFormat(parent, manager, Arg(request, 0) == 1, value);
    case K::SelectVariable: {
        // Filled by position, so the order of arguments must match the options: 1, 0, 1 gives on,
        // off, on, off, off.
        const SelVarOptions options{Arg(request, 0) != 0, Arg(request, 1) != 0, Arg(request, 2) != 0,
                                    Arg(request, 3) != 0, Arg(request, 4) != 0};
        // The working page wins; the manager is asked by name only without one, and page may stay
        // null.
        CPageCodeObj* page = request.workingPage;
        if (!page && manager && !request.page.empty())
            page = manager->GetPage(request.page.c_str());
        return RunSelectVariable(parent, manager, page, options, request.types, Host(), value);
    }
    case K::ResourceString:
        return RunResourceString(parent, manager, value);
    case K::ButtonForeground:
        return RunButtonForeground(parent, manager, value);
    case K::TrackDefinition:
        return RunTrack(request, value);
    case K::Description: {
        CPageBuilderAppBase* app = TheApp();
        const std::wstring title = app ? app->LoadTranslatedString(IDS_DESCRIPTION_TITLE) : std::wstring();
        CDlgShow dialog(parent, title.empty() ? std::wstring(L"Description") : title, value, true);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        value = dialog.GetText();
        return true;
    }
    case K::SelectEvent: {
        // The first list entry, even an empty one, takes precedence over the request's page.
        const std::wstring page = request.lists.empty() ? request.page : request.lists.front();
        CDlgSelEvent dialog(parent, std::make_unique<CSelEventModel>(manager, page, false, value), Host());
        if (dialog.ShowModal() != wxID_OK)
            return false;
        value = dialog.Procedure();
        return true;
    }
    }
    return false;
}

bool CPageValueDialogsGui::RunTrack(const ValueDialogRequest& request, std::wstring& value)
{
    // The dialog edits the whole track record of the chart or trend: without the object there is none to edit.
    CPageCodeObj* model = request.object ? request.object->GetCodeObjData() : nullptr;
    const int index = Arg(request, 0);
    // The kind must be checked before the static_cast, which verifies nothing at run time, and the
    // index before it is used on the array.
    if (!model || (model->m_kind != PAGEOBJ_CHART && model->m_kind != PAGEOBJ_TREND) || index < 0 ||
        index >= PageCodeChartFields::TrackCount)
        return false;
    auto* chart = static_cast<CPageCodeChart*>(model);
    // A copy is edited, so cancelling skips the write to the record below.
    TChartTrack track = chart->m_tracks[std::size_t(index)];
    // The variable as the page document split it: the name (empty when unknown) and the index.
    const std::wstring arrayIndex = request.lists.size() > 1 ? request.lists[1] : std::wstring();
    // "Temp" with index "3" becomes "Temp[3]"; an empty name becomes "*" and drops the index.
    track.m_variable = value.empty() ? std::wstring(L"*") : arrayIndex.empty() ? value : value + L"[" + arrayIndex + L"]";
    if (!RunTrackProperties(m_parent ? m_parent() : nullptr, Manager(), request.object, request.workingPage,
                            request.document, track))
        return false;
    // The chart's rows are bound to its model: the record is the model's at once; the variable is the answer.
    chart->m_tracks[std::size_t(index)] = track;
    // "*" turns back into an empty answer; an index stays in the text, as in "Temp[3]".
    value = track.m_variable == L"*" ? std::wstring() : track.m_variable;
    return true;
}

int CPageValueDialogsGui::AskObjectKind(int typeCode, bool parameter)
{
    unsigned kind = 0;
    // Cancelling gives 0, whatever the dialog left in kind.
    return RunInsertObject(m_parent ? m_parent() : nullptr, typeCode, parameter, kind) ? int(kind) : 0;
}

} // namespace skevora
