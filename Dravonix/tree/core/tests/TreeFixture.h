/*
 * Supplies what the tree tests share: builders that put IEC objects into modules, doubles that
 * turn the tree's calls into text, and helpers that turn tree items into text. A test acts on the
 * tree and then compares strings, so the order of calls and their arguments are checked together.
 * The fixture's objects and the expected dump in the tests depend on each other: a new visible
 * object here means a new row there.
 */
#pragma once
// The fixture of the project tree's tests: a module with every kind the standard tree places, two libraries
// (one all hidden), tasks; a recording main frame; a fake SFC document; the tree's dump as text.
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/tree/core/WorkspaceObj.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/PlcVar.h"

namespace treetest {

// Every call the tree makes on the main frame, as one line each.
class RecordingFrame : public IWorkspaceFrame {
public:
    // Filled in call order and emptied by Take().
    std::vector<std::wstring> calls;
    // Both start off, so a test that expects the automatic queries after a double click has to
    // switch them on first.
    bool autoXref = false, autoProp = false;
    void OpenObjectDocument(CPlcObject* object) override
    {
        // A null object is written as "-", so the call still leaves a trace.
        calls.push_back(L"open " + (object ? object->GetName() : std::wstring(L"-")));
    }
    // contextName and the context object are told apart by the spaces: "1039 step Main" carries
    // the owner as contextName, while "1040 step  Main" has an empty contextName and the owner as
    // object. Without either, the line ends in a space, as in "1039 Main ".
    void SendFrameMessage(unsigned message, const std::wstring& name, const std::wstring& contextName,
                          CPlcObject* context) override
    {
        calls.push_back(std::to_wstring(message) + L" " + name + L" " + contextName +
                        (context ? L" " + context->GetName() : std::wstring()));
    }
    void PostCommand(int command) override { calls.push_back(L"command " + std::to_wstring(command)); }
    bool AutoQueryReference() const override { return autoXref; }
    bool AutoPropView() const override { return autoProp; }
    int MessageBox(const std::wstring& text, unsigned flags) override
    {
        // Each box is answered with 1, whatever its flags ask.
        calls.push_back(L"box " + std::to_wstring(flags) + L" " + text);
        return 1;
    }
    void AddVarXml(qe::DataObject& data, CPlcVar& var) override
    {
        // A one-element text with the variable's name is enough to show that the call came and for
        // which variable.
        data.SetText(qe::RegisterClipboardFormat(L"ClpPlcObjXML"), L"<var name=\"" + var.GetName() + L"\"/>");
    }
    // Joins the calls with "; " and clears them, so a result holds just what happened since the
    // previous Take(). With no calls it is empty, which tests use to show that the frame was left
    // alone.
    std::wstring Take()
    {
        std::wstring all;
        for (const auto& call : calls)
            all += (all.empty() ? L"" : L"; ") + call;
        calls.clear();
        return all;
    }
};

// An SFC document open for a POU: records what the tree asks of it.
class FakeSfcDoc : public ISfcDocument {
public:
    // The document keeps the plain pointer and does not own the POU.
    explicit FakeSfcDoc(CPlcObject* pou) : pou(pou) {}
    CPlcObject* pou;
    // Set by the test. AddCode and DeleteCode record their call but leave these lists as they are,
    // so a later fill of the tree reads the same lists again.
    std::vector<CPlcObject*> actions, transitions;
    std::vector<std::wstring> calls;
    // The item last passed to Rebind; 0 stands for no item.
    TreeItem bound = 0;
    // refuseNames makes CheckCodeName reject any name. codeDocumentOpen makes FindCodeDocument
    // report an open document for whatever code object is asked about.
    bool refuseNames = false, codeDocumentOpen = false;
    CPlcObject* GetPou() const override { return pou; }
    bool HasModel() const override { return true; }
    std::vector<CPlcObject*> Actions() const override { return actions; }
    std::vector<CPlcObject*> Transitions() const override { return transitions; }
    void NewAction() override { calls.push_back(L"new action"); }
    void NewTransition() override { calls.push_back(L"new transition"); }
    bool CheckCodeName(const std::wstring&) override { return !refuseNames; }
    bool AddCode(CPlcObject* code, bool action) override
    {
        calls.push_back((action ? L"add action " : L"add transition ") + code->GetName());
        return true;
    }
    bool FindCodeDocument(CPlcObject*) const override { return codeDocumentOpen; }
    void DeleteCode(CPlcObject* code) override { calls.push_back(L"delete " + code->GetName()); }
    bool OpenCodeDocument(CPlcObject* code, TreeItem) override
    {
        calls.push_back(L"open code " + code->GetName());
        return true;
    }
    void Rebind(TreeItem item) override { bound = item; }
};

// Returns a raw pointer that the caller has to hand on, as the callers here do with AddVar and
// AddVariable.
inline CPlcVar* Var(const std::wstring& name, const std::wstring& type)
{
    return new CPlcVar(name, type);
}

// Group, attribute and mapped flag are set before AddVar. The pointer comes back so that a caller
// can keep it or change the variable further, as the hidden ones do.
inline CPlcVar* Global(CPlcModule& module, const std::wstring& name, const std::wstring& type,
                       const std::wstring& group, int attribute = ATTVAR_NONE, bool mapped = false)
{
    auto* var = Var(name, type);
    var->SetGroupName(group);
    var->SetAttribute(attribute);
    var->SetMapped(mapped);
    module.GetGlobalVars().AddVar(var);
    return var;
}

struct Fixture {
    CPlcModule module{L"conveyor"};
    CPlcModule libA{L"MotionLib"};
    CPlcModule libB{L"HiddenLib"};
    CPlcProgram* main = nullptr;
    CPlcProgram* chart = nullptr;
    // From here on, the pointers name objects that tests look up in the tree. They are null until
    // the constructor has made the objects.
    CPlcFunctionBlock* motor = nullptr;
    CPlcMethod* start = nullptr;
    CPlcMethod* stop = nullptr;
    CPlcVar* lamp = nullptr;
    CPlcVar* counter = nullptr;
    CPlcVar* speed = nullptr;

    Fixture()
    {
        main = new CPlcProgram(L"Main", TYSRC_IL);
        main->AddVariable(Var(L"step", L"INT"), PLCVARLIST_LOCAL);
        module.AddObject(main);
        // The lower-case name tests the sorting: ignoring case, belt comes before Chart and Main,
        // while a comparison of character codes would put it last.
        auto* belt = new CPlcProgram(L"belt", TYSRC_ST);
        module.AddObject(belt);
        // No task lists Chart, unlike Main and belt. The dump shows this as overlay 2.
        chart = new CPlcProgram(L"Chart", TYSRC_SFC);
        module.AddObject(chart);
        auto* hidden = new CPlcProgram(L"Secret", TYSRC_ST);
        // Must not turn up under Programs in the dump.
        hidden->SetHidden(true);
        module.AddObject(hidden);

        motor = new CPlcFunctionBlock(L"Motor", TYSRC_ST);
        motor->AddVariable(Var(L"run", L"BOOL"), PLCVARLIST_INPUT);
        motor->AddVariable(Var(L"level", L"REAL"), PLCVARLIST_OUTPUT);
        motor->AddVariable(Var(L"ticks", L"UDINT"), PLCVARLIST_LOCAL);
        start = new CPlcMethod(L"Start", TYSRC_ST);
        // Visibility 0 is expected to show the Public overlay, and 1 on the next method the
        // Private one.
        start->SetVisibility(0);
        stop = new CPlcMethod(L"Stop", TYSRC_IL);
        stop->SetVisibility(1);
        motor->AddMethod(start);
        motor->AddMethod(stop);
        module.AddObject(motor);
        module.AddObject(new CPlcFunctionBlock(L"Valve", TYSRC_SFC));
        module.AddObject(new CPlcFunctionBlock(L"Door", TYSRC_LD));
        module.AddObject(new CPlcFunction(L"Clamp", TYSRC_FBD));
        auto* locked = new CPlcFunction(L"Checksum", TYSRC_ST);
        locked->setEncoded(true);
        module.AddObject(locked);

        module.AddObject(new CPlcStruct(L"Axis"));
        module.AddObject(new CPlcEnum(L"BeltMode"));
        module.AddObject(new CPlcSubrange(L"Percent"));
        module.AddObject(new CPlcTypeDef(L"Speed"));
        module.AddObject(new CPlcMacro(L"ResetAll", TYSRC_IL));
        module.AddObject(new CPlcMacro(L"Limit", TYSRC_ST));
        module.AddObject(new CPlcMacro(L"Draw", TYSRC_FBD));

        speed = Global(module, L"speed", L"INT", L"");
        speed->SetGroupName(L""); // an ungrouped variable straight under its class
        // The class follows from the mapped flag and the attribute: lamp and horn have ATTVAR_NONE
        // like the variables of Drives, and the flag alone puts them under Mapped variables.
        lamp = Global(module, L"lamp", L"BOOL", L"Outputs", ATTVAR_NONE, true);
        Global(module, L"horn", L"WORD", L"Outputs", ATTVAR_NONE, true);
        counter = Global(module, L"counter", L"DINT", L"Counters", ATTVAR_RETAIN);
        Global(module, L"MaxSpeed", L"LREAL", L"Limits", ATTVAR_CONSTANT);
        // Drives collects types that choose different images. A pointer takes the image of its
        // target plus overlay 1: pAxis shows 991 like axis1, and pCount shows 196 like the DINT
        // counter. The type Nowhere is declared in none of the modules.
        Global(module, L"axis1", L"Axis", L"Drives");
        Global(module, L"pAxis", L"POINTER TO Axis", L"Drives");
        Global(module, L"pCount", L"POINTER TO DINT", L"Drives");
        Global(module, L"drive", L"Motor", L"Drives");
        Global(module, L"label", L"STRING", L"Drives");
        Global(module, L"big", L"LINT", L"Drives");
        Global(module, L"unknown", L"Nowhere", L"Drives");
        Global(module, L"hiddenVar", L"INT", L"Drives")->SetHidden(true);

        auto* fast = new CPlcTask(L"Fast", 1);
        // Main runs in both tasks, so its name stands three times in the tree: once under Programs
        // and once under each task.
        fast->AddProgram(L"Main");
        module.GetTasks().AddTail(fast);
        auto* slow = new CPlcTask(L"Slow", 2);
        slow->AddProgram(L"belt");
        slow->AddProgram(L"Main");
        module.GetTasks().AddTail(slow);

        Global(libA, L"libLimit", L"INT", L"LibConsts");
        // Without a group, a library variable is expected under Ungrouped_vars.
        Global(libA, L"libFlag", L"BOOL", L"");
        libA.AddObject(new CPlcFunctionBlock(L"PID", TYSRC_ST));
        libA.AddObject(new CPlcFunction(L"Scale", TYSRC_ST));
        libA.AddObject(new CPlcProgram(L"LibMain", TYSRC_IL));
        auto* hiddenFb = new CPlcFunctionBlock(L"Inner", TYSRC_ST);
        hiddenFb->SetHidden(true);
        // Everything in this library is hidden, so the dump has no section for it.
        libB.AddObject(hiddenFb);
        Global(libB, L"innerVar", L"INT", L"")->SetHidden(true);
    }
};

// One line per item: indentation, text, record type (- without record), icon id, overlay.
inline std::wstring Dump(const CTreeItems& items, TreeItem item = 0, int depth = 0)
{
    // 0 asks for the root. If the root is 0 as well, the tree is empty and so is the text.
    if (!item)
        item = items.Root();
    if (!item)
        return {};
    // Two spaces per level: belt at depth 2 starts with four.
    std::wstring line(static_cast<std::size_t>(depth) * 2, L' ');
    line += items.Text(item) + L" | ";
    const TreeItemData* record = items.Record(item);
    line += record ? std::to_wstring(static_cast<int>(record->type)) : std::wstring(L"-");
    line += L" | " + std::to_wstring(items.Image(item)) + L" | " + std::to_wstring(items.Overlay(item)) + L"\n";
    // Goes depth first in the stored order, so comparing two dumps also compares the order of
    // siblings.
    for (TreeItem child : items.Children(item))
        line += Dump(items, child, depth + 1);
    return line;
}

// Covers one level in stored order, for checks that need no images or records.
inline std::vector<std::wstring> ChildTexts(const CTreeItems& items, TreeItem item)
{
    std::vector<std::wstring> texts;
    for (TreeItem child : items.Children(item))
        texts.push_back(items.Text(child));
    return texts;
}

} // namespace treetest
