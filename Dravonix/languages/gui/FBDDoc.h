#pragma once
// CFBDDoc, the document of an FBD body: the graphic document with the FBD engine ("ClpFBDObj"), opened through
// the POU's pseudo path "<number>.$$FBD$$" (the number is looked up in the frame's object table, never read as
// an address); any other path, or a number that names no POU, is opened as a plain file holding an FBD body.
// Internal faults are reported with the source name "FBDDoc".
#include <string>

#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/languages/FBDManager.h"

class CFBDDoc : public CGraphDoc {
public:
    // The suffix of the POU's pseudo path.
    static constexpr const wchar_t* kSuffix = L".$$FBD$$";

    CFBDDoc();
    CFBDManager* GetFBDEngine() const { return static_cast<CFBDManager*>(GetEngine()); }

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    // The edited POU's full object path; empty without a POU.
    std::wstring GetObjectPath() const;
    // How the last open went: the POU's body, a plain file, or nothing.
    enum class OpenedAs { Nothing, Pou, PlainFile };
    OpenedAs GetOpenedAs() const { return m_openedAs; }

protected:
    // The POU a pseudo path names (the frame's object table); null when it names none.
    virtual CPlcObject* ObjectOfPath(const std::wstring& path) const;
    // A file's text (false when it cannot be read).
    virtual bool ReadPlainFile(const std::wstring& path, std::wstring& text) const;
    // The POU's body parsed into networks (hint 2 to the views), the undo list emptied.
    bool OpenBody(CPlcProgram* pou);
    bool OpenPlainFile(const std::wstring& path);

private:
    // Parses an FBD body into the engine's networks; false when it does not read.
    bool LoadText(const std::wstring& text);
    OpenedAs m_openedAs = OpenedAs::Nothing;
    wxDECLARE_DYNAMIC_CLASS(CFBDDoc);
};
