/*
 * Gives each variables test a freshly opened project, a recording frame and a recording owner.
 * SetUp writes kMain into a project, opens it, waits for preprocessing to end and then builds the
 * frame over the IDE's manager. Doc and ListDoc create documents wired to that frame and to the
 * fixture's owner, load them from a POU or from the global list, and hand them to the test. Tests
 * then compare compact strings from Rows, Names and Cell, or read what the frame and owner
 * recorded. Documents hold plain pointers to both, so they have to be gone before TearDown.
 */
#pragma once
// The variables data's tests: a copy of the example project with a main source of blocks, a function, a
// method, a program and globals, opened in the project manager's headless IDE; a frame and an owning document
// that record what the data tells them.
#include <memory>
#include <string>
#include <vector>

#include "os/Clipboard.h"

// IdeTestSupport.h finds its program folder and the example through the project manager's test data.
#undef QE_TEST_DATA
#define QE_TEST_DATA QE_PRJCORE_TEST_DATA
#include "IdeTestSupport.h"

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"

namespace varstest {
using namespace idetest;

// The helpers below look up Motor and Start by name, so renaming either here makes Method return
// null or dereference nothing useful to a test. Motor declares input, output, in-out, local and
// external variables, which gives one POU with rows in several sections.
inline const wchar_t* const kMain = LR"(VAR_GLOBAL
	speed : INT := 5;
	level AT %MB60000.0 : BYTE := 42;
	maxv : INT;
END_VAR
FUNCTION_BLOCK Motor
VAR_INPUT
	run : BOOL;
	target : INT;
	gain : INT;
END_VAR
VAR_OUTPUT
	busy : BOOL;
END_VAR
VAR_IN_OUT
	acc : INT;
END_VAR
VAR
	count : INT;
END_VAR
VAR_EXTERNAL
	speed : INT;
END_VAR
METHOD Start : BOOL
VAR_INPUT
	force : BOOL;
END_VAR
{CODE:ST}
Start := run;
END_METHOD
{CODE:ST}
run := run;
END_FUNCTION_BLOCK
FUNCTION Twice : INT
VAR_INPUT
	x : INT;
END_VAR
{CODE:ST}
Twice := x * 2;
END_FUNCTION
PROGRAM Main
VAR
	m : Motor;
	a : INT;
	b : INT;
	c : INT;
	s : STRING[20] := 'abc';
	d : INT;
	e : INT;
END_VAR
{CODE:IL}
LD 1
END_PROGRAM
)";

// The frame: the real services over the project, recording the tree refreshes.
class FakeFrame : public CFrameServicesIntf {
public:
    // Holds the manager by reference, so the frame must not outlive the IDE that owns it.
    explicit FakeFrame(CPrjManager& manager) : m_manager(manager) {}
    CPrjManager* GetPrjManager() override { return &m_manager; }
    std::wstring MakeUniqueName(const std::wstring& name, CPlcObject* scope) override
    {
        return frameservices::MakeUniqueName(m_manager, name, scope);
    }
    bool ReplacePOU(CPlcObject* oldPou, CPlcObject* newPou) override
    {
        // The null checks come first because IsPOU is called on both objects; a null or an object
        // that is not a POU gives false without reaching the manager.
        return oldPou && newPou && oldPou->IsPOU() && newPou->IsPOU() && m_manager.ReplaceObject(oldPou, newPou);
    }
    std::wstring CopyVarToClipboard(CPlcVar* var, qe::DataObject* data) override
    {
        // The text comes from the public table and origin below, so a test can change either
        // before copying. It is returned even when data is null; empty text leaves the clipboard
        // object untouched.
        const std::wstring text = frameservices::PlcVarText(var, &table, origin);
        if (data && !text.empty())
            data->SetText(qe::RegisterClipboardFormat(L"ClpFormatXML"), text);
        return text;
    }
    long OnPlcObjChanged(CPlcObject* object) override
    {
        // A null object is recorded too, but answered with 0 instead of 1.
        changed.push_back(object);
        return object ? 1 : 0;
    }
    bool RefreshGlobalVars() override
    {
        // Counts the call even when hasTree is false, so a test can tell a refused refresh from
        // one that was not requested.
        ++refreshed;
        return hasTree;
    }

    CSymbolTable table;
    frameservices::PlcVarOrigin origin{L"ArmCortex", 0x1234ABCD, L"/prj/conveyor.sym.xml"};
    std::vector<CPlcObject*> changed;
    int refreshed = 0;
    bool hasTree = true;

private:
    CPrjManager& m_manager;
};

// Stands in for the document's owner: it records hints, the modified flag and the active POU, and
// answers questions from fields the test sets beforehand.
class FakeOwner : public CVarsOwnerIntf {
public:
    bool IsVarsReadOnly() const override { return readOnly; }
    void SetVarsModified(bool on) override { modified = on; }
    void UpdateVarsViews(int hint, void* object) override
    {
        hints.push_back(hint);
        // Just these two hints pass an int to be filled in as the answer. For other hints object
        // is left alone, as writing through it would assume a type it may not have.
        if ((hint == HINT_ASK_MAPPED || hint == HINT_ASK_NO_RESTART) && object)
            *static_cast<int*>(object) = answer;
    }
    std::wstring GetOwnerPOUName() const override { return pouName; }
    void OnVarsActivePOU(const std::wstring& name) override { activePOU = name; }
    bool AskSaveModified() override
    {
        // Agrees to saving each time; the counter shows how often the question came up.
        ++saveQuestions;
        return true;
    }
    int Count(int hint) const { return int(std::count(hints.begin(), hints.end(), hint)); }

    bool readOnly = false;
    bool modified = false;
    std::vector<int> hints;
    int answer = 6; // Yes
    std::wstring pouName;
    std::wstring activePOU;
    int saveQuestions = 0;
};

class VarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Case sensitivity is static state of CPlcObject, so it is saved before the project opens
        // and put back in TearDown to keep tests independent.
        m_case = CPlcObject::GetCaseSensitivity();
        path = MakeProject(dir, kMain);
        ASSERT_FALSE(path.empty());
        ide = std::make_unique<HeadlessIde>();
        ASSERT_TRUE(ide->UiOpen(path));
        // A successful UiOpen is not taken as the end of loading; the helpers use the project
        // after this event has arrived.
        ASSERT_TRUE(ide->WaitFor(prj::PRJEVT_PREPROCESS_END));
        frame = std::make_unique<FakeFrame>(*ide->manager);
        // Sort state is static and shared by documents, so a sort made in an earlier test would
        // otherwise change the row order here.
        CPLCVarsDocument::ResetSortState();
    }
    void TearDown() override
    {
        // The frame refers to the IDE's manager and therefore goes first. Googletest runs TearDown
        // even after a failed ASSERT in SetUp, and resetting a null pointer is harmless.
        frame.reset();
        ide.reset();
        CPlcObject::SetCaseSensitivity(m_case);
    }
    CPlcModule& Main() { return *ide->manager->GetMainModule(); }
    CPlcProgram* POU(const wchar_t* name)
    {
        // Searches programs, then function blocks, then functions, ignoring case, and returns the
        // first match: "motor" is not among the programs and is found as the block Motor. Methods
        // are not in these lists; Method gets them through their block.
        for (CPlcObjList* list : {&Main().GetPrograms(), &Main().GetFunctionBlocks(), &Main().GetFunctions()})
            if (CPlcObject* found = list->FindElNoCase(name))
                return static_cast<CPlcProgram*>(found);
        return nullptr;
    }
    CPlcProgram* Method()
    {
        auto* block = static_cast<CPlcFunctionBlock*>(POU(L"Motor"));
        return block ? reinterpret_cast<CPlcProgram*>(block->FindMethod(L"Start")) : nullptr;
    }
    std::unique_ptr<CPLCVarsDocument> Doc(CPlcProgram* pou, bool snapshot = true)
    {
        auto doc = std::make_unique<CPLCVarsDocument>(ide->manager.get(), frame.get());
        // The owner is set before loading so that it is already in place for anything the load
        // reports.
        doc->SetOwner(&owner);
        // EXPECT instead of ASSERT, because ASSERT returns without a value and does not compile in
        // a function that returns one. After a failed load the test goes on with the document.
        EXPECT_TRUE(doc->LoadFromPOU(pou, snapshot));
        return doc;
    }
    std::unique_ptr<CPLCVarsDocument> ListDoc(bool snapshot = true)
    {
        auto doc = std::make_unique<CPLCVarsDocument>(ide->manager.get(), frame.get());
        doc->SetOwner(&owner);
        EXPECT_TRUE(doc->LoadFromList(&Main().GetGlobalVars(), snapshot));
        return doc;
    }
    // Data blocks of the target: "Bytes" (%MB60000, 64 bytes; level takes its first), "Tiny" (one byte) and the
    // retentive "kept words" (%MW60012, 8 words).
    void AddDataBlocks()
    {
        CPlcGlobalVars& target = ide->manager->GetTargetModule()->GetGlobalVars();
        const struct {
            const wchar_t *name, *location, *type, *description;
            bool retain;
        } blocks[] = {
            {L"sysBytes", L"%MB60000.0", L"ARRAY[0..63] OF BYTE", L"Bytes", false},
            {L"sysTiny", L"%MB60011.0", L"ARRAY[0..0] OF BYTE", L"Tiny", false},
            {L"sysKeep", L"%MW60012.0", L"ARRAY[0..7] OF WORD", L"kept words", true},
        };
        for (const auto& b : blocks) {
            // The unique_ptr frees the variable if one of the ASSERTs below leaves the function
            // early; release hands it over only at AddVar.
            auto var = std::make_unique<CPlcVar>(b.name);
            ASSERT_EQ(plc::CIecReader::ParseDeclType(b.type, *var), 0);
            CLocVar at;
            ASSERT_TRUE(at.FromString(b.location));
            var->SetLocation(at);
            var->SetDataBlock(true);
            var->SetRetain(b.retain);
            var->SetDescription(b.description);
            ASSERT_TRUE(target.AddVar(var.release()));
        }
    }
    // The grid column of a kind in the document's layout.
    static int Col(const CPLCVarsDocument& doc, ColumnKind kind)
    {
        for (int col = 0; col < 10; ++col)
            if (doc.GetColumnKind(col) == int(kind))
                return col;
        // Lies outside the columns 0 to 9 searched above, so a kind missing from the layout cannot
        // be mistaken for a real column.
        return 99;
    }
    static std::wstring Cell(CPLCVarsDocument& doc, int row, ColumnKind kind)
    {
        std::wstring text;
        doc.GetElemS(row, Col(doc, kind), text);
        return text;
    }
    // "name:section:pin" of every row.
    static std::wstring Rows(const CPLCVarsDocument& doc)
    {
        std::wstring text;
        // Rows are separated by one space in display order; rows a and b, both in section 2 with
        // pin 0, would give "a:2:0 b:2:0".
        for (const CPlcVarData& row : doc.GetRows())
            text += (text.empty() ? L"" : L" ") + row.var->GetName() + L":" + std::to_wstring(row.section) + L":" +
                    std::to_wstring(row.pin);
        return text;
    }
    static std::wstring Names(const CPlcObjList& list)
    {
        std::wstring text;
        for (CPlcObject* object : list)
            text += (text.empty() ? L"" : L" ") + object->GetName();
        return text;
    }
    static void Select(CPLCVarsDocument& doc, std::initializer_list<int> rows)
    {
        // Clears the old selection first, so that exactly the given rows end up selected.
        doc.ResetRowSelection();
        for (int row : rows)
            doc.AddRowSelection(row);
    }

    TempFolder dir;
    std::wstring path;
    std::unique_ptr<HeadlessIde> ide;
    std::unique_ptr<FakeFrame> frame;
    FakeOwner owner;

private:
    bool m_case = false;
};
} // namespace varstest
