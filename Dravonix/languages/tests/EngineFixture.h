#pragma once

// A graphic language engine (CFBDManager, CLDManager) for headless tests: its settings in a temporary
// profile, the test's document callback, saving with the networks numbered in order, and finding a block.

#include <string>

#include <gtest/gtest.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "QeTest/TempFolder.h"
#include "os/Profile.h"

namespace graphtest {

template <class Manager, class Doc>
struct EngineFixture {
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    Doc doc;
    Manager engine{&profile};
    EngineFixture() { engine.SetDocCallback(&doc); }
    std::wstring Save()
    {
        for (int i = 0; i < engine.GetNetworkCount(); ++i)
            engine.GetNetworkAt(i)->SetNumber(i + 1);
        std::wstring text;
        EXPECT_TRUE(engine.SaveBody(text));
        return text;
    }
    CGraphBlock* Block(CNetworkWnd* network, int type, int number)
    {
        for (CGraphBlock* block : *engine.GetBlockList(network))
            if (block->GetType() == type && block->GetNumber() == number)
                return block;
        return nullptr;
    }
};

} // namespace graphtest
