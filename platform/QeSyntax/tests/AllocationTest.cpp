// The driver parses the lines a code generator emits by the hundred thousand: once warm, a parse must not
// allocate, backtracking included. Counted by replacing the global allocation functions in this binary.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "QeSyntax/CodeParser.h"
#include "QeSyntax/tests/SimpleArmHandler.h"

namespace {
std::atomic<long> g_allocations{0};
thread_local bool g_counting = false;
} // namespace

// AddressSanitizer brings its own allocation functions; there the count is not taken.
#if defined(__SANITIZE_ADDRESS__)
#define QE_COUNT_ALLOCATIONS 0
#else
#define QE_COUNT_ALLOCATIONS 1

void* operator new(std::size_t size)
{
    if (g_counting)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replacement pair is malloc/free by design; GCC cannot see that through inlined callers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
#endif

namespace {
TEST(Allocation, WarmParsesAllocateNothing)
{
    if (!QE_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
    CParser tokenizer(nullptr, 0, L'\'', L'\\');
    armasm::SetUpTokenizer(tokenizer);
    armasm::CSimpleArmHandler handler;
    CMsgParser sink;
    CCodeParser driver;
    driver.SetTokenizer(&tokenizer);
    driver.SetRootTable(armasm::root);
    driver.SetHandler(&handler);
    driver.SetMsgParser(&sink);
    const wchar_t* lines[] = {
        L"ldr r0, [r1, r2, lsl #2]!",
        L"stmdb sp!, { r4, r5, r6, lr }",
        L"mov r0, r1, ror r2",
        L"add r0, r1, r2, lsl #2",
        L"bic r0, r0, #1",
        L"ldrsh r3, [r4, #-6]",
        L"mla r0, r1, r2, r3",
        L"xstrb r0, [r1], #4",
        L"nop",
    };
    for (const wchar_t* line : lines)
        ASSERT_TRUE(driver.ParseLine(line)) << sink.GetCode();

    g_allocations = 0;
    g_counting = true;
    bool all = true;
    for (int round = 0; round < 10; ++round)
        for (const wchar_t* line : lines)
            all = driver.ParseLine(line) && all;
    g_counting = false;
    EXPECT_TRUE(all);
    EXPECT_EQ(g_allocations.load(), 0);

    // The counter does see allocations (so the zero above means something).
    g_counting = true;
    auto* probe = new std::wstring(100, L'x');
    g_counting = false;
    delete probe;
    EXPECT_GE(g_allocations.load(), 1);
}
} // namespace
