#pragma once
// The IDE as automation server: "QePlc.QeCommand" creatable in the process (ClassRegistry, the framework's
// "dravonix.*" calls) and published through the object broker as a multiple-use class object whose calls run
// on the user-interface thread. Started by the broker ("dravonix -Embedding") the program has no main frame: the
// shared back end gets a project manager of its own, and the program ends when its last client lets go (a
// client's death included). "/RegServer" writes "LocalServer32" so that the broker can start it.
//
// Also the host of the "extfunct." functions over the application's catalogue and project manager.
#include <functional>
#include <memory>
#include <string>

#include "os/ClassRegistry.h"
#include "os/Dispatch.h"
#include "os/MessageTarget.h"

class CPlcObject;
class CPrjManager;
class CPrsDefFile;
class IRefactoringFrame;

class CAutomationServer {
public:
    struct Hooks {
        std::function<CPrjManager*()> frameManager; // the main frame's project manager, null without a frame
        std::function<bool()> isMainWindowVisible;
        std::function<void()> closeMainWindow;
        std::function<bool()> createMainFrame;
        std::function<bool(long)> showMainWindow;
        // The frame's commands by id (save 32789, close project 33042, connect 32775), run synchronously; and the
        // opening of a project path as the frame opens it (queued).
        std::function<void(int command)> frameCommand;
        std::function<void(const std::wstring& path)> openProject;
        std::function<bool()> isPrjModified;          // the frame's view, external saves included
        std::function<bool(CPlcObject*)> openObject;  // the object's editor
        std::function<void(int tab)> selectOutputTab; // a tab of the output pane, shown again
        std::function<qe::RefPtr<qe::IDispatch>()> frameworkInterface; // the framework's automation object
        std::function<IRefactoringFrame*()> refactoringFrame;          // the frame's side of a rename
        // What the frame does for the automation members and extension functions that need it; each unset
        // without a frame. A target change is quiet and reopens the project.
        std::function<bool(const std::wstring& targetId)> changeTarget;
        std::function<void(unsigned code, CPlcObject* object)> sendPrjEvent;
        // The documents of a library's objects (the module), or of every library's (null).
        std::function<void(CPlcObject* module)> closeLibraryDocuments;
        // The global-variable documents by group name (empty: the whole list or any document) and the IEC
        // declaration of the group; the project tree's item of the global variables.
        std::function<bool(const std::wstring& group)> isGlobalVarsModified;
        std::function<bool(const std::wstring& group)> isGlobalVarsDeclarationValid;
        std::function<void(const std::wstring& group)> reloadGlobalVars;
        std::function<void()> refreshGlobalVarsItem;
    };

    CAutomationServer();
    ~CAutomationServer();

    // Registers the class in the process and with the broker. embedded: started by COM (own project manager,
    // the program ends with its last client through quit). False when the class object cannot be published.
    bool Start(bool embedded, CPrsDefFile& catalogue, const std::wstring& programFolder, Hooks hooks,
               std::function<void()> quit);
    void Stop();
    // The program started by COM became a full IDE (OpenFullInstance): the shared back end follows the main frame
    // from now on, and the program no longer ends with its clients.
    void BindToFrame();

    // The hive entries of the class: "LocalServer32" (the program path with nothing after it), "ProgID",
    // "QePlc.QeCommand\CLSID".
    static bool Register(const std::wstring& programPath);
    static bool Unregister();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
