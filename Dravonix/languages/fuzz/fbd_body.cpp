// An FBD body from a file or another process, read as the FBD document opens it: loaded into the FBD engine
// with the real block kinds, saved, its first network copied as a selection and pasted back at a grid point.
// Checks that whatever loads saves again, and that a pasted selection never fails half-way.
#include <cstdint>
#include <string>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/languages/FBDManager.h"
#include "QeBase/Utf8.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::wstring text = qe::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    static qe::Profile profile{std::filesystem::temp_directory_path() / "qe_fuzz_fbd_body.ini"};
    CFBDManager engine(&profile);
    if (!engine.LoadBody(text, nullptr))
        return 0;
    std::wstring saved;
    QEFUZZ_CHECK(engine.SaveBody(saved), "a loaded body does not save");
    if (engine.GetNetworkCount() > 0) {
        CNetworkWnd* first = engine.GetNetworkAt(0);
        std::unique_ptr<CPlcFBDCode> code(engine.ParseBody(saved, false));
        QEFUZZ_CHECK(code != nullptr, "a saved body does not read back");
        if (code && !code->GetNetworks().IsEmpty()) {
            engine.PasteObjects(first, code->GetNetwork(0), 3, 4);
            std::wstring again;
            QEFUZZ_CHECK(engine.SaveBody(again), "a body with pasted objects does not save");
        }
    }
    engine.DeleteAllNetworks();
    return 0;
}
