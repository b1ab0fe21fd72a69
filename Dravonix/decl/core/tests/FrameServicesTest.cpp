// The frame's services over a real project: unique names in a POU's scope, the PLCVar text of a global, a local
// and a data-block variable (judged by xmllint too), the declaration checks.
#include <cstdio>
#include <fstream>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "VarsTestSupport.h"

namespace varstest {
namespace {
// The formats of the PLCVar element, as they stand.
constexpr const wchar_t* kHead = L"<PLCVar version=\"2\" name=\"%s\" path=\"%s\" type=\"%i\" parentType=\"%i\" "
                                 L"addrType=\"%s\" dim0=\"%i\" dim1=\"%i\" dim2=\"%i\" descr=\"%s\" ";
// The address is written in upper-case hex without padding, so 0x2000ABC0 reads
// address="0x2000ABC0". Like the other attribute pieces it ends in a space, which lets the pieces
// be joined without a separator.
constexpr const wchar_t* kAddress = L"address=\"0x%X\" ";
// Appended after the address, and only for a symbol whose relocation is valid.
constexpr const wchar_t* kRelocation = L"relocation=\"%s\" ";
// Stands in place of address and relocation for a variable placed in a data block: level at
// %MB60000.0 gives dbType="M" dbIdx="60000" dbOffs="0".
constexpr const wchar_t* kDataBlock = L"dbType=\"%c\" dbIdx=\"%d\" dbOffs=\"%d\" ";
// The leading ">" closes the start tag opened by kHead, so every attribute piece has to be joined
// before this one.
constexpr const wchar_t* kTail = L"> <origin deviceid=\"%s\" codeId=\"0x%X\" symTab=\"%s\" /> </PLCVar>";

// xmllint's verdict on a text (UTF-8): 0 when well-formed.
int XmlLint(const std::wstring& text, const TempFolder& dir)
{
    const std::string file = (dir.path() / "clip.xml").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(file) << qe::Utf8FromWide(text);
    // The messages are discarded, so the exit status is all a caller sees. It is also nonzero when
    // the shell cannot find xmllint, so a missing tool fails the test instead of passing it.
    return std::system(("xmllint --noout " + file + " 2>/dev/null").c_str());
}
} // namespace

TEST_F(VarsTest, UniqueNamesInTheProjectAndInAPOU)
{
    CPrjManager& m = *ide->manager;
    EXPECT_EQ(frameservices::MakeUniqueName(m, L"fresh", nullptr), L"fresh");
    // A taken name gets a number appended: speed is already a global variable, so speed1 comes
    // back, while the free name above is returned as it was.
    EXPECT_EQ(frameservices::MakeUniqueName(m, L"speed", nullptr), L"speed1");
    // Locals count only in their POU's scope.
    EXPECT_EQ(frameservices::MakeUniqueName(m, L"count", POU(L"Motor")), L"count1");
    // Motor has a variable count and Main has none, so the same request is left unchanged here.
    EXPECT_EQ(frameservices::MakeUniqueName(m, L"count", POU(L"Main")), L"count");
    EXPECT_EQ(frameservices::MakeUniqueName(m, L"run", POU(L"Motor")), L"run1");
}

// The symbol table is filled by hand, so the addresses in the expected texts are known in advance.
// A global is entered under its bare name, a local under "POU.name" together with its scope.
TEST_F(VarsTest, PlcVarTextOfGlobalLocalAndDataBlockVariables)
{
    CSymbol global;
    global.path = L"speed";
    global.address = 0x20000010;
    // Only the global symbol is given a relocation. The local one keeps the default, and its
    // expected text has no relocation attribute.
    global.reloc = CRelocationRecord(L'D', 0x10, 2);
    frame->table.AddTail(global);
    CSymbol local;
    local.path = L"Main.a";
    local.scope = L"Main";
    local.address = 0x2000ABC0;
    frame->table.AddTail(local);
    const frameservices::PlcVarOrigin& o = frame->origin;

    CPlcVar* speed = Main().GetGlobalVars().FindVar(L"speed");
    ASSERT_NE(speed, nullptr);
    // A global has an empty path and parentType 0; the local further down carries the name and the
    // object kind of its POU instead.
    EXPECT_EQ(frameservices::PlcVarText(speed, &frame->table, o),
              fmt::sprintf(kHead, L"speed", L"", TYVAR_INT, 0, L"", 0, 0, 0, L"") +
                  fmt::sprintf(kAddress, 0x20000010u) + fmt::sprintf(kRelocation, global.reloc.ToString()) +
                  fmt::sprintf(kTail, o.deviceId, o.codeId, o.symTab));
    CPlcVar* a = POU(L"Main")->FindVariable(L"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(frameservices::PlcVarText(a, &frame->table, o),
              fmt::sprintf(kHead, L"a", L"Main", TYVAR_INT, int(PLCOBJ_PROGRAM), L"", 0, 0, 0, L"") +
                  fmt::sprintf(kAddress, 0x2000ABC0u) + fmt::sprintf(kTail, o.deviceId, o.codeId, o.symTab));
    CPlcVar* level = Main().GetGlobalVars().FindVar(L"level");
    ASSERT_NE(level, nullptr);
    // No table is passed, yet the text is complete: number and offset come from the variable's own
    // data block address, not from a symbol.
    EXPECT_EQ(frameservices::PlcVarText(level, nullptr, o),
              fmt::sprintf(kHead, L"level", L"", TYVAR_BYTE, 0, L"%MB60000.0", 0, 0, 0, L"") +
                  fmt::sprintf(kDataBlock, L'M', 60000, 0) + fmt::sprintf(kTail, o.deviceId, o.codeId, o.symTab));
    // Not in the table (or no table): nothing.
    EXPECT_EQ(frameservices::PlcVarText(POU(L"Main")->FindVariable(L"b"), &frame->table, o), L"");
    // The same null table gives an empty text here, because speed has no data block address to
    // fall back on.
    EXPECT_EQ(frameservices::PlcVarText(speed, nullptr, o), L"");
    EXPECT_EQ(frameservices::PlcVarText(nullptr, &frame->table, o), L"");

    // Special characters of XML are escaped; the element and a list of elements pass xmllint.
    a->SetDescription(L"say \"<&>\" here");
    // Taken after the description was changed, since this text is also compared with the clipboard
    // content below.
    const std::wstring text = frameservices::PlcVarText(a, &frame->table, o);
    EXPECT_NE(text.find(L"descr=\"say &quot;&lt;&amp;&gt;&quot; here\" "), std::wstring::npos);
    EXPECT_EQ(XmlLint(text, dir), 0);
    // XML allows a single root element, so two PLCVar elements are well-formed only inside the
    // wrapper PlcVarsList puts around them.
    EXPECT_EQ(XmlLint(frameservices::PlcVarsList({text, frameservices::PlcVarText(speed, &frame->table, o)}), dir), 0);

    // The clipboard data of two rows carries the list under "ClpFormatXML".
    auto program = Doc(POU(L"Main"));
    // The selection {1, 1} leads to the element of a twice in the expected list; repeats are not
    // merged.
    Select(*program, {1, 1});
    std::shared_ptr<const qe::DataObject> data = program->BuildCopyData();
    ASSERT_NE(data, nullptr);
    // A missing format becomes an empty text, so the comparison below fails cleanly instead of
    // reading an empty optional.
    const std::wstring xml = data->GetText(qe::RegisterClipboardFormat(L"ClpFormatXML")).value_or(L"");
    EXPECT_EQ(xml, L"<PLCVars>" + text + text + L"</PLCVars>");
}

// The conditions are switched on one after the other while Motor's declaration stays invalid, so
// each expectation shows the effect of the one setting changed before it.
TEST_F(VarsTest, DeclarationChecksOutsideUserFolderProjects)
{
    CPrjManager& m = *ide->manager;
    std::wstring name;
    frameservices::DeclarationCheckScope scope;
    POU(L"Motor")->GetIECDeclaration().SetIECDeclarationValid(false);
    EXPECT_TRUE(frameservices::CheckIECDeclarations(m, scope, name, true)) << "another pane selected";
    scope.projectPaneSelected = true;
    EXPECT_TRUE(frameservices::CheckIECDeclarations(m, scope, name, true)) << "no user folders";
    scope.userFolderXmlProject = true;
    EXPECT_FALSE(frameservices::CheckIECDeclarations(m, scope, name, true));
    EXPECT_EQ(name, L"Motor");
    scope.selectedObject = POU(L"Main");
    // Motor is still invalid, but with the last argument false the selection decides, and the
    // selected Main is valid.
    EXPECT_TRUE(frameservices::CheckIECDeclarations(m, scope, name, false));
    scope.selectedObject = nullptr;
    scope.folderSelected = true;
    EXPECT_FALSE(frameservices::CheckIECDeclarations(m, scope, name, false)) << "folder id -1";
    // A group name that does not exist counts as valid, not as an error.
    EXPECT_TRUE(frameservices::IsIECDeclarationValid(m, L"NoSuchGroup"));
    EXPECT_EQ(frameservices::GetGroupsCount(m), int(Main().GetGlobalVars().GetGroupCount()));
    // A rename inside an active declaration text.
    CPlcProgram* motor = POU(L"Motor");
    std::wstring text;
    auto block = Doc(motor);
    // Must come before the rename: it gives the declaration the text in which gain is then
    // replaced. The local copy in text is not looked at.
    ASSERT_TRUE(block->RegenerateDeclarationText(text));
    motor->GetIECDeclaration().SetIECDeclarationActive(true);
    EXPECT_TRUE(frameservices::RenameVarInIECDeclaration(m, motor->FindVariable(L"gain"), L"factor"));
    EXPECT_NE(motor->GetIECDeclaration().GetIECDeclarationString().find(L"factor : INT"), std::wstring::npos);
    EXPECT_FALSE(frameservices::RenameVarInIECDeclaration(m, POU(L"Main")->FindVariable(L"a"), L"z")) << "inactive";
}
} // namespace varstest

namespace varstest {
// The example project built by the command-line compiler: the PLCVar texts of a global and a local variable
// carry the addresses and relocations of the build's symbol table.
TEST(FrameServicesBuilt, PlcVarTextOfTheBuiltExample)
{
    TempFolder dir;
    const std::wstring path = MakeProject(dir, L"");
    ASSERT_FALSE(path.empty());
    const std::string build =
        std::string(QE_BIN_DIR) + "/dravonixc '" + qe::Utf8FromWide(path) + "' /A >/dev/null 2>&1";
    // Stops here when the build fails, since the test below needs the symbol table the build
    // writes.
    ASSERT_EQ(std::system(build.c_str()), 0);
    HeadlessIde ide;
    ASSERT_TRUE(ide.UiOpen(path));
    // The project is read only after preprocessing has ended; the lookups below rely on its
    // variables and programs.
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    // An ASSERT inside the lambda returns from the lambda only. That is enough as long as nothing
    // follows this call in the test.
    ide.Ui([&] {
        TestPrjManager& m = *ide.manager;
        ASSERT_TRUE(m.LoadSymbolTable(true));
        const CSymbolTable& table = *m.GetSymbolTable();
        const std::wstring tail =
            fmt::sprintf(kTail, m.GetWorkspace().GetTargetID(), m.GetCurrentCodeId(), m.GetTargSymFilename(true));
        CPlcVar* speed = m.GetMainModule()->GetGlobalVars().FindVar(L"beltSpeed");
        ASSERT_NE(speed, nullptr);
        const std::vector<const CSymbol*> global = table.FindSymbol(L"beltSpeed", L"", true, true);
        ASSERT_EQ(global.size(), 1u);
        // Required here so that the expected text can include the relocation unconditionally. The
        // local symbol below may lack one, and there the piece is added only when valid.
        ASSERT_TRUE(global[0]->reloc.IsValid());
        EXPECT_EQ(frameservices::PlcVarText(m, speed),
                  fmt::sprintf(kHead, L"beltSpeed", L"", TYVAR_INT, 0, L"", 0, 0, 0, L"") +
                      fmt::sprintf(kAddress, global[0]->address) +
                      fmt::sprintf(kRelocation, global[0]->reloc.ToString()) + tail);
        // A null result stays null through the cast, so the check on the next line still catches a
        // missing program.
        auto* program = static_cast<CPlcProgram*>(m.GetMainModule()->GetPrograms().FindElNoCase(L"BeltControl"));
        ASSERT_NE(program, nullptr);
        CPlcVar* state = program->FindVariable(L"state");
        ASSERT_NE(state, nullptr);
        // The local is found by its full path with an empty scope argument. Its address is read
        // from the table because it is decided by the build, not by this test.
        const std::vector<const CSymbol*> local = table.FindSymbol(L"BeltControl.state", L"", true, true);
        ASSERT_EQ(local.size(), 1u);
        std::wstring expected =
            fmt::sprintf(kHead, L"state", L"BeltControl", TYVAR_INT, int(PLCOBJ_PROGRAM), L"", 0, 0, 0, L"") +
            fmt::sprintf(kAddress, local[0]->address);
        if (local[0]->reloc.IsValid())
            expected += fmt::sprintf(kRelocation, local[0]->reloc.ToString());
        EXPECT_EQ(frameservices::PlcVarText(m, state), expected + tail);
    });
}
} // namespace varstest
