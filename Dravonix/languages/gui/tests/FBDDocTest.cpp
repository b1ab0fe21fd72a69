// The FBD document: a POU's body opened through its pseudo path (the number looked up in the object table)
// and saved to the same text; other paths and numbers that name no POU take the plain-file road.
#include <gtest/gtest.h>

#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/tests/FBDFixtures.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeBase/Utf8.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcVar.h"

namespace {
class TestFBDDoc : public CFBDDoc {
public:
    CObjectDocPaths* paths = nullptr;
    std::vector<std::wstring> plainReads;
    std::vector<std::wstring> errors;
    CPlcProgram* varsPou = nullptr;

protected:
    CPlcObject* ObjectOfPath(const std::wstring& path) const override { return paths->Resolve(path); }
    bool ReadPlainFile(const std::wstring& path, std::wstring& text) const override
    {
        const_cast<TestFBDDoc*>(this)->plainReads.push_back(path);
        return CFBDDoc::ReadPlainFile(path, text);
    }
    void ShowError(const std::wstring& text) override { errors.push_back(text); }
    CPlcProgram* VarsPou() const override { return varsPou; }
    bool TakeVarsWorkingCopy() override { return true; }
    bool StoreVarsWorkingCopy() override { return true; }
    bool IsProjectReadOnly() const override { return false; }
    std::wstring ProjectExt() const override { return L".prj"; }
    void SendFrameMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
};
} // namespace

TEST(FBDDoc, OpensThePouThroughItsPseudoPathAndSavesTheSameText)
{
    CObjectDocPaths paths;
    CPlcProgram pou(L"Main", TYSRC_FBD);
    const std::wstring body = fbdtest::EveryKindBody(true)->Serialize(false, false);
    pou.SetSourceText(body);
    const std::wstring path = paths.Path(L"/work/conveyor/", &pou);
    ASSERT_TRUE(path.ends_with(CFBDDoc::kSuffix)) << WideToUtf8String(path);

    auto* doc = new TestFBDDoc;
    doc->paths = &paths;
    doc->varsPou = &pou;
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(doc->GetOpenedAs(), CFBDDoc::OpenedAs::Pou);
    EXPECT_TRUE(doc->plainReads.empty());
    CFBDManager* engine = doc->GetFBDEngine();
    ASSERT_EQ(engine->GetNetworkCount(), 3);
    EXPECT_EQ(engine->GetPlcProgram(), &pou);
    // The loaded body is the undo list's only step (the first edit can return to it).
    EXPECT_EQ(engine->GetUndoList().GetCount(), 1);
    EXPECT_FALSE(engine->GetUndoList().CanUndo());
    EXPECT_EQ(doc->GetObjectPath(), pou.GetFullObjPath());

    for (int i = 0; i < engine->GetNetworkCount(); ++i)
        engine->GetNetworkAt(i)->SetNumber(i + 1);
    pou.SetSourceText(L"");
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(doc->SaveBodyToPou());
    EXPECT_EQ(pou.GetSourceText(), body);
    EXPECT_TRUE(doc->errors.empty());

    // Its XML form is well formed for an outside reader.
    std::wstring error;
    std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(pou.GetSourceText(), &error));
    ASSERT_TRUE(code) << WideToUtf8String(error);
    TempFolder folder;
    folder.Write("body.xml", WideToUtf8String(code->Serialize(true, false)));
    auto [status, out] = RunTool("xmllint --noout '" + (folder.path() / "body.xml").string() + "'");
    EXPECT_EQ(status, 0) << out;
    delete doc;
}

TEST(FBDDoc, OtherPathsOpenAsPlainFiles)
{
    CObjectDocPaths paths;
    CPlcProgram pou(L"Main", TYSRC_FBD);
    CPlcVar variable(L"speed");
    TempFolder folder;
    folder.Write("body.fbd", WideToUtf8String(fbdtest::EveryKindBody(false)->Serialize(true, false)));
    const std::wstring file = qe::Utf8ToWide((folder.path() / "body.fbd").string());

    // Another extension: the file's FBD body.
    auto* plain = new TestFBDDoc;
    plain->paths = &paths;
    ASSERT_TRUE(plain->OnOpenDocument(file));
    EXPECT_EQ(plain->GetOpenedAs(), CFBDDoc::OpenedAs::PlainFile);
    EXPECT_EQ(plain->GetFBDEngine()->GetNetworkCount(), 2);
    EXPECT_EQ(plain->GetFBDEngine()->GetPlcProgram(), nullptr);
    delete plain;

    // A number the table never gave, and one that names a variable: the plain-file road (no such file).
    for (const std::wstring& path : {std::wstring(L"/work/conveyor/123456.$$FBD$$"),
                                     paths.Path(L"/work/conveyor/", &variable, CFBDDoc::kSuffix)}) {
        auto* doc = new TestFBDDoc;
        doc->paths = &paths;
        EXPECT_FALSE(doc->OnOpenDocument(path));
        EXPECT_EQ(doc->plainReads, std::vector<std::wstring>{path});
        EXPECT_EQ(doc->GetOpenedAs(), CFBDDoc::OpenedAs::Nothing);
        EXPECT_EQ(doc->GetFBDEngine()->GetPlcProgram(), nullptr);
        delete doc;
    }
}
