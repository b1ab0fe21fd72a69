// The PLC source writer: the stored text of a project and its XML sections.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../manager/ManagerTestSupport.h"
#include "QeBase/FileManager.h"
#include "QeProjectCore/store/SourceFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"
#include "StoreTestSupport.h"

namespace {
namespace fs = std::filesystem;

const fs::path kData = fs::path(QE_TEST_DATA) / "store" / "sourcefile";

// The wide path is built by way of UTF-8 because the file manager takes wide file names.
std::wstring ReadData(const char* name)
{
    std::wstring text;
    CFileManager::ReadFullFile(qe::WideFromUtf8((kData / name).string()), text);
    return text;
}

// Reads IEC text into a new module; errors go to the list.
std::unique_ptr<CPlcModule> ReadModule(const std::wstring& text, CPlcErrors& errors)
{
    // The reader works on the module through a raw pointer while ownership stays here. A failed
    // read destroys the module and returns null, so callers test the pointer first and look at the
    // error list after that.
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    CMsgParser messages;
    CPlcResource resource;
    CPPlcModule reader(module.get(), &resource, &messages, &errors);
    if (!reader.PreProcessModule(text, L"plant.plc"))
        return nullptr;
    return module;
}

int Shell(const std::string& command)
{
    // The output is dropped, so the exit status is the whole answer. xmllint ends with a nonzero
    // status when an XPath matches nothing.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

class SourceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPlcErrors errors;
        auto module = ReadModule(ReadData("plant.plc"), errors);
        ASSERT_TRUE(module) << errors.GetCount();
        // The text writer leaves a program of language 5 out, while the XML writer keeps it. The
        // tests below rely on both. The found element is used unchecked, so plant.plc has to hold
        // a program named Ladder.
        static_cast<CPlcProgram*>(module->GetPrograms().FindEl(L"Ladder"))->SetLanguage(5);
        // A task naming a program that exists, one drawn in the newer ladder editor and one that is missing.
        auto* task = new CPlcTask(L"Fast", 1);
        task->AddProgram(L"Main");
        task->AddProgram(L"Ladder");
        task->AddProgram(L"Gone");
        module->AddObject(task);
        // The task has to be added before this line, because the local pointer is empty after the
        // move.
        manager.SetMainModule(std::move(module));
    }

    TestPrjManager manager;
};

TEST_F(SourceFileTest, TextFollowsTheFixedOrderAndReadsBack)
{
    CPrjSymbols symbols(&manager);
    CSourceFile writer(&symbols);
    std::wstring text;
    writer.GenerateCodePpjPrj(L"plant.plc", nullptr, true, text, 0);
    // The golden file is compared exactly, so a changed blank or line order fails here. The
    // searches that follow tell which rule was broken.
    EXPECT_EQ(text, ReadData("plant_golden.plc")) << Narrow(text);
    // Without a resource there is no configuration; LD2 is left out; a missing program keeps its line.
    EXPECT_EQ(text.find(L"CONFIGURATION"), std::wstring::npos);
    // Ladder is also listed in the task Fast, so this covers its task line as well as its body.
    EXPECT_EQ(text.find(L"Ladder"), std::wstring::npos);
    EXPECT_NE(text.find(L"PROGRAM Gone WITH Fast;\n"), std::wstring::npos);
    EXPECT_NE(text.find(L" * for project:       \n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"MACROS"), std::wstring::npos);

    // Reading the output back shows that the line for the absent program Gone does not stop the
    // parser or add an error.
    CPlcErrors errors;
    EXPECT_TRUE(ReadModule(text, errors));
    EXPECT_EQ(errors.GetCount(), 0u);
}

TEST_F(SourceFileTest, XmlSectionsHoldTheirContainers)
{
    TempFolder dir;
    CPrjSymbols symbols(&manager);
    CSourceFile writer(&symbols);
    CWorkspaceFileSystem workspace;
    writer.GenerateCodePlcPrj(&workspace, 0);
    dir.Write("main.xml", Narrow(workspace.GetSourceContent()));
    // Single quotes keep a path with blanks in one shell argument.
    const std::string main = "'" + (dir.path() / "main.xml").string() + "'";
    for (const char* path :
         {"/main/resources", "/main/tasks", "/main/functions/function[@name=\"Twice\"]",
          "/main/functionBlocks/functionBlock[@name=\"Counter\"]", "/main/programs/program[@name=\"Ladder\"]",
          "/main/macros", "/main/structs", "/main/enums", "/main/typedefs", "/main/subranges", "/main/interfaces"})
        EXPECT_EQ(Shell("xmllint --xpath '" + std::string(path) + "' " + main), 0) << path;

    // A library section: version, description and the extra document first; no resources, no tasks.
    CPlcModule* module = manager.GetMainModule();
    // The same module now serves as a library. These values are set after the project section was
    // written, so they can show up in the library section alone.
    module->SetLibraryVersion(L"1.2.0");
    module->SetDescription(L"Plant blocks");
    module->GetAdditionalXML().append_child("extra");
    CPrjSymbols libSymbols(module);
    CSourceFile libWriter(&libSymbols);
    CWorkspaceFileSystem libWorkspace;
    libWorkspace.Init(dir("plant.plclib"));
    ASSERT_TRUE(libWriter.GenerateCodePlcLib(&manager, &libWorkspace));
    ASSERT_EQ(libWorkspace.GetNumLibs(), 1);
    dir.Write("lib.xml", Narrow(libWorkspace.GetLibraryFileContent(0)));
    const std::string lib = "'" + (dir.path() / "lib.xml").string() + "'";
    // The index followed by self:: checks the position as well as the name; a plain /lib/descr
    // would match at any place.
    EXPECT_EQ(Shell("xmllint --xpath '/lib[@version=\"1.2.0\"]/*[1][self::descr][.=\"Plant blocks\"]' " + lib), 0);
    EXPECT_EQ(Shell("xmllint --xpath '/lib/*[2][self::extra]' " + lib), 0);
    // A nonzero status could also mean an unreadable file. The successful queries on the same
    // lib.xml rule that out.
    EXPECT_NE(Shell("xmllint --xpath '/lib/resources' " + lib), 0);
    EXPECT_NE(Shell("xmllint --xpath '/lib/tasks' " + lib), 0);
    EXPECT_EQ(Shell("xmllint --xpath '/lib/functions' " + lib), 0);
}
} // namespace
