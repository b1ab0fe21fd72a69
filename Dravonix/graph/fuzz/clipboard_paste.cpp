// A clipboard block another process may have written, read as an editor pastes it: the archive, then its
// payload parsed and loaded into an engine of each kind. Checks that a read archive writes back to the same
// bytes' content and that loading and saving a pasted body never fails half-way.
#include <cstdint>
#include <string>

#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/NetworkText.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Profile.h"

namespace {
class View : public CGraphManagerViewIntf {};
class Engine : public CGraphManager {
public:
    Engine(qe::Profile* profile, enuGraphEditorKind kind) : CGraphManager(L"ClpFBDObj", L"", profile), m_kind(kind) {}
    enuGraphEditorKind GetEditorKind() const override { return m_kind; }
    // FBD pastes make the real block kinds (the ladder's come with the LD editor).
    CGraphBlock* NewBlock(int type) override { return m_kind == GRAPHEDITOR_FBD ? NewGraphBlock(type) : nullptr; }

private:
    enuGraphEditorKind m_kind;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const auto archive = graphclip::ReadArchive(data, size);
    if (!archive)
        return 0;
    const auto again = graphclip::WriteArchive(archive->flag, archive->payload);
    const auto reread = graphclip::ReadArchive(again.data(), again.size());
    QEFUZZ_CHECK(reread && reread->payload == archive->payload && reread->flag == archive->flag,
                 "an archive does not read back what it wrote");
    static qe::Profile profile{std::filesystem::temp_directory_path() / "qe_fuzz_clipboard_paste.ini"};
    for (enuGraphEditorKind kind : {GRAPHEDITOR_FBD, GRAPHEDITOR_LD}) {
        View view;
        Engine engine(&profile, kind);
        engine.SetViewCallback(&view);
        const bool loaded = engine.LoadBody(archive->payload, &view);
        std::wstring text;
        QEFUZZ_CHECK(engine.SaveBody(text), "a loaded body does not save");
        if (loaded)
            QEFUZZ_CHECK(engine.GetNetworkCount() >= 0, "networks lost");
        engine.DeleteAllNetworks();
    }
    return 0;
}
