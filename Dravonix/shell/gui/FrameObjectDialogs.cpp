// The main frame's commands that open the object dialogs of the project tree: new interface, new method
// prototype, new macro, new method and method implementation, duplicate and paste of an object (named in the
// object-name dialog), and the export of the selected object to a library. The dialogs are
// Dravonix/tree/gui/NewObjectDialogs.h and ExportLibDialogs.h.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/tree/core/NewObjects.h"
#include "Dravonix/tree/gui/ExportLibDialogs.h"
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
constexpr int kNewInterface = 33355, kNewPrototype = 33356, kNewMacro = 33351, kNewMethod = 33090,
              kImplementMethod = 33357, kDuplicate = 32955, kPaste = 32956, kExportToLibrary = 32816;
} // namespace

void CMainFrame::AppendObjectDialogItems(wxMenu* project)
{
    // The Project menu's other entries hold most letters: the rarer commands go without a mnemonic.
    project->AppendSeparator();
    project->Append(kNewInterface, "New &interface...", "Create an interface");
    project->Append(kNewPrototype, "New met&hod prototype...", "Add a method prototype to the selected interface");
    project->Append(kNewMacro, "New &macro...", "Create a macro");
    project->Append(kNewMethod, "&New method...", "Add a method to the selected function block");
    project->Append(kImplementMethod, "Method implementation...",
                    "Implement the selected method prototype in its function block");
    project->Append(kDuplicate, "Duplicate object...", "Copy the selected object under a new name");
    project->Append(kPaste, "Paste object...", "Add a copy of the object named on the clipboard");
    project->Append(kExportToLibrary, "E&xport to library...", "Write the selected object into a library file");
}

namespace {
CPlcObject* SelectedTreeObject(CMainFrame& frame)
{
    CWorkspaceObj* tree = frame.GetProjectTree();
    return tree ? tree->Tree().GetSelectedObject() : nullptr;
}

// The project object named by the clipboard's text (what the tree's Copy puts there).
CPlcObject* ClipboardObject(CPrjManager& manager)
{
    wxString text;
    if (wxTheClipboard->Open()) {
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
            wxTextDataObject data;
            wxTheClipboard->GetData(data);
            text = data.GetText().Trim().Trim(false);
        }
        wxTheClipboard->Close();
    }
    if (text.empty() || !manager.GetMainModule())
        return nullptr;
    return manager.GetMainModule()->FindObject(text.ToStdWstring(), PLCOBJ_MASK_NAMECLASH);
}
} // namespace

void CMainFrame::DuplicateObject(CPlcObject* source)
{
    if (!source || !newobj::CanDuplicate(source) || !CanCreateObject())
        return;
    std::unique_ptr<CPlcObject> copy(source->CreateCopy());
    copy->SetOwner(source->GetObjType() == PLCOBJ_VAR ? nullptr : copy->GetOwner());
    for (;;) {
        CDlgNewObjName dialog(this, copy.get());
        if (dialog.DoModal() != wxID_OK)
            return;
        const unsigned refusal = newobj::AddDuplicate(*m_prj, copy.get());
        if (!refusal) {
            copy.release(); // the project's now
            return;
        }
        if (CDlgNewObjectBase::s_modalHook)
            return;
        wxMessageBox(newobj::Text(refusal), "Duplicate", wxOK | wxICON_ERROR, this);
    }
}

void CMainFrame::BindObjectDialogCommands()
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
        CPlcObject* object = SelectedTreeObject(*this);
        return object && object->GetObjType() == PLCOBJ_INTERFACE ? static_cast<CPlcInterface*>(object) : nullptr;
    };
    auto selectedPrototype = [this]() -> CPlcObject* {
        CWorkspaceObj* tree = GetProjectTree();
        return tree ? tree->Tree().GetSelectedMethodPrototype() : nullptr;
    };

    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnNewInterface");
            if (!CanCreateObject())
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
        [this, selectedInterface](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnNewMethodPrototype");
            CPlcInterface* itf = selectedInterface();
            if (!CanCreateObject() || !itf)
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
        [this, selectedBlock](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnNewMethod");
            CPlcFunctionBlock* block = selectedBlock();
            if (!CanCreateObject() || !block)
                return;
            CDlgNewMethod dialog(this, newobj::Text(newobj::str::kNewMethod), "", block, *m_prj);
            dialog.DoModal();
        },
        kNewMethod);
    Bind(
        wxEVT_MENU,
        [this, selectedBlock, selectedPrototype](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnImplementMethod");
            CPlcFunctionBlock* block = selectedBlock();
            auto* prototype = static_cast<CPlcMethodPrototype*>(selectedPrototype());
            if (!CanCreateObject() || !block || !prototype)
                return;
            CDlgNewMethod dialog(this, newobj::Text(newobj::str::kMethodImplementation), prototype->GetName(), block,
                                 *m_prj);
            if (dialog.DoModal() == wxID_OK && dialog.Created())
                static_cast<CPlcMethod*>(dialog.Created())->CopyFromPrototype(*prototype);
        },
        kImplementMethod);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnDuplicateObject");
            DuplicateObject(SelectedTreeObject(*this));
        },
        kDuplicate);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnPasteObject");
            if (m_prj)
                DuplicateObject(ClipboardObject(*m_prj));
        },
        kPaste);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnExportObjectToLibrary");
            CPlcObject* object = SelectedTreeObject(*this);
            if (m_prj && m_prj->IsOpen() && object)
                ExportObjectsToLibrary(this, *m_prj, {object});
        },
        kExportToLibrary);

    for (int id : {kNewInterface, kNewMacro})
        Bind(wxEVT_UPDATE_UI, [creatable](wxUpdateUIEvent& e) { e.Enable(creatable()); }, id);
    Bind(wxEVT_UPDATE_UI, [creatable, selectedInterface](wxUpdateUIEvent& e) {
        e.Enable(creatable() && selectedInterface() && !selectedInterface()->IsReadOnly());
    }, kNewPrototype);
    Bind(wxEVT_UPDATE_UI, [creatable, selectedBlock](wxUpdateUIEvent& e) { e.Enable(creatable() && selectedBlock()); },
         kNewMethod);
    Bind(wxEVT_UPDATE_UI, [creatable, selectedBlock, selectedPrototype](wxUpdateUIEvent& e) {
        e.Enable(creatable() && selectedBlock() && selectedPrototype());
    }, kImplementMethod);
    Bind(wxEVT_UPDATE_UI, [this, creatable](wxUpdateUIEvent& e) {
        e.Enable(creatable() && newobj::CanDuplicate(SelectedTreeObject(*this)));
    }, kDuplicate);
    Bind(wxEVT_UPDATE_UI, [creatable](wxUpdateUIEvent& e) {
        e.Enable(creatable() && wxTheClipboard->IsSupported(wxDF_UNICODETEXT));
    }, kPaste);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        CPlcObject* object = SelectedTreeObject(*this);
        e.Enable(m_prj && m_prj->IsOpen() && object &&
                 object->IsKindOf((PLCOBJ_MASK_POUS & ~PLCOBJ_METHOD) | PLCOBJ_MASK_DEFINITIONS | PLCOBJ_VAR));
    }, kExportToLibrary);
}
