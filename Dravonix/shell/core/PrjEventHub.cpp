/*
 * Turns the numbered events of the project manager into actions on the frame. OnPrjEvent takes
 * over a heap record if the event has one, then React picks the reaction by code. Its Outcome
 * either ends the event with an answer or lets it travel on to the broadcast, the trigger windows
 * in debug mode and the watch manager, after which the same answer goes back to the sender. What
 * the reactions need to know or do goes through IPrjEventFrame, and no state is kept here between
 * events.
 */
#include "Dravonix/shell/core/PrjEventHub.h"

#include <memory>

#include "QeProjectCore/manager/PrjEvents.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace hub {
namespace {

// The pointer travels as a plain number; nothing is copied or owned, and the receiver must cast
// back to the same type.
std::intptr_t AsValue(const void* pointer)
{
    return reinterpret_cast<std::intptr_t>(pointer);
}

// The heap records of events 3 and 35: taken at once, freed when the event is over. The receivers after the
// reaction (trigger windows, watch manager) see the record as it was sent.
struct HeapValue {
    // Decides how the value is freed. For codes other than the two in the destructor it may be a
    // number or a borrowed pointer and is left alone.
    unsigned code;
    std::intptr_t value;
    HeapValue(unsigned c, std::intptr_t v) : code(c), value(v) {}
    ~HeapValue()
    {
        if (!value)
            return;
        // The record is a single object and the path an array, so the two need different forms of
        // delete.
        if (code == prj::PRJEVT_OBJECT_ADDED)
            delete reinterpret_cast<prj::PRJ_ADDED_OBJECT*>(value);
        else if (code == prj::PRJEVT_PROJECT_ABORTED)
            delete[] reinterpret_cast<wchar_t*>(value);
    }
    HeapValue(const HeapValue&) = delete;
    HeapValue& operator=(const HeapValue&) = delete;
};

// The outcome of a reaction: pass on (steps 3 to 5) or answer at once.
struct Outcome {
    long answer = 0;
    bool atOnce = false;
};
Outcome Answer(long answer)
{
    return {answer, true};
}
Outcome PassOn(long answer = 0)
{
    return {answer, false};
}

bool IsPouWithEditor(const CPlcObject& object)
{
    const auto kind = object.GetObjType();
    if (kind != PLCOBJ_PROGRAM && kind != PLCOBJ_FUNCTIONBLOCK && kind != PLCOBJ_FUNCTION)
        return false;
    const auto* pou = dynamic_cast<const CPlcProgram*>(&object);
    return pou && pou->GetLanguage() >= 0 && pou->GetLanguage() <= 5;
}

// A batch run that ends the process: the project closes without questions.
Outcome EndBatch(IPrjEventFrame& frame, int exitCode)
{
    frame.Do(Reaction::CloseProjectNoQuestions);
    frame.Do(Reaction::EndProcess, exitCode);
    // Answered at once, so that nothing is broadcast after the project has been closed.
    return Answer(0);
}

// "prebuild" and "predownload": output tab 3, the event; a negative result cancels.
bool ExtensionCancels(IPrjEventFrame& frame, const wchar_t* name)
{
    if (!frame.Ask(Query::HasExtensions))
        return false;
    frame.Do(Reaction::SelectOutputTab, 3);
    // Zero and positive results let the work go on. Without extensions the output tab is not
    // changed either.
    return frame.FireExtensionEvent(name, {}) < 0;
}

Outcome BuildEnd(IPrjEventFrame& frame)
{
    const bool preprocessed = frame.Ask(Query::PreProcessed);
    // A batch run goes on only when the project is preprocessed, compiled and free of errors;
    // otherwise it ends with exit code 2.
    if (frame.Ask(Query::BatchRun) &&
        (!preprocessed || !frame.Ask(Query::Compiled) || frame.Ask(Query::HasErrors)))
        return EndBatch(frame, 2);
    if (!preprocessed) {
        frame.Do(Reaction::ClearDownloadAfterBuild);
        return PassOn();
    }
    frame.Do(Reaction::RefreshTreeBuildState);
    if (!frame.Ask(Query::HasErrors) && frame.Ask(Query::HasExtensions)) {
        frame.Do(Reaction::WaitCursor, 1);
        const long result = frame.FireExtensionEvent(L"postbuild", {});
        frame.Do(Reaction::WaitCursor, 0);
        // A negative result from the extension turns a good build into a failed one: the code file
        // goes and the waiting download is dropped.
        if (result < 0) {
            frame.Do(Reaction::AddPostBuildError);
            frame.Do(Reaction::DeleteCodeFile);
            frame.Do(Reaction::ClearDownloadAfterBuild);
            if (frame.Ask(Query::BatchDownload))
                return EndBatch(frame, 2);
            return PassOn();
        }
    }
    // The flag is read before it is cleared below. It is cleared whether or not the download ran,
    // so that one request cannot start a download after a later build.
    if (frame.Ask(Query::DownloadAfterBuild) && frame.Ask(Query::Compiled))
        frame.Do(Reaction::RunDownload);
    frame.Do(Reaction::ClearDownloadAfterBuild);
    return PassOn();
}

Outcome ObjectAdded(IPrjEventFrame& frame, const prj::PRJ_ADDED_OBJECT* record)
{
    if (!record || !record->object) {
        frame.InternalFault(__LINE__);
        return Answer(0);
    }
    CPlcObject* object = record->object;
    if (object->IsHidden())
        return PassOn();
    const bool variable = object->GetObjType() == PLCOBJ_VAR;
    // AddObjectToTree is called only for objects that are not variables; if it answers false,
    // nothing is shown or opened, but the event travels on.
    if (!variable && !frame.AddObjectToTree(object, record->position))
        return PassOn();
    // Not to be shown: a tree item already added stays, but the event ends without a broadcast.
    if (!record->show)
        return Answer(0);
    if (variable) {
        const auto* var = dynamic_cast<const CPlcVar*>(object);
        // A shown variable is refreshed through its group, so one without a group name is an
        // internal fault.
        if (!var || var->GetGroupName().empty()) {
            frame.InternalFault(__LINE__);
            return Answer(0);
        }
        frame.Do(Reaction::RefreshVarGroupItem, AsValue(object));
        frame.Do(Reaction::ReloadVarsDocuments, AsValue(object));
    } else {
        frame.Broadcast(kObjListChanged, 1, AsValue(object));
    }
    if (record->open)
        frame.Do(Reaction::OpenObjectDocument, AsValue(object));
    return PassOn();
}

Outcome PreprocessEnd(IPrjEventFrame& frame)
{
    if (!frame.Ask(Query::PreProcessed))
        return PassOn();
    frame.Do(Reaction::PreprocessEnd);
    // Asked once and used twice: the connection comes first, the download command only after it
    // succeeded.
    const bool batchDownload = frame.Ask(Query::BatchDownload);
    if (batchDownload && !frame.ConnectBatchTarget()) {
        frame.Do(Reaction::CloseProjectAsking);
        frame.Do(Reaction::EndProcess, 3);
        return Answer(0);
    }
    if (frame.Ask(Query::HasResources))
        frame.Do(Reaction::OpenResourcesDocument);
    frame.Do(Reaction::CloseLocalVarsPane);
    if (batchDownload)
        frame.Do(Reaction::PostDownloadCommand);
    if (frame.Ask(Query::ChangeTargetRun)) {
        // This kind of run ends either way: with a close after success, with exit code 5 after
        // failure.
        if (frame.ChangeOrRefreshTarget()) {
            frame.Do(Reaction::PostClose);
        } else {
            frame.Do(Reaction::CloseProjectAsking);
            frame.Do(Reaction::EndProcess, 5);
            return Answer(0);
        }
    }
    return PassOn();
}

Outcome ProjectAborted(IPrjEventFrame& frame, const wchar_t* path)
{
    if (frame.Ask(Query::BatchRun))
        return EndBatch(frame, 1);
    frame.MessageBox(kStrOpenError, kIconError);
    frame.Do(Reaction::ProjectAborted);
    // The order matters: the retry question comes last, so it is put only when a path is known,
    // libraries were updated during opening and the automatic update is on.
    if (path && frame.Ask(Query::LibsUpdatedOnOpen) && frame.Ask(Query::AutoUpdateLibs) &&
        frame.MessageBox(kStrRetryOpen, kOkCancel | kIconWarning) == kIdOk) {
        frame.Do(Reaction::SwitchAutoUpdateOff);
        const std::wstring copy = path;
        // The value is the address of a string that lives only until this block ends, so the frame
        // must take the text before Do returns.
        frame.Do(Reaction::PostOpenProject, AsValue(&copy));
        return PassOn();
    }
    frame.Do(Reaction::ShowWelcomePage);
    return PassOn();
}

Outcome AskSourceDownload(IPrjEventFrame& frame)
{
    if (frame.MessageBox(kStrAskSource, kYesNo | kIconWarning, kStrAskSourceCaption) != kIdYes)
        return PassOn(kIdNo);
    // Code 5, for example, shows its message and answers No, code 2 asks a second question, and a
    // code without a case, such as 0, answers Yes.
    switch (frame.CanDownload()) {
    case 1:
        frame.MessageBox(kStrRefused, kIconWarning);
        return PassOn(kIdNo);
    case 5:
        frame.MessageBox(kStrCannotAccept, kIconWarning);
        return PassOn(kIdNo);
    case 6:
        frame.MessageBox(kStrCommError, kIconWarning);
        return PassOn(kIdNo);
    case 2:
        return PassOn(frame.MessageBox(kStrResetAsk, kYesNo | kIconWarning) == kIdYes ? kIdYes : kIdNo);
    default:
        return PassOn(kIdYes);
    }
}

// What lParam holds depends on the code: a pointer, a number or nothing of use. Each case has to
// read it as the sender meant it.
Outcome React(IPrjEventFrame& frame, unsigned code, std::intptr_t lParam)
{
    switch (code) {
    case prj::PRJEVT_COMPILE_REQUEST:
        // -1 tells the sender to give up; it is answered at once because no build follows that
        // others should hear of.
        if (ExtensionCancels(frame, L"prebuild"))
            return Answer(-1);
        frame.Do(Reaction::SelectOutputTab, 0);
        return PassOn();
    case prj::PRJEVT_BUILD_END:
        return BuildEnd(frame);
    case prj::PRJEVT_OBJECT_ADDED:
        return ObjectAdded(frame, reinterpret_cast<const prj::PRJ_ADDED_OBJECT*>(lParam));
    case prj::PRJEVT_CONNECTION_CHANGED:
        frame.Do(Reaction::AfterConnectionChange);
        return PassOn();
    case prj::PRJEVT_PROJECT_CLOSING:
        frame.Do(Reaction::ProjectClosing);
        return PassOn();
    case prj::PRJEVT_SHOW_OUTPUT:
        frame.Do(Reaction::ShowOutputTab, lParam);
        return PassOn();
    case prj::PRJEVT_PROJECT_OPENED:
        frame.Do(Reaction::ProjectOpened);
        return PassOn();
    case prj::PRJEVT_OBJECT_DELETED: {
        auto* object = reinterpret_cast<CPlcObject*>(lParam);
        // Variables get no tree item in ObjectAdded, so there is none to remove; one arriving here
        // is a fault, like a null pointer.
        if (!object || object->GetObjType() == PLCOBJ_VAR) {
            frame.InternalFault(__LINE__);
            return Answer(0);
        }
        frame.Broadcast(kObjListChanged, 2, lParam);
        frame.Do(Reaction::RemoveObjectItem, lParam);
        return PassOn();
    }
    case prj::PRJEVT_CONNECTED:
    case prj::PRJEVT_DISCONNECTED:
        if (frame.Ask(Query::HasExtensions))
            frame.FireExtensionEvent(L"connect",
                                     {ExtensionValue::Bool, code == prj::PRJEVT_CONNECTED ? 1L : 0L});
        return PassOn();
    case prj::PRJEVT_LIBS_PREPROCESS_BEGIN:
        // The library modules are deleted and read again next: nothing may point at their objects meanwhile.
        frame.Do(Reaction::LibrariesReloading);
        frame.Do(Reaction::SelectOutputTab, 0);
        return PassOn();
    case prj::PRJEVT_AUX_PREPROCESS_BEGIN:
        frame.Do(Reaction::SelectOutputTab, 0);
        return PassOn();
    case prj::PRJEVT_LIBS_PREPROCESS_END:
        // Errors are only reported: the trees are rebuilt in either case, since the library
        // objects they showed were replaced.
        if (frame.Ask(Query::HasErrors))
            frame.MessageBox(kStrLibImport, kIconError);
        frame.Do(Reaction::RebuildOperatorsTree);
        frame.Do(Reaction::RebuildProjectTree);
        if (frame.Ask(Query::HasExtensions))
            frame.FireExtensionEvent(L"reloadLibraries", {});
        return PassOn();
    case prj::PRJEVT_PREPROCESS_BEGIN:
        frame.Do(Reaction::PreprocessBegin);
        return PassOn();
    case prj::PRJEVT_OBJECT_DELETE_DONE: {
        auto* object = reinterpret_cast<CPlcObject*>(lParam);
        // The object is still read here, so its memory must outlive this event. Its document
        // closes before the handle is dropped.
        if (object && IsPouWithEditor(*object))
            frame.Do(Reaction::CloseObjectDocumentByNumber, lParam);
        if (object)
            frame.Do(Reaction::DropObjectHandle, lParam);
        return PassOn();
    }
    case prj::PRJEVT_DOWNLOAD_REQUEST:
        if (ExtensionCancels(frame, L"predownload"))
            return Answer(-1);
        frame.Do(Reaction::SelectOutputTab, 0);
        frame.Do(Reaction::RefreshStatus);
        frame.Do(Reaction::ClearAskingTriggers);
        return PassOn();
    case prj::PRJEVT_DOWNLOAD_END:
        if (frame.Ask(Query::HasExtensions))
            frame.FireExtensionEvent(L"postdownload", {ExtensionValue::Int, static_cast<long>(lParam)});
        frame.Do(Reaction::RefreshStatus);
        if (frame.Ask(Query::BatchDownload))
            frame.Do(Reaction::PostClose);
        return PassOn();
    case prj::PRJEVT_PREPROCESS_END:
        return PreprocessEnd(frame);
    case prj::PRJEVT_DOWNLOAD_CONFIRM:
        return PassOn(0); // a download in debug mode is refused
    case prj::PRJEVT_DEBUG_POINT_REMOVED:
        frame.Do(Reaction::ShowDocumentTriggers);
        return PassOn();
    case prj::PRJEVT_GOTO_LINK:
        return PassOn(frame.ShowFoundObject(lParam) ? 1 : 0);
    case prj::PRJEVT_COMPILED_CHECK:
        return PassOn(frame.Ask(Query::AreDocumentsModified) ? 1 : 0);
    case prj::PRJEVT_READ_ONLY:
        frame.Do(Reaction::SetDocumentsReadOnly, lParam != 0 ? 1 : 0);
        return PassOn();
    case prj::PRJEVT_COMPILE_START:
        if (frame.Ask(Query::IsPrjModified))
            frame.Do(Reaction::SaveModifiedProjectNoAsk);
        return PassOn();
    case prj::PRJEVT_PROJECT_ABORTED:
        return ProjectAborted(frame, reinterpret_cast<const wchar_t*>(lParam));
    case prj::PRJEVT_OPENED_READ_ONLY:
        frame.MessageBox(kStrReadOnlyOpen, kIconWarning);
        return PassOn();
    case prj::PRJEVT_LIBRARY_REMOVED:
        frame.Do(Reaction::LibraryRemoved, lParam);
        return PassOn();
    case prj::PRJEVT_NO_COMM_SETTINGS:
        // A batch run asks nothing: its connection fails and ends it (exit 3).
        if (!frame.Ask(Query::BatchRun))
            frame.MessageBox(kStrNoComm, kIconWarning);
        return PassOn();
    case prj::PRJEVT_OBJECT_UPDATED:
        frame.Do(Reaction::UpdateObjectItem, lParam);
        return PassOn();
    case prj::PRJEVT_AUX_PREPROCESS_END:
        frame.Do(Reaction::RefreshTaskNode);
        return PassOn();
    case prj::PRJEVT_ASK_SOURCE_DOWNLOAD:
        return AskSourceDownload(frame);
    case prj::PRJEVT_EMBEDDED_REFRESHED:
        frame.Do(Reaction::RebuildLibraryTabs);
        return PassOn();
    case prj::PRJEVT_ASK_SYMBOLS_DOWNLOAD:
        return Answer(frame.MessageBox(kStrAskSymbols, kYesNo | kIconWarning, kStrAskSymbolsCaption) == kIdYes
                          ? kIdYes
                          : kIdNo);
    case prj::PRJEVT_XREF_RELOADED:
        frame.Do(Reaction::ResetCrossRef, 0);
        return PassOn();
    case prj::PRJEVT_PROJECT_CLOSED:
        // 1 marks the closing of the project, where a reload passes 0.
        frame.Do(Reaction::ResetCrossRef, 1);
        frame.Do(Reaction::DropAllObjectHandles);
        return PassOn();
    case prj::PRJEVT_SHOW_PROPERTIES:
        frame.Do(Reaction::ShowProperties, lParam);
        return PassOn();
    case prj::PRJEVT_OBJECT_DELETING:
        frame.Do(Reaction::ObjectDeleting, lParam);
        return PassOn();
    case prj::PRJEVT_BREAKPOINT_HIT:
        // A true result raises the removal event too, whose reaction is ShowDocumentTriggers.
        if (frame.OnBreakpointHit(lParam))
            frame.SendEventToSelf(prj::PRJEVT_DEBUG_POINT_REMOVED, 0);
        frame.Do(Reaction::ShowActiveBreakpoint);
        return PassOn();
    case prj::PRJEVT_RUN_RESUMED:
        frame.Do(Reaction::ShowActiveBreakpoint);
        return PassOn();
    case prj::PRJEVT_DEBUG_ID_CHANGED:
        frame.MessageBox(kStrDebugIdChanged, kIconWarning);
        return PassOn();
    case prj::PRJEVT_DEBUG_ID_LOST:
        frame.MessageBox(kStrDebugIdLost, kIconWarning);
        return PassOn();
    default:
        // Codes without a reaction still reach the other windows and the watch manager.
        return PassOn();
    }
}

} // namespace

bool IsNeverBroadcast(unsigned code)
{
    // These three still reach the watch manager, but neither the broadcast nor the trigger
    // windows.
    return code == prj::PRJEVT_CONNECTION_CHANGED || code == prj::PRJEVT_DEBUG_ID_CHANGED ||
           code == prj::PRJEVT_DEBUG_ID_LOST;
}

long OnPrjEvent(IPrjEventFrame& frame, unsigned code, std::intptr_t lParam)
{
    // Built before the first check, so the record is freed on each way out, and only after the
    // watch manager has used it.
    const HeapValue owned(code, lParam);
    if (!frame.Ask(Query::HasPrjManager)) {
        frame.InternalFault(__LINE__);
        return 0;
    }
    const Outcome outcome = React(frame, code, lParam);
    if (outcome.atOnce)
        return outcome.answer;
    if (!IsNeverBroadcast(code)) {
        // The broadcast carries the code with 0 as its value; only trigger windows and watch
        // manager get lParam.
        frame.Broadcast(kPrjEventMessage, code, 0);
        if (frame.Ask(Query::DebugMode))
            frame.SendToTriggerWindows(code, lParam);
    }
    frame.WatchManagerOnPrjChange(code, lParam);
    return outcome.answer;
}

} // namespace hub
