#pragma once
// CLDDoc, the document of a ladder (LD) body: the graphic document with the LD engine ("ClpLDObj", then
// "ClpFBDObj"), opened through the POU's pseudo path "<number>.$$LD$$" (the number is looked up in the frame's
// object table); any other path, or a number that names no POU, is opened as a plain file holding an LD body.
// Every change rebuilds the active network's main line; refused ladder insertions are shown in a message box.
// Internal faults are reported with the source name "LDDoc".
#include <string>

#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/languages/LDManager.h"

class CLDDoc : public CGraphDoc {
public:
    static constexpr const wchar_t* kSuffix = L".$$LD$$";

    CLDDoc();
    CLDManager* GetLDEngine() const { return static_cast<CLDManager*>(GetEngine()); }

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    // The base's flag and undo snapshot, then the active network's main line rebuilt.
    void SetModifiedFlag(bool modified) override;
    // The edited POU's full object path; empty without a POU.
    std::wstring GetObjectPath() const;
    // The engine activates the network; hint 21 and the main line rebuilt when it changed.
    bool SetActiveNetwork(CNetworkWnd* network, bool flag);
    // The first block of the active network that is neither junction, wire, label nor rail and not selected.
    CGraphBlock* GetFirstUnselectedBlock() const;
    // What the LD view asks of the main line.
    bool AddToMainLine(CNetworkWnd* network, CGraphObj* object);
    bool IsOnMainLine(CNetworkWnd* network, CGraphObj* object) const;
    int GetMainLineRow(CNetworkWnd* network) const;

    enum class OpenedAs { Nothing, Pou, PlainFile };
    OpenedAs GetOpenedAs() const { return m_openedAs; }

protected:
    virtual CPlcObject* ObjectOfPath(const std::wstring& path) const;
    virtual bool ReadPlainFile(const std::wstring& path, std::wstring& text) const;
    // A refused insertion's message (exclamation icon); tests record it.
    virtual void ShowRuleMessage(unsigned id);
    bool OpenBody(CPlcProgram* pou);
    bool OpenPlainFile(const std::wstring& path);

private:
    bool LoadText(const std::wstring& text);
    OpenedAs m_openedAs = OpenedAs::Nothing;
    wxDECLARE_DYNAMIC_CLASS(CLDDoc);
};
