#pragma once
// Debug patches made by the processor plug-in: a trigger or breakpoint (CRealDebug) and the graphic trigger
// (CGraphRealDebug). The project manager sets their output window and trace switch, reads a trigger's bound
// window and, before deleting a patch, has it put back the code its hook replaced.
#include <string>

class CImgFile;
class COutWindow;
class CRealDebManager;
namespace qe {
class MessageTarget;
}

class CAbstractRealDebug {
public:
    CAbstractRealDebug(CRealDebManager* manager, CImgFile* image) : m_manager(manager), m_image(image) {}
    virtual ~CAbstractRealDebug() = default;
    CAbstractRealDebug(const CAbstractRealDebug&) = delete;
    CAbstractRealDebug& operator=(const CAbstractRealDebug&) = delete;

    void SetOutputWindow(COutWindow* window) { m_outWindow = window; }
    COutWindow* GetOutputWindow() const { return m_outWindow; }
    void SetTrace(bool on) { m_trace = on; }
    bool GetTrace() const { return m_trace; }
    CRealDebManager* GetManager() const { return m_manager; }
    CImgFile* GetImage() const { return m_image; }
    // Puts back the code the hook replaced; true when nothing is installed any more.
    virtual bool UninstallPatch() { return !m_installed; }
    bool IsInstalled() const { return m_installed; }

protected:
    CRealDebManager* m_manager;
    CImgFile* m_image;
    COutWindow* m_outWindow = nullptr;
    bool m_trace = false;
    bool m_installed = false;
};

class CRealDebug : public CAbstractRealDebug {
public:
    enum Kind : int { Trigger = 1, Breakpoint = 2 };
    CRealDebug(int kind, CRealDebManager* manager, CImgFile* image) : CAbstractRealDebug(manager, image), m_kind(kind)
    {}
    int GetKind() const { return m_kind; }
    // The window a trigger reports to; null when none.
    qe::MessageTarget* GetBoundWindow() const { return m_boundWindow; }
    void SetBoundWindow(qe::MessageTarget* window) { m_boundWindow = window; }
    int GetId() const { return m_id; }
    const std::wstring& GetModule() const { return m_module; }
    int GetLine() const { return m_line; }
    const std::wstring& GetPosition() const { return m_position; }

protected:
    int m_kind;
    int m_id = -1;
    int m_line = -1;
    std::wstring m_position;
    std::wstring m_module;
    qe::MessageTarget* m_boundWindow = nullptr;
};

class CGraphRealDebug : public CAbstractRealDebug {
public:
    CGraphRealDebug(CRealDebManager* manager, CImgFile* image) : CAbstractRealDebug(manager, image) {}
};
