// The framework document, the named values kept in it and the paths of framework windows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "QeBase/QeInvoke.h"
#include "QeTest/TempFolder.h"
#include "QeShellTest/ShellTestApp.h"
#include "os/Utf8.h"

using namespace qe;
using namespace qe::shell;
using namespace qe::shell::test;

namespace {
// Checks the framework document mostly through its surroundings: each test parses a small
// resources XML, opens it in a TestApp and changes it by way of named values, query results or the
// template handlers. The modified flag and GetXml then show whether a change reached the document.
// Names wrapped in $$ are held by the running program, while other names are written into the
// document and come back when its XML is opened again. The last tests cover window paths, which
// are listed as open documents, and the automation object through which outside callers reach the
// same manager.
pugi::xml_document Resources(const char* xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml));
    return doc;
}

// Lets an independent parser judge the saved file: xmllint exits with 0 when the XML is well
// formed. It must be installed, as a missing program also gives a nonzero status and so reads as
// not accepted.
bool XmllintAccepts(const TempFolder& folder, const std::string& file)
{
    std::string command = "xmllint --noout '" + (folder.path() / file).string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST(NamedValues, ProcessValuesAndCopies)
{
    TestApp app;
    CExtensionMng& mng = app.GetExtensionMng();
    EXPECT_TRUE(mng.GetValue(L"$$DRSCAN_TARGETID$$").IsEmpty());

    // Read, then cleared by setting it empty.
    ASSERT_TRUE(mng.SetValue(L"$$DRSCAN_TARGETID$$", Variant(L"PLC_2p1p0")));
    // A second value that is never cleared, so the test can show that emptying the first one
    // leaves its neighbours alone.
    ASSERT_TRUE(mng.SetValue(L"$$DRSCAN_COMMSTRING$$", Variant(L"TCP:10.0.0.7")));
    Variant copy = mng.GetValue(L"$$DRSCAN_TARGETID$$");
    EXPECT_EQ(copy, Variant(L"PLC_2p1p0"));
    copy = Variant(L"changed by the caller");
    EXPECT_EQ(mng.GetValue(L"$$DRSCAN_TARGETID$$"), Variant(L"PLC_2p1p0")) << "the caller got a copy";
    mng.SetValue(L"$$DRSCAN_TARGETID$$", Variant());
    EXPECT_TRUE(mng.GetValue(L"$$DRSCAN_TARGETID$$").IsEmpty());
    EXPECT_EQ(mng.GetValue(L"$$DRSCAN_COMMSTRING$$"), Variant(L"TCP:10.0.0.7"));

    // Project values without a framework document stay in memory.
    mng.SetValue(L"HMI_KEY", Variant(L"hmi/panel.hmiprj"));
    EXPECT_EQ(mng.GetValue(L"HMI_KEY"), Variant(L"hmi/panel.hmiprj"));
}

TEST(NamedValues, ProjectValuesAreSavedWithTheFrameworkDocument)
{
    TempFolder folder;
    // Carries the XML out of the inner block. The first application is destroyed there, so
    // whatever the second one finds must come from this text.
    std::string stored;
    {
        TestApp app;
        auto resources = Resources("<resources><page name='Main'/></resources>");
        CFrameworkDoc* doc = app.OpenFrameworkDoc(resources.document_element(), folder("plant.prj"));
        ASSERT_TRUE(doc);
        EXPECT_FALSE(doc->IsModified());
        CExtensionMng& mng = app.GetExtensionMng();
        // The angle brackets have to be escaped in the XML and restored on reading; the number in
        // the next value checks that its type and sign survive too.
        ASSERT_TRUE(mng.SetValue(L"HMI_KEY", Variant(L"hmi/panel <1>.hmiprj")));
        ASSERT_TRUE(mng.SetValue(L"HMI_MERGED", Variant::FromInt(VT_INT, -123456)));
        ASSERT_TRUE(mng.SetValue(L"$$DRSCAN_TARGETID$$", Variant(L"not stored")));
        EXPECT_TRUE(doc->IsModified());
        stored = doc->GetXml();
        ASSERT_TRUE(doc->Save(folder("framework.xml")));
        EXPECT_TRUE(XmllintAccepts(folder, "framework.xml"));
    }
    EXPECT_EQ(stored.find("not stored"), std::string::npos);

    TestApp app;
    auto resources = Resources(stored.c_str());
    app.OpenFrameworkDoc(resources.document_element(), folder("plant.prj"));
    CExtensionMng& mng = app.GetExtensionMng();
    EXPECT_EQ(mng.GetValue(L"HMI_KEY"), Variant(L"hmi/panel <1>.hmiprj"));
    EXPECT_EQ(mng.GetValue(L"HMI_MERGED"), Variant::FromInt(VT_INT, -123456));
    // A $$ value neither went into the XML nor passed from the first application to the second.
    EXPECT_TRUE(mng.GetValue(L"$$DRSCAN_TARGETID$$").IsEmpty());
    EXPECT_TRUE(mng.GetValue(L"OTHER").IsEmpty());
}

TEST(FrameworkDoc, ChangesThroughQueryAreChangesOfTheDocument)
{
    TempFolder folder;
    TestApp app;
    auto resources = Resources("<resources><page template='T1'/><page template='T2'/><other/></resources>");
    CFrameworkDoc* doc = app.OpenFrameworkDoc(resources.document_element(), folder("plant.prj"));
    int changes = 0;
    doc->SetModifiedCallback([&](bool) { ++changes; });
    // Matches the two page elements and passes over the one without a template attribute. The list
    // refers to the document's own nodes, so writing through an item changes the document itself.
    RefPtr<IDispatch> list = doc->Query(L"//*[@template]");
    ASSERT_TRUE(list);
    Variant length, first;
    ASSERT_TRUE(QeInvoke(list.Get(), DISPATCH_PROPERTYGET, L"length", &length, 0));
    EXPECT_EQ(length.GetInt(), 2);
    ASSERT_TRUE(QeInvoke(list.Get(), DISPATCH_METHOD, L"item", &first, 1, Variant(0)));
    // Running the query and fetching an item are reads and must not mark the document; the
    // attribute set next is what does.
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(QeInvoke(first.GetDispatch(), DISPATCH_METHOD, L"setAttribute", nullptr, 2, Variant(L"template"),
                         Variant(L"T1.pct")));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(doc->GetXml().find("template=\"T1.pct\""), std::string::npos);

    // Saved to its own path through a temporary file: clean again, nothing left beside it.
    doc->SetPathName(folder("framework.xml"));
    ASSERT_TRUE(doc->Save());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(XmllintAccepts(folder, "framework.xml"));
    // Exactly one entry means the temporary file is gone. The project path given at opening is
    // just a name here, and no file is written under it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    EXPECT_EQ(doc->Query(L"//*[").Get(), nullptr) << "an XPath that does not compile";
}

TEST(FrameworkDoc, UnresolvedTemplatesAreKeptOrRemovedAsTheApplicationSays)
{
    // The handler's answer decides: 0 keeps the element with the unknown template, 1 removes it.
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        CFrameworkDoc doc;
        // Both handlers are set before loading because the load itself consults them. The resolver
        // fails "gone" alone, so the error handler is asked once and "ok" stays in either round.
        doc.SetTemplateResolver(
            [](pugi::xml_node e) { return std::string(e.attribute("template").value()) != "gone"; });
        std::vector<std::wstring> asked;
        doc.SetTemplateErrorHandler([&](pugi::xml_node, const std::wstring& id) {
            asked.push_back(id);
            return answer;
        });
        auto resources = Resources("<resources><page template='ok'/><page template='gone'/></resources>");
        doc.LoadDocFromXMLNode(resources.document_element());
        EXPECT_EQ(asked, std::vector<std::wstring>{L"gone"});
        EXPECT_EQ(doc.GetXml().find("gone") != std::string::npos, answer == 0);
        // Removing an element while loading makes the document differ from its source, so it
        // starts out modified; keeping it does not.
        EXPECT_EQ(doc.IsModified(), answer != 0);
        EXPECT_NE(doc.GetXml().find("\"ok\""), std::string::npos);
    }
}

TEST(FrameworkWindows, PathsAndOpenDocuments)
{
    // The path is split at the first comma after the prefix, so "Name,a,b" gives the argument
    // "a,b". The comma is required even when the argument is empty, and the prefix must match in
    // case.
    struct Case {
        const wchar_t* path;
        bool ok;
        const wchar_t* name;
        const wchar_t* argument;
    } cases[] = {
        {L"$$QeFrameworkWindow:Name,Arg", true, L"Name", L"Arg"}, {L"$$QeFrameworkWindow:Name,", true, L"Name", L""},
        {L"$$QeFrameworkWindow:Name,a,b", true, L"Name", L"a,b"}, {L"$$QeFrameworkWindow:Name", false, L"", L""},
        {L"$$qeframeworkwindow:Name,Arg", false, L"", L""},       {L"/home/plant.prj", false, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8FromWide(c.path));
        std::wstring name, argument;
        EXPECT_EQ(ParseFrameworkWindowPath(c.path, name, argument), c.ok);
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(argument, c.argument);
        }
    }

    TestApp app;
    auto resources = Resources("<resources/>");
    app.OpenFrameworkDoc(resources.document_element(), L"/home/plant.prj");
    CExtensionMng& mng = app.GetExtensionMng();
    mng.RegisterWindowFactory(L"Name", [](const Variant& arg) { return arg.GetText() != L"refused"; });
    // The factory answers just yes or no. On yes the caller gets the framework document, since
    // such a window has no document of its own; a no or an unknown name gives null.
    EXPECT_EQ(mng.CreateFrameworkWindow(L"Name", Variant(L"Arg")), app.GetFrameworkDocBase());
    EXPECT_EQ(mng.CreateFrameworkWindow(L"Name", Variant(L"refused")), nullptr);
    EXPECT_EQ(mng.CreateFrameworkWindow(L"Unknown", Variant(L"Arg")), nullptr);
    // The refused and the unknown window leave no path behind, so the list holds the one that was
    // created.
    EXPECT_EQ(app.GetOpenDocumentPaths(), std::vector<std::wstring>{L"$$QeFrameworkWindow:Name,Arg"});
    // Looking up an open path ignores case, unlike parsing one, where the lower-case prefix was
    // rejected above.
    EXPECT_TRUE(app.IsDocumentPathOpen(L"$$qeframeworkwindow:name,arg"));
    EXPECT_FALSE(app.IsDocumentPathOpen(L"$$QeFrameworkWindow:Name,Other"));
}

TEST(FrameworkApp, ParametersFoldersExitCodeAndAutomationObject)
{
    TestApp app;
    FrameworkParameters p;
    p.applicationName = L"Dravonix";
    app.SetParameters(p);
    EXPECT_EQ(app.ComObjectName(), L"Dravonix.QeCOMInterface:" + std::to_wstring(::getpid()));
    // The qualified name calls the base class version directly, whatever TestApp puts in its
    // place. The trailing slash lets callers append a file name as it is.
    EXPECT_EQ(app.CQeFrameworkAppCore::GetProgramFolder().back(), L'/');
    EXPECT_EQ(app.GetInstallFolder().back(), L'/');
    // The 3 is the exit code to keep; ExitInstance hands it back at the end.
    ASSERT_TRUE(app.InitInstance(3));

    RefPtr<IDispatch> com = app.GetComInterface();
    Variant result;
    ASSERT_TRUE(QeInvoke(com.Get(), DISPATCH_METHOD, L"SetValue", &result, 2, Variant(L"$$X$$"), Variant(7)));
    ASSERT_TRUE(QeInvoke(com.Get(), DISPATCH_METHOD, L"GetValue", &result, 1, Variant(L"$$X$$")));
    EXPECT_EQ(result, Variant(7));
    app.appEventAnswer = static_cast<std::int32_t>(0x80000000u);
    // A veto is an answer, not an error: the invocation succeeds and the negative number arrives
    // as its result. An unknown function, in contrast, makes the invocation itself fail.
    ASSERT_TRUE(QeInvoke(com.Get(), DISPATCH_METHOD, L"FireMessage", &result, 2, Variant(L"prebuild"), Variant()));
    EXPECT_EQ(result, Variant(static_cast<std::int32_t>(0x80000000u))) << "the application vetoed";
    EXPECT_FALSE(QeInvoke(com.Get(), DISPATCH_METHOD, L"CallFunction", &result, 1, Variant(L"NoSuchFunction")));
    EXPECT_EQ(app.ExitInstance(), 3);
}
} // namespace
