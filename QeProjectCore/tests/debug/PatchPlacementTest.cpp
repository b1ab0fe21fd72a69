// Where triggers, breakpoints and the graphic trigger are placed in the target's memory.
#include <gtest/gtest.h>

#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/debug/PatchPlacement.h"

namespace {

using namespace qe::debug;

CImgFile DebugAreaImage(bool descriptor)
{
    CImgFile image;
    image.SetTargetFlags(CImgFile::TF_DEBUG_AREA | (descriptor ? CImgFile::TF_PATCH_DESCRIPTOR : 0u));
    image.GetTargetInfo().e.addrDebug = 0x20000;
    image.GetTargetInfo().t.dimDebug = 0x2000;
    return image;
}

TEST(PatchPlacement, TriggerSlots)
{
    PatchArea withDescriptor;
    ASSERT_TRUE(DebugArea(DebugAreaImage(true), withDescriptor));
    EXPECT_EQ(withDescriptor.bottom, 0x20020u);
    EXPECT_EQ(withDescriptor.top, 0x22000u);
    struct Case {
        PatchArea area;
        int id;
        std::uint32_t code; // 0: refused with 20089
        std::uint32_t block;
    };
    const Case cases[] = {
        {withDescriptor, 0, 0x21C00, 0x21F80},
        {withDescriptor, 6, 0x20400, 0x20780},
        {withDescriptor, 7, 0, 0},
        {{0x10000, 0x10000 + 5000}, 3, 0x10000 + 5000 - 4096, 0x10000 + 5000 - 4096 + 896},
        {{0x10000, 0x10000 + 5000}, 4, 0, 0},
        {{0x30000, 0x2F000}, 0, 0, 0}, // top below bottom: no slot rather than one in user code
        {{0x30000, 0x30000}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Placement p = PlaceTrigger(c.area, c.id);
        if (c.code == 0) {
            EXPECT_EQ(p.message, kNoSlot) << c.id;
            continue;
        }
        EXPECT_EQ(p.message, 0) << c.id;
        EXPECT_EQ(p.codeStart, c.code) << c.id;
        EXPECT_EQ(p.codeSize, 896u);
        EXPECT_EQ(p.blockAddress, c.block) << c.id;
        EXPECT_EQ(p.blockWords, 32u);
    }
}

TEST(PatchPlacement, GraphicTriggerBelowTheSlotsInUse)
{
    PatchArea area;
    ASSERT_TRUE(DebugArea(DebugAreaImage(false), area));
    struct Case {
        std::vector<int> used;
        std::uint32_t length; // of code and samples; 0: refused with 20097
    };
    const Case cases[] = {
        {{0, 1}, 0x1800},
        {{}, 0x2000},
        // Slots go by id: a trigger with id 4 and a breakpoint with id 0 keep five slots free of samples.
        {{4, 0}, 0x2000 - 5 * 1024},
        {{0, 1, 2, 3, 4, 5, 6}, 0x400 * 1},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 0},
    };
    for (const Case& c : cases) {
        const Placement p = PlaceGraphTrigger(area, c.used, true);
        if (c.length == 0 || c.length <= kGraphCodeSize) {
            EXPECT_EQ(p.message, kGraphDoesNotFit) << c.used.size();
            continue;
        }
        EXPECT_EQ(p.message, 0);
        EXPECT_EQ(p.codeStart, 0x20000u);
        EXPECT_EQ(p.blockAddress, 0x20400u);
        EXPECT_EQ(p.blockWords, (c.length - 1024) / 4) << c.used.size();
        // The samples end where the lowest reserved slot begins.
        if (!c.used.empty()) {
            EXPECT_EQ(p.codeStart + c.length,
                      PlaceTrigger(area, *std::max_element(c.used.begin(), c.used.end())).codeStart);
        }
    }
    // A trace area is the graphic trigger's alone; its start is rounded up to 256 bytes.
    const Placement trace = PlaceGraphTrigger({0x40010, 0x42000}, {0, 1, 2}, false);
    EXPECT_EQ(trace.codeStart, 0x40100u);
    EXPECT_EQ(trace.blockWords, (0x42000u - 0x40100u - 1024u) / 4);
    EXPECT_EQ(PlaceGraphTrigger({0x42000, 0x40000}, {}, false).message, kGraphDoesNotFit);
}

TEST(PatchPlacement, IdsAndImage)
{
    std::vector<int> used;
    EXPECT_EQ(FreeId(used), 0);
    used = {0, 2, 1, 4};
    EXPECT_EQ(FreeId(used), 3);
    used.clear();
    for (int id = 0; id < 31; ++id)
        used.push_back(id);
    EXPECT_EQ(FreeId(used), -1);

    CImgFile image = DebugAreaImage(true);
    PatchArea area;
    ASSERT_TRUE(DebugArea(image, area));
    ApplyPlacement(image, PlaceTrigger(area, 0), kTriggerBlock);
    EXPECT_EQ(image.GetTargetInfo().t.addrCode, 0x21C00u);
    EXPECT_EQ(image.GetTargetInfo().t.dimCode, 896u);
    ASSERT_EQ(image.GetDataBlocks().size(), 1u);
    const _DATABLOCKREC_EXT& block = image.GetDataBlocks().front();
    EXPECT_EQ(block.id, 9990);
    EXPECT_EQ(block.address, 0x21F80u);
    EXPECT_EQ(block.numElems, 32u);
    EXPECT_EQ(block.elemSize, 4);
    EXPECT_EQ(block.access, 3);
    EXPECT_FALSE(TraceArea(image, area));
}

} // namespace

#include "QeProjectCore/debug/TriggerSlotMap.h"

namespace {

using qe::debug::CTriggerSlotMap;

TEST(TriggerSlotMap, VariableWords)
{
    CTriggerSlotMap map;
    EXPECT_EQ(map.UsedWords(), 5);
    EXPECT_TRUE(map.IsUsed(CTriggerSlotMap::kSavedAccumulator));
    for (int i = 0; i < 27; ++i)
        ASSERT_EQ(map.Take(1), i);
    EXPECT_EQ(map.Take(1), -1) << "a 28th variable finds no word";
    EXPECT_EQ(map.UsedWords(), 32);

    // An LREAL needs two free words: a free word followed by a used one is passed over.
    map.Free(3, 1);
    map.Free(10, 2);
    EXPECT_EQ(map.Take(2), 10);
    EXPECT_EQ(map.Take(1), 3);
    // Nor may it reach into the saved accumulator's word.
    map.Free(26, 1);
    EXPECT_EQ(map.Take(2), -1);
    EXPECT_FALSE(map.IsUsed(26));
    map.Free(25, 1);
    EXPECT_EQ(map.Take(2), 25);
    EXPECT_EQ(map.Take(3), -1);
    map.Free(27, 1);
    EXPECT_TRUE(map.IsUsed(27)) << "reserved words stay";

    EXPECT_EQ(CTriggerSlotMap::WordAddress(0x21F80, CTriggerSlotMap::kExecutionCounter), 0x21FF0u);
    EXPECT_EQ(CTriggerSlotMap::WordAddress(0x21F80, CTriggerSlotMap::kEnableByte), 0x21FF4u);
    EXPECT_EQ(CTriggerSlotMap::WordAddress(0x21F80, CTriggerSlotMap::kDecrementalCounter), 0x21FFCu);
}

} // namespace
