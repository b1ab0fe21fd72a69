#pragma once
// The designer's one application object, toolkit-free: what the plug-in keeps from Init to Terminate (the host,
// its folders, the dictionary, the main frame, the document templates, the HMI target catalogue) and the services
// the frame, the panes and the documents use (documents by path, translated texts, the clipboard formats' readers,
// the save pair the host calls before it saves its project). The plug-in derives CPageBuilderAppGUI from it and
// builds one at load time; TheApp() answers it.
//
// Init runs the start-up in this order: the host's program and catalogue folders, the dictionary, the main frame
// (through the frame hook: a test's frame, or the plug-in's) and its initialisation, the eleven document templates,
// the HMI targets (message boxes through the user-interface service: a test scripts them), the save pair. It
// answers 1 also when the frame or its initialisation failed; the start-up stops there, no frame is kept (every
// export then answers its negative value) and GetPageManager reports and answers null.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeShell/core/ExtensionHost.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "SkevoraStudio/shell/core/DocTemplates.h"
#include "SkevoraStudio/shell/core/DocumentPaths.h"
#include "SkevoraStudio/shell/core/PrsDefFile.h"
#include "os/Clipboard.h"

class CDictionaryMng;
class CPageManager;
class CPlcVar;
class CParameter;

namespace skevora {

// The stored name the host loads the plug-in under: the module of the function handles it registers.
inline constexpr const wchar_t* kExtensionModule = L"SkevoraStudio.dll";
// The handle kinds of the clipboard formats' payloads (module kHandleModule).
inline constexpr const wchar_t* kClpPlcObj = L"ClpPlcObj";
inline constexpr const wchar_t* kClpParam = L"ClpParam";
// The trace level of the designer's start-up lines.
inline constexpr std::uint32_t kTraceLevel = 0x100;

class CPageBuilderAppBase;

// What a test, or a frame class of the plug-in, installs before Init: the frame made at step 4 (null: building it
// failed), and the service that shows message boxes. Unset, the plug-in's own are used.
struct DesignerHooks {
    std::function<std::unique_ptr<IDesignerFrame>(CPageBuilderAppBase&)> frameFactory;
    IUiService* uiService = nullptr;
};
DesignerHooks& Hooks();
// The application object of the loaded plug-in, or null.
CPageBuilderAppBase* TheApp();

class CPageBuilderAppBase {
public:
    // Registers the clipboard formats "ClpPlcObj" and "ClpParam".
    CPageBuilderAppBase();
    virtual ~CPageBuilderAppBase();
    CPageBuilderAppBase(const CPageBuilderAppBase&) = delete;
    CPageBuilderAppBase& operator=(const CPageBuilderAppBase&) = delete;

    // Maps the template's shared menu to the host's commands, translates it, hands the template to the host and
    // lists it (the list owns it, unless the host's document manager deletes it first).
    virtual void AddDocTemplate(std::unique_ptr<CDesignerTemplate> docTemplate);
    // The module the designer's resources are read from.
    virtual void* GetResourceHandle() const = 0;

    // Start-up (above); 1 always.
    int Init(qe::shell::IExtensionHost* host);
    // Shut-down: the frame (and its page manager), the templates, the save pair's handles, the catalogue's server.
    void Terminate();

    qe::shell::IExtensionHost* Host() const { return m_host; }
    const std::wstring& GetProgramFolder() const { return m_programFolder; }
    const std::wstring& GetCatalogFolder() const { return m_catalogFolder; }
    CDictionaryMng* Dictionary() const { return m_dictionary; }
    IDesignerFrame* GetMainFrame() const { return m_frame.get(); }
    CPrsDefFile& Catalog() { return m_catalog; }
    CDocumentPaths& DocumentPaths() { return m_documentPaths; }
    const std::vector<CDesignerTemplate*>& Templates() const { return m_templates; }
    // The name the frame's simulator bridge registers with the simulator ("SkevoraStudio"; the simulator refuses an
    // empty one).
    const std::wstring& GetSimulatorClientName() const { return m_simulatorClientName; }
    // What the host is given by RegisterFrame: it lives as long as the library and passes the messages and commands
    // on to the frame there is (none before Init and after Terminate), so the host never holds a frame gone.
    qe::shell::IRegisteredFrame& FrameRouter() { return m_router; }
    // Reads the style file of the program folder (Styles/style.ini) into the designer's colours.
    void LoadStyle();
    qe::ClipFormat PlcObjFormat() const { return m_plcObjFormat; }
    qe::ClipFormat ParamFormat() const { return m_paramFormat; }

    // The frame's page manager; without a frame an internal error ("PageBuilderAppBase", 343) and null.
    CPageManager* GetPageManager() const;
    // The open documents of every template, or of one class ("CStringDoc"); their views likewise.
    std::vector<IDesignerDocument*> GetDocuments(const std::wstring& className = {}) const;
    std::vector<IDesignerView*> GetViews(const std::wstring& className = {}) const;
    // The first open document of that path, or null.
    IDesignerDocument* FindDocument(const std::wstring& path) const;
    // Clears its modified flag and closes it without a question; true when one was closed.
    bool CloseDocument(const std::wstring& path);
    // Every template's documents closed without a question.
    void CloseAllDocuments();
    // Every open document writes its changes into the page project model (SaveModified); false when one could not
    // (a procedure holding a reserved keyword: it showed why and keeps its text, and the save or close waits).
    bool CommitAllDocuments();

    // The string of the module (null: the designer's own), translated when the dictionary has a translation.
    std::wstring LoadTranslatedString(unsigned id, void* module = nullptr) const;
    // That text as a printf format; a text whose conversions do not fit comes back unformatted.
    template <class... Args> std::wstring FormatTranslatedString(unsigned id, const Args&... args) const
    {
        const std::wstring format = LoadTranslatedString(id);
        try {
            return fmt::sprintf(std::wstring_view(format), args...);
        } catch (const std::exception&) {
            return format;
        }
    }
    // A message box through the user-interface service (traced at the designer's level).
    int MessageBox(const std::wstring& text, unsigned flags);
    // The service that shows message boxes: the hook's when installed, else the plug-in's own.
    IUiService& UiService();

    // The variable a "ClpPlcObj" drop carries (a handle of the designer's, kind "ClpPlcObj"): only a variable
    // that is a data block, a local of the named program or a global the page manager knows; else null.
    CPlcVar* GetPlcObjFromDataObject(const qe::DataObject& data, const wchar_t* program) const;
    // The device parameter a "ClpParam" drop carries, or null.
    CParameter* GetParamFromDataObject(const qe::DataObject& data) const;

    // The pair registered with "extfunct.AddExternalPrjSaveFunc". The query: a page project is open, no background
    // task runs and it is modified. The save: the frame's; true only when it saved.
    static bool SaveExternalProject();
    static bool ExternalProjectNeedsSave();

    // A template going away (deleted by the host's document manager or by Terminate) leaves the list.
    void ForgetTemplate(CDesignerTemplate* docTemplate);

protected:
    // The toolkit template of a kind.
    virtual std::unique_ptr<CDesignerTemplate> CreateDocTemplate(const DocTemplateSpec& spec) = 0;
    // The plug-in's own frame (when no hook is installed); null when it could not be built.
    virtual std::unique_ptr<IDesignerFrame> CreateMainFrame() = 0;
    // The plug-in's own box service (when no hook is installed).
    virtual IUiService& DefaultUiService() = 0;

private:
    void LoadTargets();
    void RegisterSaveFunctions();
    CPageManager* PageManagerOrNull() const;

    class Router : public qe::shell::IRegisteredFrame {
    public:
        explicit Router(CPageBuilderAppBase& app) : m_app(app) {}
        qe::LRESULT OnFrameMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override;
        bool OnFrameCommand(qe::UINT command) override;
        bool OnFrameCommandState(qe::UINT command, bool& enabled, bool& checked) override;

    private:
        qe::shell::IRegisteredFrame* Frame() const;
        CPageBuilderAppBase& m_app;
    };

    CPrsDefFile m_catalog;
    Router m_router{*this};
    std::vector<CDesignerTemplate*> m_templates;
    CDictionaryMng* m_dictionary = nullptr;
    std::wstring m_programFolder;
    std::wstring m_catalogFolder;
    // The application object TheApp() answered before this one (a test's own object made while the plug-in's
    // lives), answered again when this one goes.
    CPageBuilderAppBase* m_previousApp = nullptr;
    std::unique_ptr<IDesignerFrame> m_frame;
    std::wstring m_simulatorClientName = L"SkevoraStudio";
    qe::ClipFormat m_plcObjFormat = 0;
    qe::ClipFormat m_paramFormat = 0;
    qe::shell::IExtensionHost* m_host = nullptr;
    CDocumentPaths m_documentPaths;
    std::vector<qe::Handle32> m_saveHandles;
};

} // namespace skevora
