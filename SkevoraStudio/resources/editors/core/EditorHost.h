#pragma once
// What the resource editors and the procedure editor need of the designer, behind one interface so that their
// documents run headless in tests: the page manager, the main frame's private messages, message boxes, translated
// texts and the objects their pseudo paths name. The plug-in's host (DesignerEditorHost) answers through the
// application object; tests give a page manager of their own and script the boxes.
#include <string>

#include "SkevoraStudio/shell/core/DocumentPaths.h"
#include "os/MessageTarget.h"

class CPageManager;

namespace skevora {

class CEditorHost {
public:
    virtual ~CEditorHost() = default;
    // The page manager of the designer, or null (no frame).
    virtual CPageManager* PageManager() = 0;
    // A private message sent to the designer's main frame (synchronous), and one posted to it (handled later; a
    // host without a message queue handles it at once).
    virtual qe::LRESULT SendToFrame(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) = 0;
    virtual void PostToFrame(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) = 0;
    // A modal message box with the flags' buttons and icon (kMbOk ...); the button chosen (kIdOk ...).
    virtual int MessageBox(const std::wstring& text, unsigned flags) = 0;
    // The editors' text of the number, translated.
    virtual std::wstring Text(unsigned id) = 0;
    // The model object a pseudo path names for the document kind (enuDocType), or null for a stale, foreign or
    // made-up number.
    virtual void* ResolvePath(const std::wstring& path, int kind) = 0;
    // Saves the page project (the editors' File > Save): true when it was saved or had nothing to save.
    virtual bool SaveProject() { return false; }
};

// The host of the loaded plug-in: the application object's page manager, frame router, boxes and paths.
CEditorHost& DesignerEditorHost();

// A host without a designer (benchmarks, fuzz targets): no page manager, messages go nowhere, every box answers
// OK, texts are untranslated, pseudo paths are made and resolved by its own table.
class CDetachedEditorHost : public CEditorHost {
public:
    CPageManager* PageManager() override { return nullptr; }
    qe::LRESULT SendToFrame(qe::UINT, qe::WPARAM, qe::LPARAM) override { return 0; }
    void PostToFrame(qe::UINT, qe::WPARAM, qe::LPARAM) override {}
    int MessageBox(const std::wstring&, unsigned) override { return 1; }
    std::wstring Text(unsigned id) override;
    void* ResolvePath(const std::wstring& path, int kind) override { return paths.Resolve(path, kind); }
    CDocumentPaths paths;
};

} // namespace skevora
