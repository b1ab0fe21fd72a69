// An LD body from a file or another process, read as the LD document opens it: loaded into the LD engine with
// its rails, contacts and coils, saved, its first network's elements selected and deleted under the ladder
// rules, and a contact inserted in series into each network. Checks that whatever loads saves again and that
// the rules never leave a body that no longer saves or reads.
#include <cstdint>
#include <string>

#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LDManager.h"
#include "QeBase/Utf8.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::wstring text = qe::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    static qe::Profile profile{std::filesystem::temp_directory_path() / "qe_fuzz_ld_body.ini"};
    CLDManager engine(&profile);
    if (!engine.LoadBody(text, nullptr))
        return 0;
    std::wstring saved;
    QEFUZZ_CHECK(engine.SaveBody(saved), "a loaded body does not save");
    for (int i = 0; i < engine.GetNetworkCount() && i < 8; ++i) {
        CNetworkWnd* network = engine.GetNetworkAt(i);
        engine.SetActiveNetwork(network);
        engine.ClearSelection();
        // The first contact selected, a new one in series after it.
        for (CGraphBlock* block : *engine.GetBlockList(network))
            if (block->GetType() == FBDOBJ_CONTACT) {
                engine.AddToSelection(block);
                break;
            }
        bool railPin = false;
        const qe::CPoint at = engine.GetNewElementPoint(false, true, railPin);
        auto* contact = new CGraphContact;
        contact->SetOwner(&engine);
        if (!contact->Create(nullptr, L"x", at.x, at.y, 0, 0)) {
            delete contact;
            continue;
        }
        contact->CreatePinsFromDefinition(nullptr);
        engine.AddBlock(network, contact, true);
        engine.InsertWithWiring(network, contact, 1);
        // Everything of the network selected and deleted (refused as a whole when the main line objects).
        engine.ClearSelection();
        for (CGraphBlock* block : *engine.GetBlockList(network))
            engine.AddToSelection(block);
        for (CConnection* wire : *engine.GetConnectionList(network))
            engine.AddToSelection(wire);
        engine.DeleteSelection();
        engine.ClearSelection();
    }
    std::wstring again;
    QEFUZZ_CHECK(engine.SaveBody(again), "an edited body does not save");
    std::unique_ptr<CPlcFBDCode> code(engine.ParseBody(again, false));
    QEFUZZ_CHECK(code != nullptr || again.empty(), "an edited body does not read back");
    engine.DeleteAllNetworks();
    return 0;
}
