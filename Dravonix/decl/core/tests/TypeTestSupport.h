/*
 * The fixture opens the project once for each test, then wires a frame and an owner to its
 * manager, and the factory helpers hand out editor data bound to both. A test edits through that
 * data and reads two things back: the cells, flattened to one string so that several rows fit in
 * one literal, and the hints and flags the owner has collected. Sort states, the clipboard and the
 * case sensitivity are shared beyond one test, so they are reset or restored around each one.
 */
#pragma once
// The type editors' tests: a copy of the example project with a structure, an enumeration, a subrange and a
// type definition, opened in the project manager's headless IDE; an owning document that records what the data
// tells it (and passes it on to a view when one listens).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/decl/core/TypeEditors.h"
#include "Dravonix/decl/core/VarClipboard.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTypeDef.h"
#include "VarsTestSupport.h"

namespace typetest {
using namespace varstest;

// The tests depend on these names and values. Color counts Red 0, Green 5, Blue 6, so the next
// element is 7. The global speed and the program Main are names already taken when a type is
// renamed or created.
const wchar_t* const kTypes = LR"(TYPE
	Rec : STRUCT
		pos : INT;
		speed : INT := 5;
		label : STRING[10];
	END_STRUCT;
	Color : (Red, Green := 5, Blue);
	Small : INT (0..9);
	Label : STRING[10];
END_TYPE
VAR_GLOBAL
	speed : INT;
END_VAR
PROGRAM Main
VAR
	a : INT;
END_VAR
{CODE:IL}
LD 1
END_PROGRAM
)";

class TypeOwner : public CTypeOwnerIntf {
public:
    explicit TypeOwner(CPrjManager* manager) : m_manager(manager) {}
    bool IsTypeReadOnly() const override { return readOnly; }
    void SetTypeModified(bool on) override { modified = on; }
    void UpdateTypeViews(int hint, void* object) override
    {
        // Recorded before the listener runs, so a listener that asks Last() gets the hint it was
        // called for.
        hints.push_back(hint);
        if (listener)
            listener(hint, object);
    }
    bool ReplaceDefinition(CPlcObject* oldDefinition, CPlcObject* newDefinition) override
    {
        return m_manager->ReplaceObject(oldDefinition, newDefinition);
    }
    // 0 stands for no hint since the list was last cleared, which lets a table of edits expect 0
    // for an accepted one.
    int Last() const { return hints.empty() ? 0 : hints.back(); }

    bool readOnly = false;
    bool modified = false;
    std::vector<int> hints;
    std::function<void(int, void*)> listener;

private:
    CPrjManager* m_manager;
};

class TypeEditorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the first assertion: TearDown also runs after a failed SetUp and would
        // otherwise write back the member's initial false.
        m_case = CPlcObject::GetCaseSensitivity();
        path = MakeProject(dir, kTypes);
        ASSERT_FALSE(path.empty());
        ide = std::make_unique<HeadlessIde>();
        ASSERT_TRUE(ide->UiOpen(path));
        ASSERT_TRUE(ide->WaitFor(prj::PRJEVT_PREPROCESS_END));
        frame = std::make_unique<FakeFrame>(*ide->manager);
        owner = std::make_unique<TypeOwner>(ide->manager.get());
        // Without these resets a header click in one test would decide whether the first click in
        // the next sorts ascending.
        CStructDocument::SortState() = {};
        CEnumDocument::SortState() = {};
        CMethodPrototypeData::ResetSortState();
        qe::Clipboard::Process().Empty();
    }
    void TearDown() override
    {
        // The frame was built on the manager that belongs to the IDE, so it goes first.
        frame.reset();
        ide.reset();
        CPlcObject::SetCaseSensitivity(m_case);
    }
    CPlcModule& Main() { return *ide->manager->GetMainModule(); }
    template <class T> T* Find(const wchar_t* name, unsigned kind)
    {
        // Null both when nothing is found and when the object is of another class.
        return dynamic_cast<T*>(ide->manager->FindObj(name, nullptr, nullptr, kind, false));
    }
    template <class D> std::unique_ptr<D> Data()
    {
        // The data has its owner but no definition yet; the caller still has to call
        // TakeWorkingCopy or Attach.
        auto data = std::make_unique<D>(ide->manager.get(), frame.get());
        data->SetOwner(owner.get());
        return data;
    }
    std::unique_ptr<CStructDocument> Struct()
    {
        auto data = Data<CStructDocument>();
        // EXPECT rather than ASSERT, because ASSERT can only return from a void function.
        EXPECT_TRUE(data->TakeWorkingCopy(Find<CPlcStruct>(L"Rec", PLCOBJ_STRUCT)));
        return data;
    }
    std::unique_ptr<CEnumDocument> Enum()
    {
        auto data = Data<CEnumDocument>();
        EXPECT_TRUE(data->TakeWorkingCopy(Find<CPlcEnum>(L"Color", PLCOBJ_ENUM)));
        return data;
    }
    static std::wstring Cell(CEditGridDataIntf& data, int row, int col)
    {
        std::wstring text;
        data.GetElemS(row, col, text);
        return text;
    }
    static std::wstring Column(CEditGridDataIntf& data, int rows, int col)
    {
        std::wstring text;
        // An empty cell still gets its separator: pins "", 0, 1, 2 read " 0 1 2", so the leading
        // space in an expected text counts.
        for (int row = 0; row < rows; ++row)
            text += (row ? L" " : L"") + Cell(data, row, col);
        return text;
    }
    static void Select(CEditGridDataIntf& data, std::initializer_list<int> rows)
    {
        // The old selection is dropped first; the rows are then added in the order given,
        // duplicates included, as clicks would.
        data.ResetRowSelection();
        for (int row : rows)
            data.AddRowSelection(row);
    }
    static std::wstring Members(const CPlcObjList& list)
    {
        std::wstring text;
        for (CPlcObject* object : list)
            text += (text.empty() ? L"" : L" ") + object->GetName();
        return text;
    }

    TempFolder dir;
    std::wstring path;
    std::unique_ptr<HeadlessIde> ide;
    std::unique_ptr<FakeFrame> frame;
    std::unique_ptr<TypeOwner> owner;

private:
    bool m_case = false;
};

} // namespace typetest
