// The target definition reader: any bytes as a ".def" file, then every query.
#include <cstddef>
#include <cstdint>

#include "QeFuzz/FuzzSupport.h"
#include "QeScreenHub/TargetDef.h"
#include "os/Utf8.h"

// Puts the input bytes into a scratch file, opens it as a target definition and then calls the
// queries without looking at what Open answered, so they also run after a failed open. The results
// are added up in a volatile variable, which keeps the calls from being optimised away; the sum
// itself means nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    CTargetDef def;
    def.Open(qe::WideFromPath(qefuzz::WriteFile("target.def", qefuzz::Bytes(data, size))));
    volatile std::size_t sink = def.GetEditableCharset().size();
    sink =
        sink + std::size_t(def.GetScreenDim().cx + def.JoypadVersion() + def.SetsCycle() + def.DontUseExtendedColors());
    sink = sink + std::size_t(def.GetCtrlVersion(L"Button") + def.GetCtrlMax(L"EditBox") + def.hasControlLimits());
    // Sixteen indexes are asked however many entries the input defines, so each query also meets
    // indexes without an entry.
    for (int i = 0; i < 16; ++i) {
        std::uint8_t code = 0;
        std::wstring name;
        sink = sink + def.GetKey(i, code, name) + def.GetEditKey(i, code, name) + std::size_t(def.GetColorCode(i));
        sink = sink + def.GetKeyName(i).size() + def.GetActionName(i).size() + def.GetAppearanceName(i).size();
    }
    std::map<std::uint32_t, std::uint32_t> table;
    def.GetColorTranslationTable(table);
    std::vector<unsigned> ids;
    def.FillSupportedCommProtoIdList(ids);
    if (auto names = def.GetCustomFormatsArray())
        sink = sink + names->size();
    for (int kind = 100; kind <= 106; ++kind)
        if (CEnum* e = def.GetEnum(kind))
            sink = sink + std::size_t(e->GetSize());
    (void)sink;
    return 0;
}
