#pragma once
// The run-time monitor of a target whose capability word has bit 9: it follows the tasks of the first PLC
// resource on the target. Made after a project preprocessing; deleted by the project manager on reset.
#include <atomic>

class CCommManager;
class CImgFile;
class CPlcResource;

class CRuntimeStatus {
public:
    CRuntimeStatus(CPlcResource& resource, const CImgFile& image, CCommManager* comm)
        : m_resource(resource), m_image(&image), m_comm(comm)
    {}
    void Stop() { m_stopped.store(true); }
    bool IsStopped() const { return m_stopped.load(); }
    // Takes a newer image description (after a build or an upload); false while it is stopped.
    bool UpdateTargetImage(CImgFile& image)
    {
        if (m_stopped.load())
            return false;
        m_image = &image;
        return true;
    }
    CPlcResource& GetResource() const { return m_resource; }
    CCommManager* GetComm() const { return m_comm; }

private:
    CPlcResource& m_resource;
    const CImgFile* m_image;
    CCommManager* m_comm;
    std::atomic<bool> m_stopped{false};
};
