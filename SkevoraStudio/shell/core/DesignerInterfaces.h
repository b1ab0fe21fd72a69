#pragma once
// What the designer's application object sees of its windows, without a toolkit: the main frame (built at start-up
// through a hook, so that the frame class can come from the plug-in or a test), the documents and views of its
// templates, and the user-interface service that shows message boxes (tests script it).
#include <string>
#include <vector>

class CPageManager;

namespace skevora {

// Message box flags and answers, as the system's boxes take and give them.
inline constexpr unsigned kMbOk = 0x0, kMbOkCancel = 0x1, kMbYesNoCancel = 0x3, kMbYesNo = 0x4, kMbIconError = 0x10, kMbIconQuestion = 0x20,
                          kMbIconWarning = 0x30, kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

class IUiService {
public:
    virtual ~IUiService() = default;
    // Shows the text in a modal box with the flags' buttons and icon; the button chosen.
    virtual int MessageBox(const std::wstring& text, unsigned flags) = 0;
};

class IDesignerView {
public:
    virtual ~IDesignerView() = default;
    // The view's class name ("CPageBuilderView"), for look-ups by class.
    virtual std::wstring ClassName() const = 0;
    // Reads the text font of the profile again (the procedure views; 0x2B2D); others ignore it.
    virtual void LoadFontSettings() {}
};

class IDesignerDocument {
public:
    virtual ~IDesignerDocument() = default;
    // The document's pseudo path (never a file's).
    virtual std::wstring GetPathName() const = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModifiedFlag(bool modified) = 0;
    // Writes the document's working copy into the page project model when it is modified, without a question;
    // false when that failed.
    virtual bool SaveModified() = 0;
    // Closes the document and its windows without a question.
    virtual void CloseDocument() = 0;
    // The document's class name ("CPageBuilderDoc"), for look-ups by class.
    virtual std::wstring ClassName() const = 0;
    virtual std::vector<IDesignerView*> GetViews() const = 0;
};

// The designer's main frame as the application object needs it. The frame owns the page manager.
class IDesignerFrame {
public:
    virtual ~IDesignerFrame() = default;
    // Runs once after the frame is built (the hosted or the window mode's initialisation); false: the frame is
    // unusable and the application object drops it.
    virtual bool Initialise() { return true; }
    // The page manager, or null when the frame has none.
    virtual CPageManager* GetPageManager() = 0;
    // Saves the open page project; true only when it was saved.
    virtual bool SaveHmiProject() = 0;
};

} // namespace skevora
