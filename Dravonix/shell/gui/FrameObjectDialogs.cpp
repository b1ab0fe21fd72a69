// The main frame's commands that open the object dialogs of the project tree: new interface, new method
// prototype, new macro, new method and method implementation, duplicate and paste of an object (named in the
// object-name dialog), and the export of the selected object to a library. The dialogs are
// Dravonix/tree/gui/NewObjectDialogs.h and ExportLibDialogs.h.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "Dravonix/decl/gui/VarAddrOverlappedDialog.h"
#include "Dravonix/shell/core/LibraryGeneration.h"
#include "Dravonix/shell/core/ObjectCommands.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/tree/core/CustWorkspaceObj.h"
#include "Dravonix/tree/core/ExportLib.h"
#include "Dravonix/tree/core/NewObjects.h"
#include "Dravonix/tree/core/FolderDoc.h"
#include "Dravonix/tree/gui/ExportLibDialogs.h"
#include "Dravonix/tree/gui/ImportDialogs.h"
#include "Dravonix/tree/gui/ObjPropertyDialogs.h"
#include "Dravonix/tree/gui/NewObjectDialogs.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"

namespace {
// Their menu entries stand in the Project menu's Object commands and Libraries submenus (FrameObjects.cpp).
constexpr int kNewInterface = 33355, kNewPrototype = 33356, kNewMacro = 33351, kNewMethod = 33090,
              kImplementMethod = 33357, kExportToLibrary = 32816;
} // namespace

namespace {
CPlcObject* SelectedTreeObject(CMainFrame& frame)
{
    CWorkspaceObj* tree = frame.GetProjectTree();
    return tree ? tree->Tree().GetSelectedObject() : nullptr;
}

} // namespace

void CMainFrame::BindObjectDialogCommands()
{
    InstallLibraryDialogs();
    InstallPropertiesDialog();
    BindNewObjectCommands();
}

void CMainFrame::InstallLibraryDialogs()
{
    // Import from library (32815) and the whole library (33096): the file dialog and the import manager.
    // The "Select address" dialog of an import whose variable overlaps a project variable.
    g_selectAddressDialog = [](wxWindow* parent, CPrjManager& manager, CPlcVar* project, CPlcVar* library,
                               CLocVar& address, const CDataBlockAllocator& allocator) {
        CDlgVarAddrOverlapped dialog(parent, project, library, address, &manager, &allocator);
        if (dialog.DoModal() != wxID_OK)
            return false;
        address = dialog.Address();
        return true;
    };
    ObjectDialogs().importLibrary = [](CMainFrame& frame, bool whole) {
        if (!frame.m_prj)
            return false;
        CMainFrame* f = &frame;
        return RunLibraryImport(
            f, *f->m_prj, whole, [f] { return f->SaveProject(false); }, [f] { return f->AreDocumentsModified(); },
            [f] { f->OnWindowCloseall(); },
            [f](void* folders) {
                // The open global-variable editors show what the import added or replaced.
                f->Services().ReloadPLCVarsDocuments(std::wstring(), true);
                if (folders && f->IsUserFolderProject())
                    if (auto dom = f->m_prj->GetWorkspace().GetWksDOM())
                        folders::CFolderDocument(*dom).ImportFolder(*static_cast<pugi::xml_document*>(folders));
                f->m_prj->SetModifiedFlag(true);
                f->FillProjectTree();
            },
            [f] { return f->IsUserFolderProject(); });
    };

    // Export to library (32816, 33082): the export dialog fills the record, the export manager writes it; the
    // generation of libraries (33372) writes through the export manager in its silent mode.
    ObjectDialogs().exportLibrary = [](CMainFrame& frame, LibraryExportRequest& request) {
        if (!frame.m_prj)
            return false;
        LIBEXPORTREC record;
        if (!AskLibraryExport(&frame, *frame.m_prj, request.offerEncryption, record))
            return false;
        request.record.path = record.path;
        request.record.password = record.password;
        request.record.version = record.version;
        request.record.description = record.description;
        return true;
    };
    ObjectDialogs().writeLibrary = [](CMainFrame& frame, const LibraryExportRequest& request) {
        if (!frame.m_prj)
            return false;
        LIBEXPORTREC record;
        record.path = request.record.path;
        record.password = request.record.password;
        record.version = request.record.version;
        record.description = request.record.description;
        record.folders = request.record.folders;
        return WriteObjectsToLibrary(&frame, *frame.m_prj, request.objects, std::move(record));
    };
    ObjectDialogs().libraryExporter = [](CMainFrame& frame) -> std::unique_ptr<libgen::ILibraryExporter> {
        if (!frame.m_prj)
            return nullptr;
        return std::make_unique<libgen::CExportManagerWriter>(*frame.m_prj);
    };
}

void CMainFrame::InstallPropertiesDialog()
{
    // Edit properties (32845) and method properties (33095): the dialog of the object's kind.
    ObjectDialogs().editProperties = [](CMainFrame& frame, CPlcObject& object) {
        if (!frame.m_prj)
            return false;
        CMainFrame* f = &frame;
        bool renamed = false, inheritance = false;
        const std::wstring before = object.GetObjectSID();
        auto send = [f](int event, CPlcObject* changed) {
            // 54: the properties pane follows the block whose inheritance changed.
            if (event == 54 && changed && f->m_prj->GetAutoPropViewEnable())
                f->ShowObjectProperties(changed->GetName(), nullptr, false, false);
        };
        // The object's element in the folder document is the one of its tree item's id.
        int elementId = -1;
        if (CWorkspaceObj* tree = f->GetProjectTree())
            if (CCustWorkspaceObj* folders = tree->FolderTree())
                if (folders->GetSelectedObject() == &object)
                    elementId = folders->GetSelectedItemId();
        if (!EditObjectProperties(f, *f->m_prj, object, send, renamed, inheritance, elementId))
            return false;
        if (renamed) {
            f->m_prj->UpdateImages(before, object.GetObjectSID());
            f->CallAfter([f] { f->FillProjectTree(); });
        }
        return true;
    };
}

// The new interface, macro, prototype, method and method implementation commands, and the export of the
// selected object, each with its enabling rule.
void CMainFrame::BindNewObjectCommands()
{
    auto creatable = [this] { return CanCreateObject(); };
    auto selectedBlock = [this]() -> CPlcFunctionBlock* {
        CWorkspaceObj* tree = GetProjectTree();
        CPlcObject* block = tree ? tree->Tree().GetSelectedFunctionBlock() : nullptr;
        return block && block->GetObjType() == PLCOBJ_FUNCTIONBLOCK && !block->IsReadOnly()
                   ? static_cast<CPlcFunctionBlock*>(block)
                   : nullptr;
    };
    auto selectedInterface = [this]() -> CPlcInterface* {
        CPlcObject* object = ::SelectedTreeObject(*this);
        return object && object->GetObjType() == PLCOBJ_INTERFACE ? static_cast<CPlcInterface*>(object) : nullptr;
    };
    // A method prototype goes into the interface selected in the tree: no folder needs to be selected.
    auto prototypeAllowed = [this, selectedInterface] {
        if (!m_prj || !m_prj->IsOpen())
            return false;
        objcmd::CreationState state = objcmd::ProjectCreationState(m_prj.get());
        CPlcInterface* itf = selectedInterface();
        state.selectedIsProjectInterface = itf && !itf->IsLibrary() && !itf->IsReadOnly();
        return objcmd::CanAddMethodPrototype(state);
    };
    // The project's and the tree selection's state for the interface and method rules.
    auto creationState = [this, selectedBlock] {
        objcmd::CreationState state = objcmd::ProjectCreationState(m_prj.get());
        if (CWorkspaceObj* tree = GetProjectTree()) {
            state.selectedItemKind = tree->Tree().GetSelectedItemType();
            state.selectionLocked = tree->Tree().IsSelectionReadOnly();
        }
        state.selectedIsFunctionBlock = selectedBlock() != nullptr;
        return state;
    };
    auto interfaceAllowed = [creationState] { return objcmd::CanCreateInterface(creationState()); };
    auto methodAllowed = [creationState] { return objcmd::CanCreateMethod(creationState()); };
    auto selectedPrototype = [this]() -> CPlcObject* {
        CWorkspaceObj* tree = GetProjectTree();
        return tree ? tree->Tree().GetSelectedMethodPrototype() : nullptr;
    };
    // "Implement Method" on a prototype item of the tree (no folder selected): an unlocked selection of a
    // writable project that is no implemented prototype yet.
    auto implementable = [this] {
        CWorkspaceObj* tree = GetProjectTree();
        return tree && IsProjectWritable() && !m_prj->GetDebugState() && !tree->Tree().IsSelectionReadOnly() &&
               !tree->Tree().IsInterfaceMethodSelected();
    };

    Bind(
        wxEVT_MENU,
        [this, interfaceAllowed](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnNewInterface");
            if (!interfaceAllowed())
                return;
            CDlgNewIntf dialog(this, *m_prj);
            dialog.DoModal();
        },
        kNewInterface);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnNewMacro");
            if (!CanCreateObject())
                return;
            CDlgNewMacro dialog(this, *m_prj);
            dialog.DoModal();
        },
        kNewMacro);
    Bind(
        wxEVT_MENU,
        [this, selectedInterface, prototypeAllowed](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnNewMethodPrototype");
            CPlcInterface* itf = selectedInterface();
            if (!prototypeAllowed() || !itf)
                return;
            CDlgNewMetodProt dialog(this, *m_prj, itf);
            if (dialog.DoModal() == wxID_OK) {
                m_prj->SetModifiedFlag(true);
                if (m_tree)
                    m_tree->Tree().RefreshItem(itf);
            }
        },
        kNewPrototype);
    Bind(
        wxEVT_MENU,
        [this, selectedBlock, methodAllowed](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnNewMethod");
            CPlcFunctionBlock* block = selectedBlock();
            if (!methodAllowed() || !block)
                return;
            CDlgNewMethod dialog(this, newobj::Text(newobj::str::kNewMethod), "", block, *m_prj);
            dialog.DoModal();
        },
        kNewMethod);
    Bind(
        wxEVT_MENU,
        [this, selectedBlock, selectedPrototype, implementable](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnImplementMethod");
            CPlcFunctionBlock* block = selectedBlock();
            auto* prototype = static_cast<CPlcMethodPrototype*>(selectedPrototype());
            if (!implementable() || !block || !prototype)
                return;
            CDlgNewMethod dialog(this, newobj::Text(newobj::str::kMethodImplementation), prototype->GetName(), block,
                                 *m_prj);
            if (dialog.DoModal() == wxID_OK && dialog.Created())
                static_cast<CPlcMethod*>(dialog.Created())->CopyFromPrototype(*prototype);
        },
        kImplementMethod);
    // Export objects to library (32816): the frame's export with the IEC check (FrameObjects.cpp).
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnLibraryExport");
            OnLibraryExport(false);
        },
        kExportToLibrary);

    Bind(wxEVT_UPDATE_UI, [creatable](wxUpdateUIEvent& e) { e.Enable(creatable()); }, kNewMacro);
    Bind(wxEVT_UPDATE_UI, [interfaceAllowed](wxUpdateUIEvent& e) { e.Enable(interfaceAllowed()); }, kNewInterface);
    Bind(wxEVT_UPDATE_UI, [prototypeAllowed](wxUpdateUIEvent& e) { e.Enable(prototypeAllowed()); }, kNewPrototype);
    Bind(wxEVT_UPDATE_UI, [methodAllowed](wxUpdateUIEvent& e) { e.Enable(methodAllowed()); }, kNewMethod);
    Bind(wxEVT_UPDATE_UI, [implementable, selectedBlock, selectedPrototype](wxUpdateUIEvent& e) {
        e.Enable(implementable() && selectedBlock() && selectedPrototype());
    }, kImplementMethod);
    // A writable project, the project pane selected and an exportable object selected in it.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        CPlcObject* object = ::SelectedTreeObject(*this);
        e.Enable(IsProjectWritable() && IsProjectPaneSelected() && object &&
                 object->IsKindOf((PLCOBJ_MASK_POUS & ~PLCOBJ_METHOD) | PLCOBJ_MASK_DEFINITIONS | PLCOBJ_VAR |
                                  PLCOBJ_VARGROUP));
    }, kExportToLibrary);
}
