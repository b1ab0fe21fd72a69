// Page templates: replacing by name only after a good load, a template file read as the current version
// whatever source was read before, a whole page source as an unnamed template, pages removed by name, and
// the empty name.
#include <gtest/gtest.h>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeScreenHub/PageTemplate.h"

namespace {

namespace xml = qe::xml;

// The factory returns a more general pointer. The downcast relies on PAGEOBJ_WND producing a
// CPageCodeWnd, so the two must be changed together.
std::unique_ptr<CPageCodeWnd> Page(const std::wstring& name, std::uint32_t back = 1, std::uint32_t fore = 0)
{
    std::unique_ptr<CPageCodeWnd> page(static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND)));
    page->m_name = name;
    page->m_backColour = back;
    page->m_colour = fore;
    return page;
}

// Each page is passed on as a unique_ptr, so the template takes over its ownership. An empty list
// gives a template with a name and no pages.
std::unique_ptr<CTemplatePage> Template(const std::wstring& name, const std::vector<std::wstring>& pages)
{
    auto made = std::make_unique<CTemplatePage>();
    made->SetName(name);
    for (const std::wstring& page : pages)
        made->AddPageTemplate(Page(page));
    return made;
}

// A null template gives an empty list, so a failed lookup shows up as a wrong comparison and not
// as a crash.
std::vector<std::wstring> PageNames(const CTemplatePage* templ)
{
    std::vector<std::wstring> names;
    for (int i = 0; templ && i < templ->GetNumPages(); ++i)
        names.push_back(templ->GetPageTemplate(i)->m_name);
    return names;
}

// A "TEMPLATE" element written by a collection holding the one template.
std::unique_ptr<CXmlDocument> Written(std::unique_ptr<CTemplatePage> templ, bool asFileRoot)
{
    CTemplatePages source;
    // Copied before the move below, because templ is null afterwards and the single-template save
    // still needs the name.
    const std::wstring name = templ->GetName();
    source.AddNewTemplate(std::move(templ));
    auto document = std::make_unique<CXmlDocument>();
    // Lives until the function returns, so both ways of saving run inside it.
    CPageCodeVersionScope version(CPageCode::WriterVersion);
    if (asFileRoot) {
        // Here TEMPLATE itself is the document root and carries no version. The other branch nests
        // it in TEMPLATES under a root that states the writer's version.
        source.SaveTemplate(*document, xml::AppendElement(*document, L"TEMPLATE"), name);
    } else {
        const pugi::xml_node root = document->CreateWithRoot(L"PRJ_RESOURCES");
        xml::SetAttribute(root, L"version", static_cast<std::int32_t>(CPageCode::WriterVersion));
        source.SaveTemplates(*document, xml::AppendElement(root, L"TEMPLATES"));
    }
    return document;
}

TEST(PageTemplates, ReplacedByNameOnlyAfterAGoodLoad)
{
    HmiSettings keep;
    // The version is static state of CPageCode, shared by all its users. Setting it here keeps the
    // result independent of what ran earlier.
    CPageCode::SetVersion(CPageCode::WriterVersion);
    CTemplatePages templates;
    auto first = Written(Template(L"Menu", {L"A"}), false);
    // LoadTemplates expects the element that contains the TEMPLATE elements, hence the step down
    // from the root.
    const pugi::xml_node list = first->DocumentElement().child("TEMPLATES");
    ASSERT_TRUE(templates.LoadTemplates(*first, list));
    // The second version shares no page name with the first. Merging would give A, B, C and
    // skipping would give A, so B, C can come only from a replacement.
    auto second = Written(Template(L"Menu", {L"B", L"C"}), false);
    ASSERT_TRUE(templates.LoadTemplates(*second, second->DocumentElement().child("TEMPLATES")));
    ASSERT_EQ(templates.GetNumTemplates(), 1) << "the same name replaces";
    EXPECT_EQ(PageNames(templates.GetPageTemplate(L"Menu")), (std::vector<std::wstring>{L"B", L"C"}));

    // A bad page: false, and the template of that name stays as it was.
    CXmlDocument bad;
    // The page has a name and nothing else, which makes its load fail. The template uses the
    // existing name "Menu" so that a premature replacement would be noticed.
    ASSERT_TRUE(bad.LoadText(L"<TEMPLATES><TEMPLATE name='Menu'><PAGE name='X'/></TEMPLATE></TEMPLATES>"));
    EXPECT_FALSE(templates.LoadTemplates(bad, bad.DocumentElement()));
    EXPECT_EQ(PageNames(templates.GetPageTemplate(L"Menu")), (std::vector<std::wstring>{L"B", L"C"}));
    // Another element is no template.
    EXPECT_FALSE(templates.LoadTemplate(bad, bad.DocumentElement()));
    EXPECT_EQ(templates.GetNumTemplates(), 1);
    CXmlDocument none;
    ASSERT_TRUE(none.LoadText(L"<TEMPLATES/>"));
    EXPECT_TRUE(templates.LoadTemplates(none, none.DocumentElement())) << "no template is no failure";
}

// The fault: a template file has no version, and was read under whatever version the last page source set.
TEST(PageTemplates, TemplateFileAfterAnOldSourceKeepsItsColours)
{
    HmiSettings keep;
    FakeTargetDef palette; // palette indices of old files turn into these colours
    palette.colours = {{1, 0x0000FF}, {2, 0x00FF00}};
    CPageCode::SetTargetDefIntf(&palette);
    auto templ = std::make_unique<CTemplatePage>();
    templ->SetName(L"Coloured");
    // Neither colour is an index in the palette above, so a reader that treated them as indices
    // could not return them unchanged.
    templ->AddPageTemplate(Page(L"P", 0x123456u, 0x00ABCDEFu));
    auto file = Written(std::move(templ), true);
    // With no version in the file, the reader cannot learn the format from it. This check keeps
    // the test meaningful if the writer ever starts to add one.
    ASSERT_FALSE(xml::HasAttribute(file->DocumentElement(), L"version"));

    CPageCode::SetVersion(CPageCode::LastPaletteVersion); // an old page source was read last
    CTemplatePages templates;
    ASSERT_TRUE(templates.LoadTemplate(*file, file->DocumentElement()));
    EXPECT_EQ(CPageCode::GetVersion(), CPageCode::LastPaletteVersion) << "the version of the moment comes back";
    const CPageCodeWnd* page = templates.GetPageTemplate(L"Coloured")->GetPageTemplate(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_backColour, 0x123456u);
    EXPECT_EQ(page->m_colour, 0x00ABCDEFu);
}

TEST(PageTemplates, PageSourceAsTemplatePagesAndEmptyNames)
{
    HmiSettings keep;
    CPageCode::SetVersion(CPageCode::WriterVersion);
    CPageCode model;
    CPageProcManager procs;
    // "One" appears twice on purpose: duplicates must survive the load in their order, and a later
    // removal by name must take both.
    for (const wchar_t* name : {L"One", L"Two", L"One"}) {
        auto page = Page(name);
        // The list takes a raw pointer. release() stops the unique_ptr from deleting the page at
        // the end of the pass while the list still refers to it.
        model.m_pages.AddTail(page.release());
    }
    CXmlDocument source;
    const pugi::xml_node root = source.CreateWithRoot(L"PRJ_RESOURCES");
    model.SerializeXML(source, root, &procs);
    CTemplatePages templates;
    // The root is a whole page source, not a TEMPLATE element. Its pages become one template,
    // which has no name because the source supplies none.
    ASSERT_TRUE(templates.LoadTemplate(source, root));
    ASSERT_EQ(templates.GetNumTemplates(), 1);
    // Points into the collection, so it must not be used after the unnamed template is removed
    // further down.
    CTemplatePage* unnamed = templates.GetPageTemplate(0);
    EXPECT_EQ(unnamed->GetName(), L"");
    EXPECT_EQ(PageNames(unnamed), (std::vector<std::wstring>{L"One", L"Two", L"One"}));
    unnamed->RemovePage(L"");
    EXPECT_EQ(unnamed->GetNumPages(), 3) << "an empty name removes nothing";
    unnamed->RemovePage(L"One");
    EXPECT_EQ(PageNames(unnamed), (std::vector<std::wstring>{L"Two"})) << "every page of the name";
    // One page is left, so index 0 is the only valid one. Indices past the end and below zero give
    // null.
    EXPECT_EQ(unnamed->GetPageTemplate(1), nullptr);
    EXPECT_EQ(unnamed->GetPageTemplate(-1), nullptr);

    // The unnamed template is still in the collection at this point. The empty name therefore
    // fails to find it although it exists; it can be reached by index only.
    templates.AddNewTemplate(Template(L"Named", {}));
    EXPECT_EQ(templates.GetPageTemplate(L""), nullptr);
    EXPECT_FALSE(templates.ExistsTemplate(L""));
    EXPECT_TRUE(templates.ExistsTemplate(L"Named"));
    EXPECT_FALSE(templates.ExistsTemplate(L"named")) << "names compare with letter case";
    EXPECT_EQ(templates.GetPageTemplate(5), nullptr);

    // A template without pages keeps its name through a save.
    CXmlDocument saved;
    const pugi::xml_node holder = saved.CreateWithRoot(L"TEMPLATES");
    // Writes both templates, the unnamed one first. After reloading, it must again be at index 0
    // with an empty name.
    templates.SaveTemplates(saved, holder);
    CTemplatePages again;
    ASSERT_TRUE(again.LoadTemplates(saved, holder));
    EXPECT_TRUE(again.ExistsTemplate(L"Named"));
    EXPECT_EQ(again.GetPageTemplate(0)->GetName(), L"");

    // The empty name behaves differently here than in RemovePage: there it matches nothing, here
    // it selects the unnamed template and leaves "Named" in place.
    templates.RemoveTemplate(L"");
    ASSERT_EQ(templates.GetNumTemplates(), 1) << "the empty name removes the unnamed templates";
    EXPECT_EQ(templates.GetPageTemplate(0)->GetName(), L"Named");
    templates.RemoveAllTemplates();
    EXPECT_EQ(templates.GetNumTemplates(), 0);
}

} // namespace
