// The facade's factories of per-processor objects, through the processor plug-in loader.
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/CodeGenerator.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/FwHeaderGenerator.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/ProcExtLoader.h"
#include "QeProjectCore/manager/TargetExtLoader.h"
#include "QeProjectCore/store/TargetBinaryGenerator.h"
#include "QeTranslator/PlcResource.h"

// Builds the objects that depend on the processor: each factory picks a processor name, has a
// loader allocate the matching object, and hands the raw pointer to the caller. The name is the
// resource's type name, except that in simulation it is the loader's simulator processor unless
// the caller asks for the real target. Without a resource or the loader the factories return null.
// The target binary generator and the customer view options go by the resource's name instead,
// through m_comm.
std::wstring CPrjManager::GetTargetProcName(bool targetProcessor) const
{
    if (!m_simulation || targetProcessor)
        return m_resource ? m_resource->GetTypeName() : std::wstring();
    return m_procLoader ? m_procLoader->GetSimulatorProcessor() : std::wstring();
}

CCodeGenerator* CPrjManager::CreateCodeGen(CAddressGen* addressGen, CPlcModule* module, CImgFile* image)
{
    if (!m_resource || !m_procLoader)
        return nullptr;
    CCodeGenerator* generator = m_procLoader->AllocateCodeGen(GetTargetProcName(false), addressGen, module, image);
    // The generator is given the address of the manager's own m_errors, so what it reports lands
    // in the same list the address generator below uses.
    if (generator)
        generator->SetErrorManager(&m_errors);
    return generator;
}

CAddressGen* CPrjManager::CreateAddressGen(bool bindImage, bool targetProcessor)
{
    if (!m_resource || !m_procLoader)
        return nullptr;
    // Held by a unique_ptr so that the early returns below delete it; release() at the end passes
    // ownership to the caller.
    std::unique_ptr<CAddressGen> generator(m_procLoader->AllocateAddressGen(GetTargetProcName(targetProcessor)));
    if (!generator)
        return nullptr;
    if (bindImage) {
        if (m_image) {
            // The kept image is not left bound to the generator: the caller deletes the generator, and a
            // later load of the kept image would then write into it.
            for (const _DATABLOCKREC_EXT& block : m_image->GetDataBlocks())
                generator->AddDataBlockRec(block, true);
        } else {
            // The sink has to be bound before LoadFile, since it is the load that fills the
            // generator's tables. This image is local and is gone before the generator is
            // returned, so no binding stays behind.
            CImgFile image;
            image.BindTableSink(generator->GetTableSink());
            const std::wstring file = m_workspace.GetImageFile(m_simulation, true);
            if (file.empty() || !image.LoadFile(file))
                return nullptr;
        }
    }
    generator->SetErrorsTable(&m_errors);
    return generator.release();
}

namespace {
// Shared by both debugger factories, whose classes differ but take the same two settings. A null
// from the loader passes through unchanged.
template <typename Patch> Patch* Prepared(Patch* patch, bool trace, COutWindow* window)
{
    if (patch) {
        patch->SetTrace(trace);
        patch->SetOutputWindow(window);
    }
    return patch;
}
} // namespace

CRealDebug* CPrjManager::CreateRealDebugger(CRealDebManager* manager, CImgFile* image)
{
    if (!m_resource || !m_procLoader)
        return nullptr;
    return Prepared(m_procLoader->AllocateRealDebugger(GetTargetProcName(false), manager, image),
                    m_workspace.GetCompilerOptions().IsDebugInfo(), m_outWindow);
}

CGraphRealDebug* CPrjManager::CreateGraphRealDebugger(CRealDebManager* manager, CImgFile* image)
{
    if (!m_resource || !m_procLoader)
        return nullptr;
    return Prepared(m_procLoader->AllocateGraphRealDebugger(GetTargetProcName(false), manager, image),
                    m_workspace.GetCompilerOptions().IsDebugInfo(), m_outWindow);
}

CFwHeaderGenerator* CPrjManager::CreateFwHeaderGenerator()
{
    if (!m_resource || !m_procLoader)
        return nullptr;
    return m_procLoader->AllocateFwHeaderGenerator(GetTargetProcName(false));
}

std::wstring CPrjManager::GetTargetCommName(const wchar_t* targetName)
{
    // Null and empty both mean the current resource; without a resource the result is empty. In
    // simulation the chosen name is then mapped to the simulator's target name.
    std::wstring name = targetName ? targetName : L"";
    if (name.empty()) {
        if (!m_resource)
            return {};
        name = m_resource->GetName();
    }
    return m_simulation ? m_comm.GetSimulatorTargetName(name) : name;
}

CCustomerViewOptions CPrjManager::GetCustomerViewOptions() const
{
    if (!m_resource)
        return CCustomerViewOptions::DEFAULT_OPTIONS;
    return m_comm.GetCustomerViewOptions(m_resource->GetName());
}

CTargetBinaryGenerator* CPrjManager::CreateTargetBinaryGenerator()
{
    // The loader tested here is the one m_comm holds for targets, not m_procLoader, because this
    // generator is chosen by target name and not by processor.
    if (!m_resource || !m_comm.GetTargetExtLoader())
        return nullptr;
    return m_comm.CreateTargetBinaryGenerator(m_resource->GetName().c_str());
}
