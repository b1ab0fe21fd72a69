// Fuzz entry of the target description reader: any bytes as the XML of a target description, read into a
// resource that already lists two tasks.
#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/build/TargetDescriptionReader.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size))
        return 0;
    CPlcResource resource(L"R", L"P");
    resource.GetTaskList().AddTail(new CPlcTask(L"T1", 1));
    resource.GetTaskList().AddTail(new CPlcTask(L"T2", 2));
    CPlcErrors errors;
    CTargetDescriptionReader(doc.document_element(), &errors).ReadResource(&resource);
    return 0;
}
