// The project tree's commands over copies of the HMI example: pages in files (".pex", ".petx", ".pagx") judged by
// xmllint and by a second project, the page clipboard, renames, page types, the start page, fonts and resources.
#include "TreeFixture.h"

#include <fstream>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageEnum.h"
#include "QeScreenHub/PageTemplate.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "QeTest/RunCommand.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/MainFrame.h"

using namespace skevora;
using namespace treetest;

namespace {

// sha256sum prints the digest, then the file name. The first 64 characters are the digest in hex,
// so two results compare the content alone, whatever the path.
std::string Sha256(const fs::path& file)
{
    return RunCommand("sha256sum '" + file.string() + "'").substr(0, 64);
}

// Serializes the page into a fresh document in memory, so that pages of two projects compare as
// plain strings. The procedure manager goes in with the page because the procedures are kept there
// and not in the page object. The result of GetPage is used unchecked: the page has to exist.
std::string PageXml(CPageManager& manager, const wchar_t* name)
{
    CXmlDocument document;
    pugi::xml_node root = document.CreateWithRoot(L"PAGE", L"UTF-16");
    manager.GetPage(name)->SerializeXML(document, root, &manager.GetProcManager());
    return document.SaveToBytes(true, XmlEncoding::Utf8);
}

// Walks the whole object list instead of asking GetPage, which answers one page and could not show
// a second one of the same name. Null entries are skipped.
int PagesNamed(CPageManager& manager, const std::wstring& name)
{
    int count = 0;
    for (CPageCodeObj* object : *manager.GetObjList())
        count += object && object->m_name == name;
    return count;
}

class CommandsTest : public TreeTest {};

// Answers to dialogs are queued before the command that asks for them, here the path of the file,
// and the command works on the page selected in the tree. The page's XML is taken from the first
// project after the export and compared with what the second project holds after its import.
TEST_F(CommandsTest, ExportedPageIsXmlAndImportsIdenticallyIntoAnotherProject)
{
    SelectPage(L"Main");
    ui.paths.push_back(Path("Main.pex"));
    commands.ExportPage();
    ASSERT_TRUE(fs::exists(work.path() / "Main.pex"));
    const auto [status, output] = RunTool("xmllint --noout '" + (work.path() / "Main.pex").string() + "'");
    EXPECT_EQ(status, 0) << output;
    std::ifstream in(work.path() / "Main.pex", std::ios::binary);
    // xmllint accepts other encodings too, so the byte order mark is checked on its own: the first
    // two bytes have to be FF FE.
    char mark[2] = {};
    in.read(mark, 2);
    EXPECT_EQ(std::string(mark, 2), "\xFF\xFE") << "UTF-16 LE with its mark";
    const std::string exported = PageXml(*manager, L"Main");

    // The second project: its Main removed, then the file imported (the page and its procedure come back).
    Project other;
    ASSERT_TRUE(other.Open());
    CPageManager& second = *other.manager;
    // The page and its procedure module are removed separately, since they lie in different
    // managers. With the page still there the import would meet its own name and ask whether to
    // overwrite. The tree is then filled again, so the item found at the end can only come from
    // the import.
    second.RemovePage(second.GetPage(L"Main"));
    second.GetProcManager().RemovePagePLCModule(L"Main");
    other.tree.FillTree();
    other.ui.paths.push_back(Path("Main.pex"));
    other.commands.ImportPage();
    ASSERT_NE(second.GetPage(L"Main"), nullptr);
    EXPECT_EQ(PageXml(second, L"Main"), exported);
    EXPECT_NE(other.tree.GetPageItem(second.GetPage(L"Main")), 0u);
    EXPECT_EQ(other.window.messages.back().message, WM_HMI_SET_MODIFIED);
}

// The same file is imported twice over an existing page, once with No and once with Yes. The count
// has to be 1 both times: after No because nothing is added, after Yes because the old page goes
// before the new one counts.
TEST_F(CommandsTest, ImportOverAPageOfThatName)
{
    SelectPage(L"Details");
    ui.paths.push_back(Path("Details.pex"));
    commands.ExportPage();
    ui.paths.push_back(Path("Details.pex"));
    ui.answers.push_back(kIdNo);
    commands.ImportPage();
    EXPECT_EQ(ui.boxes.back().text, L"Page Details already exists in project.\nOverwrite ?");
    EXPECT_EQ(PagesNamed(*manager, L"Details"), 1);
    ui.paths.push_back(Path("Details.pex"));
    ui.answers.push_back(kIdYes);
    commands.ImportPage();
    EXPECT_EQ(PagesNamed(*manager, L"Details"), 1) << "Yes replaces: one page of that name";
    EXPECT_EQ(tree.ChildLabels(tree.FolderItem(CPrjObjTree::Folder::Pages)),
              (std::vector<std::wstring>{L"Details", L"Main"}));
    // A file that is no page.
    work.Write("bad.pex", "<PAGE name='x'>");
    // The root has the right name but is never closed, so the file fails as XML and not because of
    // its root.
    ui.paths.push_back(Path("bad.pex"));
    commands.ImportPage();
    EXPECT_EQ(ui.boxes.back().text, L"Invalid import file");
}

// A template file gathers several pages under one root. The digests taken before each refused
// export show that the file on disk is left untouched, which the message box alone would not
// prove.
TEST_F(CommandsTest, TemplateExportRefusesOtherRootsAndKeepsFilesOnNo)
{
    SelectPage(L"Main");
    work.Write("other.petx", "<?xml version='1.0'?><PAGES name='x'/>");
    const std::string before = Sha256(work.path() / "other.petx");
    // The export takes two answers, the name of the template and then the file. This file is
    // well-formed, but its root is PAGES, so it is refused instead of being overwritten.
    ui.names.push_back(L"Start");
    ui.paths.push_back(Path("other.petx"));
    commands.ExportTemplate();
    EXPECT_EQ(ui.boxes.back().text, L"Invalid source page template");
    EXPECT_EQ(Sha256(work.path() / "other.petx"), before);

    ui.names.push_back(L"Start");
    ui.paths.push_back(Path("mine.petx"));
    commands.ExportTemplate();
    EXPECT_EQ(RunTool("xmllint --noout '" + (work.path() / "mine.petx").string() + "'").first, 0);
    CXmlDocument document;
    ASSERT_TRUE(document.LoadFile(Path("mine.petx")));
    // Two names come from two places: the root is named after the file without its extension,
    // "mine" for mine.petx, while the page inside has the name typed in the dialog, "Start", and
    // not the project's "Main".
    EXPECT_EQ(qe::xml::GetAttribute(document.DocumentElement(), L"name"), L"mine");
    EXPECT_EQ(qe::xml::GetAttribute(document.DocumentElement().child("PAGE"), L"name"), L"Start");
    const std::string made = Sha256(work.path() / "mine.petx");
    ui.names.push_back(L"Start");
    ui.paths.push_back(Path("mine.petx"));
    ui.answers.push_back(kIdNo);
    commands.ExportTemplate();
    EXPECT_EQ(ui.boxes.back().text, L"Page Start already exist in templates file.\nOverwrite ?");
    EXPECT_EQ(Sha256(work.path() / "mine.petx"), made) << "No leaves the file as it was";
    // A second page joins the file; the template imports into the browser.
    SelectPage(L"Details");
    // Another name in the same file raises no conflict, so the page is added beside the first. The
    // file then holds Start and Second, and the browser records 2.
    ui.names.push_back(L"Second");
    ui.paths.push_back(Path("mine.petx"));
    commands.ExportTemplate();
    ui.paths.push_back(Path("mine.petx"));
    commands.ImportTemplate(false);
    EXPECT_EQ(ui.browsed, std::vector<int>{2});
    ui.paths.push_back(Path("other.petx"));
    commands.ImportTemplate(false);
    EXPECT_EQ(ui.boxes.back().text, L"Invalid template file " + Path("other.petx"));
}

// The flag passed to ImportTemplate tells a project file (true) from a template file (false). A
// file of the wrong kind is answered with a different text in each case.
TEST_F(CommandsTest, ProjectFileImportsIntoTheBrowser)
{
    ui.paths.push_back(qe::WideFromPath(project / "counter.pagx"));
    commands.ImportTemplate(true);
    ASSERT_EQ(ui.browsed.size(), 1u);
    EXPECT_EQ(ui.browsed[0], 3);
    work.Write("broken.pagx", "<nothing/>");
    ui.paths.push_back(Path("broken.pagx"));
    commands.ImportTemplate(true);
    EXPECT_EQ(ui.boxes.back().text, L"Invalid import file");
}

// A and B exist as INT and the script declares them as DINT; C is new. The question names only the
// first conflict of each kind, Var A and Proc P1, yet agreeing replaces B as well. That is why the
// type of B is checked although the text does not mention it.
TEST_F(CommandsTest, ScriptImportNamesFirstConflictsAndReplacesAll)
{
    CPageProcManager& procs = manager->GetProcManager();
    procs.CreateGlobalVar(L"A", TYVAR_INT);
    procs.CreateGlobalVar(L"B", TYVAR_INT);
    ASSERT_NE(procs.CreateProc(L"", L"P1"), nullptr);
    work.Write("script.pex", "<?xml version='1.0'?><SCRIPT>VAR_GLOBAL\n\tA : DINT;\n\tB : DINT;\n\tC : INT;\nEND_VAR\n"
                             "PROGRAM P1\nA := 1;\nEND_PROGRAM\n</SCRIPT>");
    ui.paths.push_back(Path("script.pex"));
    commands.ImportScript();
    ASSERT_EQ(ui.shownTexts.size(), 1u);
    EXPECT_EQ(ui.shownTexts[0],
              L"Overwrite var/procedures|Do you want to overwrite these var/procedures?\r\n\r\nVar: A\r\nProc: P1\r\n");
    EXPECT_EQ(dynamic_cast<CPlcVar*>(manager->GetGlobalVar(L"A"))->GetTypeClass(), TYVAR_DINT);
    EXPECT_EQ(dynamic_cast<CPlcVar*>(manager->GetGlobalVar(L"B"))->GetTypeClass(), TYVAR_DINT);
    EXPECT_NE(manager->GetGlobalVar(L"C"), nullptr);
    // Counted over the whole list, because a lookup by name would also succeed if the import had
    // added a second P1 beside the old one.
    int procedures = 0;
    for (std::size_t i = 0; i < procs.GetGlobEventList()->GetCount(); ++i)
        procedures += procs.GetGlobEventList()->GetAt(i)->GetName() == L"P1";
    EXPECT_EQ(procedures, 1);
    // Export and import of a page's script round the text through the file.
    SelectPage(L"Main");
    ui.paths.push_back(Path("main.pex"));
    commands.ExportScript();
    CXmlDocument document;
    ASSERT_TRUE(document.LoadFile(Path("main.pex")));
    EXPECT_NE(qe::xml::GetText(document.DocumentElement()).find(L"CountUp"), std::wstring::npos);
    // The declaration of x has no type, so the root is right but the script inside does not parse.
    work.Write("junk.pex", "<SCRIPT>VAR_GLOBAL x : ; END</SCRIPT>");
    ui.paths.push_back(Path("junk.pex"));
    commands.ImportScript();
    EXPECT_EQ(ui.boxes.back().text, L"Not a valid script source file or script file containing errors");
}

// Pasting leaves the clipboard as it is, so one copy serves several pastes. Each paste takes the
// next free suffix, Main_0 and then Main_1. The flag selects the kind of page accepted: false for
// frame pages, true for message pages, and a page of the other kind is refused without leaving a
// procedure module behind.
TEST_F(CommandsTest, PasteNamesAndMessageIds)
{
    SelectPage(L"Main");
    commands.CopyPage();
    const qe::ClipFormat format = qe::RegisterClipboardFormat(kClpPageCopy);
    ASSERT_TRUE(qe::Clipboard::Process().IsFormatAvailable(format));
    commands.PastePage(false);
    commands.PastePage(false);
    EXPECT_NE(manager->GetPage(L"Main_0"), nullptr);
    EXPECT_NE(manager->GetPage(L"Main_1"), nullptr);
    EXPECT_EQ(tree.ChildLabels(tree.FolderItem(CPrjObjTree::Folder::Pages)),
              (std::vector<std::wstring>{L"Details", L"Main", L"Main_0", L"Main_1"}));
    EXPECT_NE(manager->GetProcManager().GetPagePLCModule(L"Main_1"), nullptr) << "the procedures come along";
    commands.PastePage(true);
    EXPECT_EQ(manager->GetPage(L"Main_2"), nullptr) << "a frame page is not pasted as a message page";
    EXPECT_EQ(manager->GetProcManager().GetPagePLCModule(L"Main_2"), nullptr);

    // Giving Details the id 3 leaves a gap below it. The pasted page has to get 2: a rule of
    // highest id plus one would give 4.
    manager->GetPage(L"Details")->m_messageId = 3;
    SelectPage(L"Overload");
    commands.CopyPage();
    commands.PastePage(false);
    EXPECT_EQ(manager->GetPage(L"Overload_0"), nullptr) << "a message page is not pasted by Paste page";
    commands.PastePage(true);
    ASSERT_NE(manager->GetPage(L"Overload_0"), nullptr);
    EXPECT_EQ(manager->GetPage(L"Overload_0")->m_messageId, 2) << "the smallest free id";
    EXPECT_EQ(tree.ChildLabels(tree.FolderItem(CPrjObjTree::Folder::Messages)),
              (std::vector<std::wstring>{L"Overload", L"Overload_0"}));
    // The id search runs to 64999: every id below taken leaves 64999.
    for (int id = 1; id < CPrjObjCommands::kMaxMessageId; ++id) {
        auto* page = new CPageCodeWnd;
        page->m_name = L"M" + std::to_wstring(id);
        page->m_messageId = id;
        manager->GetObjList()->AddTail(page);
    }
    EXPECT_EQ(CPrjObjCommands::FreeMessageId(*manager), 64999);
}

// The name is tried three times: taken, free but cancelled at the question about unsaved changes,
// and free with Yes. Each attempt queues its name again, and the page's name is checked after each
// one.
TEST_F(CommandsTest, RenameKeepsEditsAndTheStartPage)
{
    CPageCodeWnd* main = manager->GetPage(L"Main");
    FakeDocument editor;
    editor.modified = true;
    editor.commit = [main] { main->m_caption = L"edited"; };
    documents.open[{main, DOCKIND_PAGE}] = &editor;
    SelectPage(L"Main");
    ui.names.push_back(L"Details");
    commands.RenamePage();
    EXPECT_EQ(ui.boxes.back().text, L"Page Details already exists");
    EXPECT_EQ(main->m_name, L"Main");
    ui.names.push_back(L"Home");
    ui.answers.push_back(kIdCancel);
    commands.RenamePage();
    EXPECT_EQ(main->m_name, L"Main") << "Cancel renames nothing";
    ui.names.push_back(L"Home");
    ui.answers.push_back(kIdYes);
    commands.RenamePage();
    EXPECT_EQ(ui.boxes.back().text, L"Page is modified. Save changes before renaming?");
    EXPECT_EQ(main->m_name, L"Home");
    EXPECT_EQ(main->m_caption, L"edited") << "Yes saves the editor first";
    EXPECT_EQ(documents.closed, std::vector<int>{DOCKIND_PAGE});
    // The start page and the procedure module are both found by the page's name, not by its
    // address. A rename that changed only m_name would leave both pointing at "Main".
    EXPECT_EQ(manager->GetFirstPage(), L"Home") << "the start page follows the rename";
    EXPECT_NE(manager->GetProcManager().GetPagePLCModule(L"Home"), nullptr);
    EXPECT_EQ(tree.Node(PageItem(L"Home"))->label, L"Home");
}

// Changing the type closes the open editor, so its edits have to be committed first or they would
// be lost with it.
TEST_F(CommandsTest, PageTypeChangeSavesTheOpenEditor)
{
    CPageCodeWnd* details = manager->GetPage(L"Details");
    FakeDocument editor;
    editor.modified = true;
    editor.commit = [details] { details->m_caption = L"kept"; };
    documents.open[{details, DOCKIND_PAGE}] = &editor;
    SelectPage(L"Details");
    commands.SetPageType(1);
    EXPECT_EQ(details->m_windowMode, 1);
    EXPECT_EQ(details->m_caption, L"kept") << "the edits reach the model before the editor closes";
    EXPECT_EQ(documents.closed, std::vector<int>{DOCKIND_PAGE});
    EXPECT_EQ(tree.Node(PageItem(L"Details"))->image, PrjIcon::PopupPage);
    // With window mode 1 the command is refused and the start page stays Main. Back in mode 0 the
    // same command succeeds, so the type alone decides.
    commands.SetStartPage();
    EXPECT_EQ(manager->GetFirstPage(), L"Main") << "a pop-up is no start page";
    commands.SetPageType(0);
    SelectPage(L"Details");
    commands.SetStartPage();
    EXPECT_EQ(manager->GetFirstPage(), L"Details");
    EXPECT_EQ(tree.Node(PageItem(L"Details"))->image, PrjIcon::StartPage);
}

TEST_F(CommandsTest, ResourceRenamesKeepLabelsOnConflictAndEdits)
{
    CPageCode& code = manager->GetPageCode();
    ASSERT_TRUE(code.m_enums.AddEnum(L"Other", -1, nullptr));
    // The enumeration was added to the model directly, so the folder is filled again before the
    // item is looked up. An item fetched earlier might not survive the refill.
    tree.FillEnums();
    const TreeItem modes = tree.FindChild(tree.FolderItem(CPrjObjTree::Folder::Enumeratives), L"Modes");
    ASSERT_NE(modes, 0u);
    EXPECT_TRUE(commands.CanEditLabel(modes));
    EXPECT_FALSE(commands.CanEditLabel(PageItem(L"Main")));
    // False tells the caller to drop the typed text. The label and the model both keep the old
    // name, for a name already in use as well as for an empty one.
    EXPECT_FALSE(commands.EndLabelEdit(modes, L"Other"));
    EXPECT_EQ(tree.Node(modes)->label, L"Modes");
    EXPECT_NE(code.m_enums.FindPagesEnum(L"Modes"), nullptr);
    EXPECT_FALSE(commands.EndLabelEdit(modes, L""));

    // Open editors are keyed by the object's address and the kind of document, so the pointer is
    // fetched under the old name and used again after the rename. GetName on it shows that the
    // same object was renamed and not replaced.
    CPageEnum* enumeration = code.m_enums.FindPagesEnum(L"Modes");
    FakeDocument editor;
    editor.modified = true;
    int saved = 0;
    editor.commit = [&saved] { ++saved; };
    documents.open[{enumeration, RESKIND_ENUM}] = &editor;
    EXPECT_TRUE(commands.EndLabelEdit(modes, L"Modes2"));
    EXPECT_EQ(saved, 1) << "the editor's changes are kept before it closes";
    EXPECT_EQ(documents.closed, std::vector<int>{RESKIND_ENUM});
    EXPECT_EQ(enumeration->GetName(), L"Modes2");
    EXPECT_EQ(tree.Node(modes)->label, L"Modes2");
    EXPECT_TRUE(manager->IsModified());

    // The selected folder decides what AddResource creates. The new node is selected afterwards,
    // and the name in its data has to lead to a set in the model.
    tree.Select(tree.FolderItem(CPrjObjTree::Folder::Sets));
    commands.AddResource();
    EXPECT_EQ(tree.Node(tree.Selected())->data.nKind, PrjNodeKind::Set);
    EXPECT_NE(code.m_sets.GetSet(tree.Node(tree.Selected())->data.strName), nullptr);
}

TEST_F(CommandsTest, FontsAskOnlyWhenUsed)
{
    // The two fonts have the same bytes and differ only in name, so any difference when they are
    // removed comes from their use.
    work.Write("Wide.plf",
               "VAR_GLOBAL\n\tWide : ARRAY[0..11] OF BYTE := [0, 1, 8, 0, 2, 1, 0, 49, 0, 50, 1, 2];\nEND_VAR\n");
    work.Write("Thin.plf",
               "VAR_GLOBAL\n\tThin : ARRAY[0..11] OF BYTE := [0, 1, 8, 0, 2, 1, 0, 49, 0, 50, 1, 2];\nEND_VAR\n");
    for (const char* file : {"Wide.plf", "Thin.plf"}) {
        ui.paths.push_back(Path(file));
        commands.ImportFont();
    }
    const TreeItem fonts = tree.FolderItem(CPrjObjTree::Folder::Fonts);
    ASSERT_NE(tree.FindChild(fonts, L"Wide"), 0u);
    // The title bar refers to its font by name, and this one reference is enough to make Wide a
    // font in use.
    manager->SetTitleBarFont(L"Wide");
    tree.Select(tree.FindChild(fonts, L"Thin"));
    commands.RemoveFont();
    EXPECT_TRUE(ui.boxes.empty()) << "an unused font goes without a question";
    EXPECT_EQ(tree.FindChild(fonts, L"Thin"), 0u);
    tree.Select(tree.FindChild(fonts, L"Wide"));
    ui.answers.push_back(kIdCancel);
    commands.RemoveFont();
    // Exactly one box since the start of the test: neither the two imports nor the removal of Thin
    // asked anything.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              L"Do you really want to remove the selected font?\nWARNING: Font is still used in the project");
    EXPECT_NE(tree.FindChild(fonts, L"Wide"), 0u);
    ui.answers.push_back(kIdOk);
    commands.RemoveFont();
    EXPECT_EQ(tree.FindChild(fonts, L"Wide"), 0u);
    EXPECT_EQ(tree.Selected(), fonts);
}

TEST_F(CommandsTest, RemoveResourceDeletesAndNotifies)
{
    const TreeItem sets = tree.FolderItem(CPrjObjTree::Folder::Sets);
    const TreeItem motors = tree.FindChild(sets, L"Motors");
    ASSERT_NE(motors, 0u);
    // The address is kept from before the removal and afterwards only compared with the one in the
    // notification. It must not be dereferenced then, because the set is gone from the model.
    void* set = manager->GetPageCode().m_sets.GetSet(std::wstring(L"Motors"));
    ui.answers.push_back(kIdCancel);
    EXPECT_FALSE(commands.RemoveResource(motors));
    EXPECT_EQ(ui.boxes.back().text, L"Remove the resource 'Motors' ?");
    ui.answers.push_back(kIdOk);
    EXPECT_TRUE(commands.RemoveResource(motors));
    EXPECT_EQ(manager->GetPageCode().m_sets.GetSet(std::wstring(L"Motors")), nullptr);
    EXPECT_EQ(tree.FindChild(sets, L"Motors"), 0u);
    // The cancelled call came first, so a count of one also shows that Cancel notifies nobody.
    ASSERT_EQ(window.deleted.size(), 1u) << "notification 10 tells the frame, which closes the editor";
    EXPECT_EQ(window.deleted[0].kind, RESKIND_SET);
    EXPECT_EQ(window.deleted[0].object, set);
    EXPECT_FALSE(commands.RemoveResource(tree.FolderItem(CPrjObjTree::Folder::StringTable)));
}

// A dragged template travels as two handles, one for the page and one for the set it belongs to.
// Both are needed because the procedures lie in the set's own procedure manager and could not be
// reached from the page.
TEST_F(CommandsTest, TemplatePageDropsWithItsProcedures)
{
    CTemplatePage templatePage;
    auto source = std::make_unique<CPageCodeWnd>();
    source->m_name = L"Pattern";
    // The plain pointer is taken before the move, since the unique_ptr is empty afterwards and the
    // handle needs the page's address.
    CPageCodeWnd* pattern = source.get();
    templatePage.AddPageTemplate(std::move(source));
    ASSERT_NE(templatePage.GetProcManager().CreatePagePLCModule(L"Pattern"), nullptr);
    ASSERT_NE(templatePage.GetProcManager().CreateProc(L"Pattern", L"OnShow"), nullptr);
    qe::HandleTable& handles = qe::HandleTable::Process();
    const qe::Handle32 pageHandle = handles.Register(pattern, kHandleModule, kClpPageTempl);
    const qe::Handle32 setHandle = handles.Register(&templatePage, kHandleModule, kClpPageTemplSet);
    qe::DataObject data;
    data.SetHandle(qe::RegisterClipboardFormat(kClpPageTempl), pageHandle);
    data.SetHandle(qe::RegisterClipboardFormat(kClpPageTemplSet), setHandle);
    EXPECT_TRUE(CPrjObjCommands::CanDropTemplatePage(data));
    EXPECT_FALSE(CPrjObjCommands::CanDropTemplatePage(qe::DataObject()));
    EXPECT_FALSE(commands.DropTemplatePage(data)) << "Cancel in the name dialog refuses the drop";
    ui.names.push_back(L"FromTemplate");
    EXPECT_TRUE(commands.DropTemplatePage(data));
    ASSERT_NE(manager->GetPage(L"FromTemplate"), nullptr);
    EXPECT_TRUE(manager->GetProcManager().ExistsProc(L"FromTemplate", L"OnShow"));
    EXPECT_NE(PageItem(L"FromTemplate"), 0u);
    ui.names.push_back(L"Main");
    ui.answers.push_back(kIdNo);
    // Refusing to overwrite still answers true, unlike a cancelled name dialog. A caller cannot
    // read the result as "a page was added".
    EXPECT_TRUE(commands.DropTemplatePage(data)) << "No keeps the project's page";
    EXPECT_EQ(PagesNamed(*manager, L"Main"), 1);
    EXPECT_EQ(manager->GetPage(L"Main")->m_messageId, 0);
    // The data object still carries both numbers after this, but the table no longer resolves
    // them. The handles also have to go before the local template set does, or the process-wide
    // table would keep addresses of destroyed objects.
    handles.Unregister(pageHandle);
    handles.Unregister(setHandle);
    EXPECT_FALSE(CPrjObjCommands::CanDropTemplatePage(data)) << "a stale handle names nothing";
}

// Switching the frameset on asks nothing; switching it off needs OK in the box and then the
// consent of the open documents. Each of the two refusals is tried alone, and the setting has to
// stay on after both.
TEST_F(CommandsTest, FramesetAndForwardedCommands)
{
    tree.Select(tree.FolderItem(CPrjObjTree::Folder::Pages));
    commands.ToggleFrameset();
    EXPECT_TRUE(manager->GetPageCode().GetFrameSetEnable());
    EXPECT_EQ(tree.ChildLabels(tree.FolderItem(CPrjObjTree::Folder::Pages)).front(), L"Details");
    EXPECT_NE(tree.FindChild(tree.FolderItem(CPrjObjTree::Folder::Pages), L"Frameset"), 0u);
    ui.answers.push_back(kIdCancel);
    commands.ToggleFrameset();
    EXPECT_TRUE(manager->GetPageCode().GetFrameSetEnable());
    documents.framesetRemoval = false;
    ui.answers.push_back(kIdOk);
    commands.ToggleFrameset();
    EXPECT_TRUE(manager->GetPageCode().GetFrameSetEnable()) << "a refused removal keeps it";
    documents.framesetRemoval = true;
    ui.answers.push_back(kIdOk);
    commands.ToggleFrameset();
    EXPECT_FALSE(manager->GetPageCode().GetFrameSetEnable());

    SelectPage(L"Main");
    for (int command : {ID_TREE_INSERT_PAGE, ID_TREE_REMOVE_PAGE, ID_TREE_INSERT_MESSAGE_PAGE})
        EXPECT_TRUE(commands.Execute(command));
    commands.OnDeleteKey();
    // The tree does not insert or remove pages itself but passes the frame's own command on. The
    // Delete key sends the same command as the menu's remove entry, which makes four commands from
    // three Execute calls and one key.
    EXPECT_EQ(documents.frameCommands, (std::vector<int>{ID_FRAME_INSERT_PAGE, ID_FRAME_REMOVE_PAGE,
                                                         ID_FRAME_INSERT_MESSAGE_PAGE, ID_FRAME_REMOVE_PAGE}));
    // An id the tree does not know is answered with false, which tells the caller that it was not
    // handled.
    EXPECT_FALSE(commands.Execute(12345));
}

} // namespace
