// Fuzz entry of the cross-reference reader: any bytes as the project's ".crf" file, loaded, reloaded and
// asked every question (names taken from the file itself, one with both quotes).
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "QeBase/ProgramError.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/CrossReferenceQuery.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Destroyed at exit before the statics it uses, so its connection watcher stops while they still exist.
    static std::unique_ptr<CPrjManager> owner = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        auto m = std::make_unique<CPrjManager>(qe::WideFromPath(qefuzz::ScratchFolder::Path()),
                                               qe::WideFromPath(qefuzz::ScratchFolder::Path()));
        m->GetWorkspace().Init(qe::WideFromPath(qefuzz::ScratchFolder::Path() / "app"));
        return m;
    }();
    CPrjManager* manager = owner.get();
    qefuzz::WriteFile("app.crf", qefuzz::Bytes(data, size));
    CCrossReferenceQuery query(manager);
    query.Load();
    query.Reload();
    std::map<std::wstring, bool> names;
    query.GetAllSymbolsName(names);
    names.emplace(L"a'b\"c", true);
    for (const auto& [name, unused] : names) {
        std::map<std::wstring, bool> contexts;
        query.GetAllContextFromName(name, contexts, true);
        query.GetAllContextFromName(name, contexts, false);
        contexts.emplace(CCrossReferenceQuery::kGlobalContext, true);
        for (const auto& [context, unused2] : contexts) {
            std::list<REF_TO_VIEW> refs;
            query.GetAllReferencesFromName(refs, name, context);
        }
    }
    return 0;
}
