/*
 * Turns the objects selected through the project symbols into stored text, either PLC source text
 * or one XML section. Both forms work alike: Select fetches a list of one kind, the shared
 * CPlcSource writer renders it, and the result is appended in a fixed order. The two workspace
 * methods check their pointers, then let GenerateCodePlcPrjSection build the XML and hand it to
 * the workspace. The symbol filters and the writer are state shared by all the methods, so one
 * object must not generate two outputs at the same time.
 */
#include "QeProjectCore/store/SourceFile.h"

#include <cwchar>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcTask.h"

namespace {

// POUs drawn in the newer ladder editor: kept only in the XML forms.
constexpr int kLanguageLd2 = 5;

std::wstring Banner(int stars, const wchar_t* title)
{
    const std::wstring edge = L"\t(" + std::wstring(stars, L'*') + L")\n";
    const std::wstring inner = L"\t(*" + std::wstring(stars - 2, L' ') + L"*)\n";
    return edge + inner + L"\t" + title + L"\n" + inner + edge + L"\n";
}

// A resource is worth writing only with a name, a type name and at least one task. Null gives
// false, so callers pass on what the manager returned without a check of their own.
bool HasConfiguration(const CPlcResource* resource)
{
    return resource && !resource->GetName().empty() && !resource->GetTypeName().empty() &&
           !resource->GetTaskList().IsEmpty();
}

// The cast gives null for a null pointer and for an object that is not a CPlcProgram, and both
// count as "not LD2". The text form depends on this when a task names a program that is not in the
// list.
bool IsLd2(const CPlcObject* object)
{
    const auto* pou = dynamic_cast<const CPlcProgram*>(object);
    return pou && pou->GetLanguage() == kLanguageLd2;
}

// Gives the writer plain pointers to images that the block image collection goes on owning, so the
// result must not outlive that collection. Null yields an empty vector.
std::vector<CPlcImage*> ImagePointers(CWorkspaceFileSystem::BlockImages* images)
{
    std::vector<CPlcImage*> pointers;
    if (images)
        for (auto& image : *images)
            pointers.push_back(image.get());
    return pointers;
}
} // namespace

// The symbols are borrowed, not owned, and must outlive this object. Null is accepted here because
// the public methods test for it before use.
CSourceFile::CSourceFile(CPrjSymbols* symbols) : m_symbols(symbols), m_writer(std::make_unique<CPlcSource>(true)) {}

// Defined here and not in the header, where CPlcSource is only declared: the unique_ptr needs the
// complete type to delete the writer.
CSourceFile::~CSourceFile() = default;

// Runs one query on the shared project symbols. The filters stay set on the symbols afterwards,
// which is why each call begins by resetting them.
std::unique_ptr<CPlcObjList> CSourceFile::Select(std::uint32_t kind, int location, int attribute,
                                                 const wchar_t* progress)
{
    // Without the reset, a variable attribute set for an earlier query, such as 2 for the
    // constants, would still narrow this one.
    m_symbols->ResetFilters();
    m_symbols->SetFiltObjType(kind);
    m_symbols->SetFiltSymLoc(location);
    // Attribute 0 is a real filter value (the global variables), so "no filter" has to be
    // negative.
    if (attribute >= 0)
        m_symbols->SetFiltVarAttr(attribute);
    std::unique_ptr<CPlcObjList> list(m_symbols->Query(L"", progress));
    // A query without a result becomes an empty list, so callers can dereference what they get
    // without testing it.
    return list ? std::move(list) : std::make_unique<CPlcObjList>(true);
}

// Appends the sections in file order: header, configuration, task assignments, variables, POUs,
// macros, types. Each writer call is followed at once by GetSourceText, because the one writer
// serves all the sections.
void CSourceFile::GenerateCodePpjPrj(const wchar_t* sourceFile, const wchar_t* projectName, bool header,
                                     std::wstring& output, int formatSwitch)
{
    // Cleared before the test for symbols, so that without them the caller gets an empty text and
    // not its old content.
    output.clear();
    if (!m_symbols)
        return;
    if (header)
        output = std::wstring(L"(*\n *\n * Dravonix source file: ") + (sourceFile ? sourceFile : L"") +
                 L"\n * for project:       " + (projectName ? projectName : L"") + L"\n *\n *)\n\n\n";

    CPrjManager* manager = m_symbols->GetPrjManager();
    const CPlcResource* resource = manager ? manager->GetPlcResource() : nullptr;
    // Without a complete resource the banner is left out too, as for the other sections that have
    // nothing to write.
    if (HasConfiguration(resource)) {
        output += Banner(28, L"(*     CONFIGURATION        *)");
        m_writer->SaveResource(*resource);
        output += m_writer->GetSourceText();
    }

    // This list serves only the PROGRAM ... WITH lines below; the tasks inside the configuration
    // are written by SaveResource.
    const auto tasks = Select(PLCOBJ_TASK, SYMLOC_PROJECT, -1, L"Save file tasks");
    // The tasks of the task configuration (those the project's file lists) come first, then the module's own.
    if (const CPlcResource* configuration = manager ? manager->GetTaskConfiguration() : nullptr)
        for (std::size_t t = configuration->GetTaskList().GetCount(); t-- > 0;)
            tasks->AddHead(configuration->GetTaskList().GetAt(t));
    // Fetched this early because the list is used twice: here to look up the language of each
    // assigned program, and further down to write the programs themselves.
    const auto programs = Select(PLCOBJ_PROGRAM, SYMLOC_PROJECT, -1, L"Save file progs");
    for (std::size_t t = 0; t < tasks->GetCount(); ++t) {
        // The cast relies on the list holding nothing but tasks, which the PLCOBJ_TASK filter and
        // the task list of the configuration provide.
        const auto* task = static_cast<const CPlcTask*>(tasks->GetAt(t));
        for (const std::wstring& program : task->GetPrograms()) {
            // An LD2 program is missing from the text form, so an assignment would name a program
            // the file does not contain. A name not found in the list gives null, which is not
            // LD2, and its line is still written.
            if (IsLd2(programs->FindEl(program)))
                continue;
            output += L"PROGRAM " + program + L" WITH " + task->GetName() + L";\n";
        }
    }
    if (!tasks->IsEmpty())
        output += L"\n";

    struct VarSection {
        int stars;
        const wchar_t* title;
        int code, attribute;
        const wchar_t* progress;
    };
    // The row order is the order in the file. The code goes to the writer, the attribute to both
    // the query and the writer, and the two differ: retain variables are selected with attribute 1
    // and written with code 3.
    static const VarSection varSections[] = {
        {28, L"(*     GLOBAL VARIABLES     *)", 1, 0, L"Save file vars"},
        {28, L"(*     RETAIN VARIABLES     *)", 3, 1, L"Save file retain vars"},
        {21, L"(*     CONSTANTS     *)", 2, 2, L"Save file const vars"},
    };
    for (const VarSection& section : varSections) {
        const auto vars = Select(PLCOBJ_VAR, SYMLOC_PROJECT, section.attribute, section.progress);
        if (vars->IsEmpty())
            continue;
        output += Banner(section.stars, section.title);
        m_writer->SaveVars(section.code, *vars, section.attribute, false, true, true, false, true);
        output += m_writer->GetSourceText();
    }

    // Functions, function blocks and programs: each POU preceded by an empty line.
    const auto writePous = [&](const CPlcObjList& list, int stars, const wchar_t* title, auto save) {
        // The list is passed by reference; a list made by Select within the call itself lives
        // until that whole statement ends, so it stays valid throughout the loop.
        if (!list.IsEmpty())
            output += Banner(stars, title);
        for (std::size_t i = 0; i < list.GetCount(); ++i) {
            if (IsLd2(list.GetAt(i)))
                continue;
            save(list.GetAt(i));
            output += L"\n" + m_writer->GetSourceText();
        }
    };
    writePous(*Select(PLCOBJ_FUNCTION, SYMLOC_PROJECT, -1, L"Save file functions"), 21, L"(*     FUNCTIONS     *)",
              [&](CPlcObject* pou) {
                  // The static_cast is unchecked: the kind given to Select and the type in the
                  // lambda must be changed together. The same holds for the two calls that follow.
                  m_writer->SaveFunction(static_cast<const CPlcFunction*>(pou), true, true, formatSwitch, true);
              });
    writePous(*Select(PLCOBJ_FUNCTIONBLOCK, SYMLOC_PROJECT, -1, L"Save file fun blocks"), 27,
              L"(*     FUNCTION BLOCKS     *)", [&](CPlcObject* pou) {
                  m_writer->SaveFunctionBlock(static_cast<const CPlcFunctionBlock*>(pou), true, true, formatSwitch,
                                              true);
              });
    writePous(*programs, 20, L"(*     PROGRAMS     *)", [&](CPlcObject* pou) {
        m_writer->SaveProgram(static_cast<const CPlcProgram*>(pou), true, true, formatSwitch, true);
    });

    const auto macros = Select(PLCOBJ_MACRO, SYMLOC_PROJECT, -1, L"Save file macros");
    if (!macros->IsEmpty())
        output += Banner(20, L"(*      MACROS      *)");
    // Macros do not go through writePous: they take no format switch, have no language to test and
    // get no empty line in front.
    for (std::size_t i = 0; i < macros->GetCount(); ++i) {
        m_writer->SaveMacro(static_cast<const CPlcMacro*>(macros->GetAt(i)), true, true);
        output += m_writer->GetSourceText();
    }

    struct TypeSection {
        std::uint32_t kind;
        const wchar_t* title;
        const wchar_t* progress;
        // A pointer to the writer method for the whole list. It is called through m_writer.get(),
        // since unique_ptr has no ->* operator.
        void (CPlcSource::*save)(const CPlcObjList&);
    };
    static const TypeSection typeSections[] = {
        {PLCOBJ_STRUCT, L"(*      STRUCTURES      *)", L"Save file Structures", &CPlcSource::SaveStructs},
        {PLCOBJ_TYPEDEF, L"(*      TYPEDEFS        *)", L"Save file Typedefs", &CPlcSource::SaveTypedefs},
        {PLCOBJ_ENUM, L"(*        ENUMS         *)", L"Save file Enums", &CPlcSource::SaveEnums},
        {PLCOBJ_SUBRANGE, L"(*      SUBRANGES       *)", L"Save file Subranges", &CPlcSource::SaveSubranges},
    };
    // Types are written list by list and not object by object: one Save call renders all the
    // structures, the next all the typedefs, and so on.
    for (const TypeSection& section : typeSections) {
        const auto list = Select(section.kind, SYMLOC_PROJECT, -1, section.progress);
        if (list->IsEmpty())
            continue;
        output += Banner(24, section.title);
        (m_writer.get()->*section.save)(*list);
        output += m_writer->GetSourceText();
    }
}

// Builds the "main" or "lib" element in a temporary document and returns it as text. m_symbols
// must not be null, which both callers check. Unlike the text form it does not skip LD2 POUs, and
// it also writes variable groups and interfaces.
bool CSourceFile::GenerateCodePlcPrjSection(CPrjManager* given, std::wstring& output, SYMLOC location, int formatSwitch,
                                            bool useGivenManager, CWorkspaceFileSystem* workspace)
{
    // The manager of the symbols takes precedence; the given one is a fallback, used only when the
    // caller allows it.
    CPrjManager* manager = m_symbols->GetPrjManager();
    if (!manager && useGivenManager)
        manager = given;
    // Leaves before the output is cleared, so on failure the caller's text is unchanged.
    if (!manager) {
        ProgramError(__FILE__, __LINE__, L"SourceFile");
        return false;
    }
    output.clear();
    CXmlDocument document;
    const bool library = location == SYMLOC_LIBRARY;
    pugi::xml_node section = document.append_child(library ? "lib" : "main");
    if (library) {
        CPlcModule* module = m_symbols->GetPlcModule();
        // The document takes UTF-8 while the module returns wide text, hence the conversion. A
        // missing module gives an empty version and description, but both are still present in the
        // section.
        section.append_attribute("version").set_value(
            qe::xml::ToUtf8(module ? module->GetLibraryVersion() : std::wstring()).c_str());
        section.append_child("descr").text().set(
            qe::xml::ToUtf8(module ? module->GetDescription() : std::wstring()).c_str());
        // An element is copied only if the additional XML has a root; the copy belongs to this
        // document and does not depend on the module afterwards.
        if (module && module->HasAdditionalXML() && module->GetAdditionalXML().document_element())
            section.append_copy(module->GetAdditionalXML().document_element());
    } else {
        pugi::xml_node resources = section.append_child("resources");
        const CPlcResource* resource = manager->GetPlcResource();
        // The "resources" element has already been added at this point, so it stays in the
        // section, empty, when there is no complete configuration.
        if (HasConfiguration(resource))
            m_writer->XMLSaveResource(*resource, document, resources);
        pugi::xml_node tasks = section.append_child("tasks");
        // An open project keeps the tasks its file lists, with their programs, in the task configuration (the
        // reader's resource of the main module), not among the module's objects: they are written from there.
        if (const CPlcResource* configuration = manager->GetTaskConfiguration())
            for (CPlcObject* task : configuration->GetTaskList())
                m_writer->XMLSaveTask(static_cast<const CPlcTask*>(task), document, tasks);
        // The module's own tasks follow those of the task configuration, the same order as in the
        // text form.
        const auto list = Select(PLCOBJ_TASK, location, -1, L"Save file tasks");
        for (std::size_t i = 0; i < list->GetCount(); ++i)
            m_writer->XMLSaveTask(static_cast<const CPlcTask*>(list->GetAt(i)), document, tasks);
    }
    // From here on "main" and "lib" have the same structure; only the location passed to Select
    // decides whose objects are written.
    m_writer->XMLSaveGlobalVarGroups(*Select(PLCOBJ_VARGROUP, location, -1, L"Save variables groups"), document,
                                     section);

    // Adds the container even when no object is found, then one named child for each object. The
    // save callback receives the child by value, but an xml_node is only a handle, so what it adds
    // ends up in this document.
    const auto savePous = [&](std::uint32_t kind, const char* container, const char* item, const wchar_t* progress,
                              auto save) {
        pugi::xml_node parent = section.append_child(container);
        const auto list = Select(kind, location, -1, progress);
        for (std::size_t i = 0; i < list->GetCount(); ++i) {
            CPlcObject* object = list->GetAt(i);
            pugi::xml_node element = parent.append_child(item);
            element.append_attribute("name").set_value(qe::xml::ToUtf8(object->GetName()).c_str());
            save(object, element);
        }
    };
    // Libraries and projects are both written with a workspace; without one there are simply no
    // pictures, and the callbacks then pass null for the icon as well.
    const auto blockPictures = [workspace](CPlcObject* object) {
        return workspace ? ImagePointers(workspace->GetBlockImages(object)) : std::vector<CPlcImage*>();
    };
    savePous(PLCOBJ_FUNCTION, "functions", "function", L"Save file functions",
             [&](CPlcObject* object, pugi::xml_node e) {
                 // The vector is a local so that the address given to the writer stays valid
                 // during the call. An empty one is passed as null.
                 const auto images = blockPictures(object);
                 m_writer->XMLSaveFunction(static_cast<CPlcFunction*>(object), true, true, document, e, formatSwitch,
                                           images.empty() ? nullptr : &images,
                                           workspace ? workspace->GetBlockIcon(object) : nullptr);
             });
    savePous(PLCOBJ_FUNCTIONBLOCK, "functionBlocks", "functionBlock", L"Save file fun blocks",
             [&](CPlcObject* object, pugi::xml_node e) {
                 const auto images = blockPictures(object);
                 m_writer->XMLSaveFunctionBlock(static_cast<CPlcFunctionBlock*>(object), true, true, document, e,
                                                formatSwitch, images.empty() ? nullptr : &images,
                                                workspace ? workspace->GetBlockIcon(object) : nullptr);
             });
    savePous(PLCOBJ_PROGRAM, "programs", "program", L"Save file progs", [&](CPlcObject* object, pugi::xml_node e) {
        m_writer->XMLSaveProgram(static_cast<CPlcProgram*>(object), true, true, document, e, formatSwitch);
    });
    savePous(PLCOBJ_MACRO, "macros", "macro", L"Save file macros", [&](CPlcObject* object, pugi::xml_node e) {
        m_writer->XMLSaveMacro(static_cast<CPlcMacro*>(object), true, true, document, e);
    });
    struct TypeSection {
        std::uint32_t kind;
        const char* container;
        const wchar_t* progress;
        void (CPlcSource::*save)(const CPlcObjList&, pugi::xml_document&, pugi::xml_node);
    };
    static const TypeSection typeSections[] = {
        {PLCOBJ_STRUCT, "structs", L"Save file Structures", &CPlcSource::XMLSaveStructs},
        {PLCOBJ_TYPEDEF, "typedefs", L"Save file Typedefs", &CPlcSource::XMLSaveTypedefs},
        {PLCOBJ_ENUM, "enums", L"Save file Enums", &CPlcSource::XMLSaveEnums},
        {PLCOBJ_SUBRANGE, "subranges", L"Save file Subranges", &CPlcSource::XMLSaveSubranges},
    };
    for (const TypeSection& type : typeSections) {
        pugi::xml_node container = section.append_child(type.container);
        const auto list = Select(type.kind, location, -1, type.progress);
        // With an empty list the writer is not called and the container remains as an empty
        // element.
        if (!list->IsEmpty())
            (m_writer.get()->*type.save)(*list, document, container);
    }
    savePous(PLCOBJ_INTERFACE, "interfaces", "interface", L"Save file Intfs",
             [&](CPlcObject* object, pugi::xml_node e) {
                 m_writer->XMLSaveInterface(static_cast<CPlcInterface*>(object), document, e);
             });
    // Only the section is formatted, not the whole document. The text has to be made here, as the
    // nodes vanish with the document on return.
    output = XmlGetFormattedString(section, true, true);
    return true;
}

// No manager is passed and no fallback allowed, because the symbols are already known to have one
// of their own.
void CSourceFile::GenerateCodePlcPrj(CWorkspaceFileSystem* workspace, int formatSwitch)
{
    if (!m_symbols || !workspace || !m_symbols->GetPrjManager())
        return;
    std::wstring text;
    // The workspace gets the new text only after success; otherwise its present source content
    // stays.
    if (GenerateCodePlcPrjSection(nullptr, text, SYMLOC_PROJECT, formatSwitch, false, workspace))
        workspace->SetSourceContent(std::move(text));
}

// Needs a manager from the caller, although the one of the symbols is still preferred if there is
// one. The format switch is fixed at 0, so a library is written without a change of form.
bool CSourceFile::GenerateCodePlcLib(CPrjManager* manager, CWorkspaceFileSystem* workspace)
{
    if (!m_symbols || !workspace || !manager)
        return false;
    std::wstring text;
    if (!GenerateCodePlcPrjSection(manager, text, SYMLOC_LIBRARY, 0, true, workspace))
        return false;
    // The entry is added under the workspace's own path name.
    workspace->AddLibraryFile(workspace->GetPathName(), text, true, false, false);
    return true;
}
