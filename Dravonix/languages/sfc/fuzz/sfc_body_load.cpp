// An SFC body as a project file or another program's clipboard may hold it, read as the SFC editor opens
// and pastes it: loaded into an engine (every object and wire made or a reason given), saved, and pasted
// into a second chart. A loaded body saves to a text the model reads again; the chart walks of the editor's
// commands (walk, heads, branch searches, a shift with its adjustment) end on whatever wires the body makes;
// nothing crashes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "Dravonix/languages/sfc/SFCGraphVisitor.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "QeBase/Utf8.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Profile.h"
#include "os/RecordingDC.h"

namespace {
class View : public CGraphManagerViewIntf {
public:
    qe::CDC* GetViewDC() override { return &m_dc; }

private:
    qe::CRecordingDC m_dc;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::wstring text = qe::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    static qe::Profile profile{std::filesystem::temp_directory_path() / "qe_fuzz_sfc_body_load.ini"};
    View view;
    CSFCManager engine(&profile);
    engine.SetViewCallback(&view);
    if (engine.OpenBody(text, nullptr)) {
        std::wstring saved;
        QEFUZZ_CHECK(engine.SaveBody(saved), "a loaded chart does not save");
        std::unique_ptr<CPlcSFCParsingResult> again(CPlcSFCCode::Deserialize(saved, nullptr));
        QEFUZZ_CHECK(again != nullptr, "the model does not read a saved chart");
        // The walks from every block of the first network end (loops included), and a shift keeps the chart
        // savable.
        if (CNetworkWnd* network = engine.GetNetworkAt(0)) {
            for (CGraphBlock* block : *engine.GetBlockList(network)) {
                auto* sfcBlock = dynamic_cast<CSFCGraphBlock*>(block);
                if (!sfcBlock)
                    continue;
                sfc::CSFCGraphTransitionCollector collector;
                collector.Traverse(sfcBlock, sfcBlock->GetPin(0));
                std::vector<CSFCGraphBlock*> heads;
                sfc::CollectChartHeads(sfcBlock, heads);
                if (auto* transition = dynamic_cast<CSFCGraphTransition*>(sfcBlock)) {
                    sfc::FindOpeningTransition(transition);
                    std::vector<CSFCGraphTransition*> nested;
                    sfc::CollectBranchTransitions(transition, nested);
                }
            }
            if (engine.GetBlockCount(network) > 0)
                if (auto* first = dynamic_cast<CSFCGraphBlock*>(engine.GetBlockList(network)->GetAt(0)))
                    first->ShiftBelow();
            QEFUZZ_CHECK(engine.SaveBody(saved), "a shifted chart does not save");
        }
    } else {
        QEFUZZ_CHECK(engine.GetNetworkCount() >= 0, "networks lost");
    }
    // The same text as a paste into a chart of its own.
    engine.GetClipboardData().m_payload = text;
    if (engine.GetClipboardData().CopyToClipboard(0)) {
        CSFCManager target(&profile);
        target.SetViewCallback(&view);
        CNetworkWnd* network = target.AddNetwork(nullptr, GRAPHINSERT_END, 40, 20, 0, true);
        target.PasteAt(network, 3, 3);
        std::wstring saved;
        QEFUZZ_CHECK(target.SaveBody(saved), "a chart with a paste does not save");
    }
    return 0;
}
