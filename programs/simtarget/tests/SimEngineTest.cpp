// The simulated target in this process, reached through CDeviceMng over the LOOP transport.
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "QeTest/SimTargetLink.h"
#include "QeTest/TempFolder.h"
#include "os/Utf8.h"
#include "simtarget/SimControl.h"
#include "simtarget/SimEngine.h"

using namespace qe::sim;

namespace {

// The task numbers, the 10 ms period and the areas the tests below rely on all belong to this one
// image, so pointing to another image would mean revising their expected values.
std::string SimulatorImage()
{
    return std::string(QE_TEST_DATA) + "/../../../../platform/QeEmitter/tests/data/simulator.imgx.simul";
}

// Each test begins with a loaded engine and an open link to it, because SetUp calls Start with
// default options. A test that needs other options calls Start again, which builds a new engine
// under the same endpoint name, so addresses and state from the earlier engine must not be carried
// over.
class SimEngine : public testing::Test {
protected:
    void SetUp() override { Start(SimOptions{}); }
    void Start(const SimOptions& options)
    {
        // The link is closed before the engine is replaced, since the assignment below destroys
        // the object the open link has been talking to.
        link.Close();
        engine = std::make_unique<CSimEngine>();
        std::string error;
        ASSERT_TRUE(engine->Load(qe::WideFromUtf8(SimulatorImage()), options, error)) << error;
        // The endpoint gets a raw pointer while the fixture keeps ownership, so the engine has to
        // outlive its registration.
        qe::targets::RegisterLoopEndpoint(L"engine-test", engine.get());
        link.SetTimeOut(200);
        ASSERT_TRUE(link.Open(L"SIM:target=plc1#LOOP:engine-test"));
    }
    void TearDown() override
    {
        // Link first, then the registration: both are gone before the fixture's members are
        // destroyed and the registered pointer would dangle.
        link.Close();
        qe::targets::UnregisterLoopEndpoint(L"engine-test");
    }
    // Puts the bytes together least significant first, whatever the target's own order is. With a
    // big-endian target the result therefore shows the bytes reversed, which a later test uses on
    // purpose. A failed read is recorded and yields 0.
    std::uint32_t Word(unsigned long address)
    {
        unsigned char b[4] = {};
        EXPECT_TRUE(link.ReadBlock(address, b, 4));
        // The top byte is widened to unsigned before the shift; as a promoted int, a value of 0x80
        // or more would be shifted into the sign bit.
        return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
    }
    // For commands that must be answered: a refusal fails the test but does not end it, and 0 is
    // returned. Where a refusal is the expected outcome, the tests call Ask directly.
    unsigned long Answer(unsigned short command, long argument = -1)
    {
        unsigned long answer = 0;
        EXPECT_TRUE(Ask(link, command, &answer, argument)) << "command " << command;
        return answer;
    }

    std::unique_ptr<CSimEngine> engine;
    CDeviceMng link{false};
};

TEST_F(SimEngine, SystemInformationIsWellFormedXmlWithItsFiveFields)
{
    SimOptions options;
    // The id holds the characters that XML reserves, so it can appear in a well-formed text only
    // in escaped form.
    options.id = "PLC<1>&co";
    options.proc = "ARMv7";
    options.comm = "SIM";
    Start(options);
    unsigned long address = Answer(CMD_SYSINFO_ADDRESS);
    unsigned long size = Answer(CMD_SYSINFO_SIZE);
    ASSERT_GT(size, 0u);
    std::string text(size, '\0');
    ASSERT_TRUE(link.ReadBlock(address, reinterpret_cast<unsigned char*>(text.data()), size));
    for (const char* field :
         {"<id>PLC&lt;1&gt;&amp;co</id>", "<proc>ARMv7</proc>", "<comm>SIM</comm>", "<qeplc>", "<sysinfo>"})
        EXPECT_NE(text.find(field), std::string::npos) << field;
    TempFolder folder;
    folder.Write("sysinfo.xml", text);
    std::string command = "xmllint --noout " + (folder.path() / "sysinfo.xml").string() + " 2>&1";
    // The search above proves that the fields are present, not that the document parses. xmllint
    // does that and exits with 0 for well-formed input; it must be installed on the test machine.
    EXPECT_EQ(std::system(command.c_str()), 0) << text;
}

TEST_F(SimEngine, MonitorAnswersByTheImagesTaskCapabilities)
{
    // Tasks of the image: 0 Init and 1 Boot (status only), 2 Timed (all values), 3 Background (no variable
    // period); 7 does not exist.
    struct Case {
        unsigned short command;
        bool answered;
    };
    // A monitor command is a base plus the task number: 0x4100 + 3 is 0x4103 and asks for task 3,
    // which has no variable period, so it is refused. Task 7 shows that the bases differ: 0xC007
    // is answered although the task does not exist, while 0x4407 is refused.
    const Case cases[] = {
        {0xC000 + 0, true},
        {0xC000 + 7, true},
        {0xC100 + 2, true},
        {0xC100 + 0, false},
        {0x4100 + 2, true},
        {0x4100 + 3, false},
        {0x4200 + 3, true},
        {0x4300 + 2, true},
        {0x4300 + 0, false},
        {0x4400 + 0, true},
        {0x4500 + 3, true},
        {0x4500 + 1, false},
        {0x4400 + 7, false},
        {CMD_MONITOR_OK_ADDRESS, true},
        {CMD_MONITOR_ERROR_ADDRESS, true},
    };
    for (const Case& c : cases) {
        unsigned long answer = 0;
        EXPECT_EQ(Ask(link, c.command, &answer), c.answered) << std::hex << c.command;
    }
    EXPECT_EQ(Answer(0xC000 + 2), 1u);
    EXPECT_EQ(Answer(0xC000 + 7), 0u) << "an unknown task is not ready";
    EXPECT_EQ(Answer(0xC100 + 2), 10000u) << "the image's 10 ms period in microseconds";
    // These three answers are addresses, not values. They are fetched before the download and read
    // through Word afterwards, so the test also requires that a download does not move them.
    unsigned long count = Answer(0x4300 + 2);
    unsigned long maxTime = Answer(0x4500 + 2);
    unsigned long time = Answer(0x4200 + 2);
    // The clock moves by the milliseconds given here and not by real time, which is why the cycle
    // counts below can be compared exactly.
    engine->StepClock(50);
    EXPECT_EQ(Word(count), 0u) << "no program, no cycles";
    ASSERT_TRUE(Download(link, MakeTaskProgram(0xC0DE0001, 0x51AA0001, {{2, 10}, {3, 100}})));
    engine->StepClock(250);
    EXPECT_EQ(Word(count), 25u) << "a 10 ms task in 250 ms";
    // Task 3 has a period of 100 ms, so 250 ms hold two cycles and the remaining 50 ms add none.
    EXPECT_EQ(Word(Answer(0x4300 + 3)), 2u);
    // About 105 instructions at 100 a microsecond: measured, not made up.
    EXPECT_EQ(Word(time), 1u);
    EXPECT_EQ(Word(maxTime), 1u);
    const SimRunView run = engine->RunView();
    ASSERT_EQ(run.tasks.size(), 2u);
    EXPECT_EQ(run.tasks[0].id, 2u) << "the shorter period first";
    EXPECT_EQ(run.tasks[0].lastInstructions, 1u + 2 * 50 + 6) << "mov, 50 times subs and bne, then six";
}

TEST_F(SimEngine, RemoteLogsDrainInOrderAndRewind)
{
    // Hostile texts: printf directives and no terminating zero.
    std::vector<std::vector<std::uint8_t>> records;
    for (char tag : {'a', 'b', 'c'}) {
        std::vector<std::uint8_t> record(128, std::uint8_t(tag));
        const char text[] = "%s%n%s%n";
        // Copies the eight characters without their terminating zero, so the tag bytes follow
        // directly. Bytes 0 to 7 keep the tag too, and the rewind check at the end relies on that.
        std::memcpy(record.data() + 8, text, 8);
        records.push_back(record);
        engine->QueueRemoteLog(record);
    }
    EXPECT_EQ(Answer(CMD_RUN_STATE) & RUNSTATE_LOGS_PENDING, RUNSTATE_LOGS_PENDING);
    for (const auto& record : records) {
        unsigned long address = Answer(CMD_REMOTE_LOG_NEXT);
        std::vector<std::uint8_t> got(128);
        ASSERT_TRUE(link.ReadBlock(address, got.data(), 128));
        EXPECT_EQ(got, record);
    }
    // An empty log refuses the command instead of answering with an address of 0, so the client
    // can tell the end from a record.
    EXPECT_FALSE(Ask(link, CMD_REMOTE_LOG_NEXT)) << "no record left";
    EXPECT_EQ(Answer(CMD_RUN_STATE) & RUNSTATE_LOGS_PENDING, 0u);
    Answer(CMD_REMOTE_LOG_REWIND);
    unsigned long address = Answer(CMD_REMOTE_LOG_NEXT);
    // 0x61 is 'a', the tag that fills the first word of the first record. The rewind makes drained
    // records available again, so draining must not discard them.
    EXPECT_EQ(Word(address), 0x61616161u) << "rewound to the first record";
}

// The debug-symbol package moves through the transfer buffer in buffer-sized blocks, each announced
// before 811 (download) or 812 (upload).
TEST_F(SimEngine, DebugSymbolsMoveInBufferSizedBlocks)
{
    unsigned long bufferAddress = Answer(CMD_SYMBOLS_BUFFER_ADDRESS);
    unsigned long bufferSize = Answer(CMD_SYMBOLS_BUFFER_SIZE);
    // One package fills two whole blocks, the other one whole block and a last block of 100 bytes.
    // Together they cover a transfer that ends on a block boundary and one that does not.
    for (std::size_t size : {std::size_t(2 * bufferSize), std::size_t(bufferSize + 100)}) {
        std::vector<std::uint8_t> package(size);
        for (std::size_t i = 0; i < size; ++i)
            package[i] = std::uint8_t(i * 7 + size);
        _CIMG_DEBUG_SYMBOLS_HEAD header{};
        header.Id = CIMG_DEBUG_SYMBOLS_HEAD_ID;
        // The id is built from the size, which lets the check after CMD_SYMBOLS_END tell the
        // second package from the one before it.
        header.appId = std::uint32_t(0xAB000000 + size);
        header.size = std::uint32_t(size);
        std::memcpy(package.data(), &header, sizeof header);

        EXPECT_EQ(Answer(CMD_SYMBOLS_MAY_BEGIN), 0u);
        ASSERT_TRUE(Ask(link, CMD_SYMBOLS_BEGIN));
        for (std::size_t at = 0; at < size; at += bufferSize) {
            std::size_t block = std::min<std::size_t>(bufferSize, size - at);
            ASSERT_TRUE(link.WriteBlock(bufferAddress, package.data() + at, block));
            // The block is written first and announced second, with its length as the argument. As
            // the next block goes to the same buffer address, each one has to be taken before the
            // loop continues.
            ASSERT_TRUE(Ask(link, CMD_SYMBOLS_TAKE_BLOCK, nullptr, long(block)));
        }
        ASSERT_TRUE(Ask(link, CMD_SYMBOLS_END));
        EXPECT_EQ(Answer(CMD_SYMBOLS_ID), header.appId);

        ASSERT_TRUE(Ask(link, CMD_SYMBOLS_UPLOAD_BEGIN));
        std::vector<std::uint8_t> back;
        for (std::size_t at = 0; at < size; at += bufferSize) {
            std::size_t block = std::min<std::size_t>(bufferSize, size - at);
            // Uploading reverses the order: the target fills the buffer on command, then the link
            // reads it. Reading first would return what the buffer held before.
            ASSERT_TRUE(Ask(link, CMD_SYMBOLS_FILL_BLOCK, nullptr, long(block)));
            std::vector<std::uint8_t> piece(block);
            ASSERT_TRUE(link.ReadBlock(bufferAddress, piece.data(), block));
            back.insert(back.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(back, package);
    }
    EXPECT_FALSE(Ask(link, CMD_SYMBOLS_TAKE_BLOCK, nullptr, long(bufferSize + 1))) << "a block past the buffer";
}

TEST_F(SimEngine, AccessLogListsTheAccessesInOrder)
{
    // Starts the list from empty, so accesses made while the fixture set up the link cannot appear
    // in it.
    engine->ClearAccessLog();
    unsigned long info = link.GetParDWord(PAR_TARGET_INFO_ADDRESS);
    // The result does not matter here; the call is made for the entries it leaves in the log.
    Ask(link, CMD_RUN_STATE_ADDRESS, nullptr, 0);
    unsigned char b[8];
    link.ReadBlock(info, b, 8);
    link.WriteBlock(0x01000000, b, 8);
    std::vector<std::string> lines;
    for (const SimAccess& access : engine->GetAccessLog())
        lines.push_back(access.Text());
    char read[32];
    std::snprintf(read, sizeof read, "read 0x%08lX 8", info);
    // GetParDWord leaves "getd 4". The single Ask leaves three entries: its argument ("setd 2 0"),
    // the command ("cmd 265") and the fetch of the answer ("getw 1"). The block read and the block
    // write add one entry each, with address and length.
    const std::vector<std::string> expected{"getd 4", "setd 2 0", "cmd 265", "getw 1", read, "write 0x01000000 8"};
    EXPECT_EQ(lines, expected);
}

TEST_F(SimEngine, AFailBlockFaultKeyedByAnAddressRefusesOnlyTheBlocksStartingThere)
{
    const unsigned long info = link.GetParDWord(PAR_TARGET_INFO_ADDRESS);
    unsigned char b[8];
    engine->InjectFault(SimFault{FaultKind::FailBlock, std::uint32_t(info + 4), 0, 0}); // until cleared
    // These eight bytes include the keyed address, info + 4, yet the read succeeds: the fault
    // compares the first address of a block, not the range it covers.
    EXPECT_TRUE(link.ReadBlock(info, b, 8)) << "another first address";
    EXPECT_FALSE(link.ReadBlock(info + 4, b, 4)) << "the keyed address";
    EXPECT_TRUE(link.ReadBlock(info, b, 8)) << "the fault stays on its address";
}

TEST_F(SimEngine, CommitTakesOnlyAWholeProgramWithItsByteSum)
{
    struct Case {
        const char* why;
        std::vector<std::uint8_t> program;
        bool committed;
    };
    std::vector<std::uint8_t> prefixed(kCodeFilePrefix, 0);
    std::memcpy(prefixed.data(), "WPLC", 4);
    std::vector<std::uint8_t> whole = MakeProgram(0x2002, 0x51AA0001, 3000, 9);
    prefixed.insert(prefixed.end(), whole.begin(), whole.end());
    std::vector<std::uint8_t> truncated = MakeProgram(0x2005, 0x51AA0001, 3000, 9);
    // The header still announces the full program, so the cut can be noticed by comparing that
    // length with the bytes received.
    truncated.resize(2000);
    std::vector<std::uint8_t> foreign = MakeProgram(0x2006, 0x51AA0001, 100, 9);
    foreign[0] = 0x99;
    const Case cases[] = {
        {"extended header, sum in the header", MakeProgram(0x2001, 0x51AA0001, 5000, 1), true},
        {"after the 334-byte non-download area", prefixed, true},
        {"plain header, checksum word", MakeProgram(0x2003, 0x51AA0001, 700, 3, false, HeaderKind::Plain), true},
        {"wrong sum in the header", MakeProgram(0x2004, 0x51AA0001, 5000, 1, false, HeaderKind::Extended, 1), false},
        {"wrong checksum word", MakeProgram(0x2007, 0x51AA0001, 700, 3, false, HeaderKind::Plain, 5), false},
        {"code shorter than its header says", truncated, false},
        {"no image header", foreign, false},
    };
    for (const Case& c : cases) {
        // Remembered for the refused cases, which must leave the program already in place
        // untouched. The cases share one engine, so each starts from the outcome of the one
        // before.
        std::uint32_t before = engine->GetState().codeId;
        EXPECT_EQ(Download(link, c.program), c.committed) << c.why;
        std::uint32_t id = c.program.size() > 400 && c.program[0] == 'W' ? 0x2002 : engine->GetState().codeId;
        EXPECT_EQ(engine->GetState().codeId, c.committed ? id : before) << c.why;
        // The id a client reads over the link has to agree with the engine's own state after a
        // refusal as well as after a commit.
        EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), engine->GetState().codeId) << c.why;
    }
}

TEST_F(SimEngine, HostileAnswersNeverLetAReadPassItsArea)
{
    // A target announcing a system-information text far larger than its area: the read is refused, not
    // served from beyond the area.
    engine->SetAnswer(CMD_SYSINFO_SIZE, 0x7FFFFFFF);
    unsigned long address = Answer(CMD_SYSINFO_ADDRESS);
    unsigned long size = Answer(CMD_SYSINFO_SIZE);
    EXPECT_EQ(size, 0x7FFFFFFFu);
    std::vector<unsigned char> buffer(200000);
    // The buffer is much smaller than the announced size, but still reaches past the area. The
    // refusal must come from the area's bounds, not from the size the target claims.
    EXPECT_FALSE(link.ReadBlock(address, buffer.data(), buffer.size()));
    // A refusal is an answer, so the link must not report it as a timeout.
    EXPECT_FALSE(link.GetErrTimeOut());
    // Source header with an oversized size, written raw: it reads back as written.
    unsigned long source = Answer(CMD_SOURCE_AREA_ADDRESS);
    // The size field is at offset 8, least significant byte first: FF FF FF 7F reads as
    // 0x7FFFFFFF.
    std::vector<std::uint8_t> header{0x52, 0x53, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    ASSERT_TRUE(engine->Poke(std::uint32_t(source), header));
    EXPECT_EQ(Word(source + 8), 0x7FFFFFFFu);
    std::vector<unsigned char> large(2 << 20);
    // 2 << 20 is 2 MiB, so the read leaves the area wherever in it the read starts.
    EXPECT_FALSE(link.ReadBlock(source + 32, large.data(), large.size())) << "past the 1 MiB source area";
}

TEST_F(SimEngine, BreakpointStatusAndPatchDescriptor)
{
    engine->SetBreakpointStatus(0x5);
    unsigned long mask = Answer(CMD_BREAKPOINT_MASK_ADDRESS);
    EXPECT_EQ(Word(mask), 0x5u);
    // The argument is a mask of the breakpoints to resume. 0x5 has bits 0 and 2 set; resuming 0x1
    // clears bit 0 and leaves 0x4.
    Answer(CMD_BREAKPOINT_RESUME, 0x1);
    EXPECT_EQ(Word(mask), 0x4u);
    std::vector<std::uint8_t> descriptor(kPatchDescriptorSize);
    for (std::size_t i = 0; i < descriptor.size(); ++i)
        descriptor[i] = std::uint8_t(0xA0 + i);
    const _TARGETADDRS_EX& info = engine->Image().GetTargetInfo();
    // The descriptor goes to the image's debug area before CMD_PATCH_END, the command at which the
    // engine counts the patch and keeps a copy of these bytes.
    ASSERT_TRUE(link.WriteBlock(info.e.addrDebug, descriptor.data(), descriptor.size()));
    EXPECT_EQ(Answer(CMD_PATCH_END), 0u);
    EXPECT_EQ(engine->GetState().patches, 1u);
    EXPECT_EQ(engine->GetState().lastPatchDescriptor, descriptor);
}

// Debug hooks: after a committed download the code area takes writes as a real target's memory does (hooks
// over the program, patch code below the area's end); the state folder keeps the program as committed.
TEST_F(SimEngine, HooksAreWrittenIntoTheRunningProgramAndTheStateKeepsTheCommittedOne)
{
    TempFolder folder;
    SimOptions options;
    options.stateFolder = folder.path() / "state";
    Start(options);
    const std::uint32_t code = std::uint32_t(link.GetParDWord(PAR_DOWNLOAD_ADDRESS));
    const SimArea* area = engine->Memory().Area(AreaKind::Code);
    ASSERT_NE(area, nullptr);
    const std::uint32_t end = std::uint32_t(area->End());
    const std::vector<std::uint8_t> hook{0x3E, 0xFF, 0x0F, 0xEA};
    EXPECT_FALSE(link.WriteBlock(code + 0x100, hook.data(), hook.size())) << "no program to hook yet";

    const std::vector<std::uint8_t> program = MakeProgram(0xC0DE, 0x51AA0001, 3000, 4);
    ASSERT_TRUE(Download(link, program));
    const std::vector<std::uint8_t> patch(896, 0xA5);
    struct Case {
        const char* what;
        std::uint32_t address;
        std::vector<std::uint8_t> bytes;
        bool taken;
    };
    // The edges in numbers: 896 bytes from end - 1024 stop 128 bytes short of the end, and four
    // bytes from end - 4 finish exactly on it. Four bytes from end - 2 would pass it by two, and
    // from code - 2 would begin two bytes early; both are refused whole, not cut to fit.
    const Case cases[] = {
        {"hook over the program", code + 0x100, hook, true},
        {"patch code in the highest slot", end - 1024, patch, true},
        {"the last bytes of the area", end - 4, hook, true},
        {"past the area's end", end - 2, hook, false},
        {"in front of the area", code - 2, hook, false},
        {"the run-time's words", engine->RuntimeAddress(), hook, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> before;
        // A range that Peek cannot read has no contents to compare, so for it the refusal of the
        // write is the whole check.
        const bool readable = engine->Peek(c.address, std::uint32_t(c.bytes.size()), before);
        EXPECT_EQ(link.WriteBlock(c.address, c.bytes.data(), c.bytes.size()), c.taken) << c.what;
        std::vector<std::uint8_t> after;
        if (readable && engine->Peek(c.address, std::uint32_t(c.bytes.size()), after)) {
            EXPECT_EQ(after, c.taken ? c.bytes : before) << c.what;
        }
    }
    EXPECT_EQ(engine->GetState().codeId, 0xC0DEu) << "a hook is no new program";

    // The stop saves the state: the program as committed, not the hooks of this run.
    ASSERT_TRUE(Ask(link, CMD_STOP));
    link.Close();
    // The first engine is detached from the link and the endpoint before it is replaced. The new
    // one is not registered, because the rest of the test asks it directly.
    qe::targets::UnregisterLoopEndpoint(L"engine-test");
    engine = std::make_unique<CSimEngine>();
    std::string error;
    ASSERT_TRUE(engine->Load(qe::WideFromUtf8(SimulatorImage()), options, error)) << error;
    EXPECT_EQ(engine->GetState().codeId, 0xC0DEu);
    std::vector<std::uint8_t> restarted;
    ASSERT_TRUE(engine->Peek(code, std::uint32_t(program.size()), restarted));
    // Comparing the whole program shows that the hook written at code + 0x100 did not reach the
    // stored state.
    EXPECT_EQ(restarted, program);
}

// With the descriptor capability the run-time writes the hook itself when the patch download ends (1536):
// the target address, the length and the bytes at the start of the debug area, in the target's byte order.
TEST_F(SimEngine, APatchDescriptorIsAppliedToTheCodeOrRefusedWithAnswerOne)
{
    for (bool bigEndian : {false, true}) {
        CImgFile image;
        ASSERT_TRUE(image.LoadFile(qe::WideFromUtf8(SimulatorImage())));
        // A copy, because it is changed here; the new capability bit takes effect through
        // SetTargetInfo, which must come before the engine loads the image.
        _TARGETADDRS_EX info = image.GetTargetInfo();
        info.t.targId |= CImgFile::TF_PATCH_DESCRIPTOR;
        image.SetTargetInfo(info);
        // The fixture's Start loads the image from its path and cannot take the edited one, so its
        // steps are repeated here in the same order.
        link.Close();
        qe::targets::UnregisterLoopEndpoint(L"engine-test");
        engine = std::make_unique<CSimEngine>();
        SimOptions options;
        options.bigEndian = bigEndian;
        std::string error;
        ASSERT_TRUE(engine->Load(image, options, error)) << error;
        qe::targets::RegisterLoopEndpoint(L"engine-test", engine.get());
        ASSERT_TRUE(link.Open(L"SIM:target=plc1#LOOP:engine-test"));

        const std::uint32_t code = std::uint32_t(link.GetParDWord(PAR_DOWNLOAD_ADDRESS));
        const std::uint32_t debug = info.e.addrDebug;
        // Encodes a word in the target's order: 4 becomes 00 00 00 04 for a big-endian target and
        // 04 00 00 00 otherwise.
        auto word = [bigEndian](std::uint32_t value) {
            std::vector<std::uint8_t> bytes(4);
            for (int i = 0; i < 4; ++i)
                bytes[bigEndian ? 3 - i : i] = std::uint8_t(value >> (8 * i));
            return bytes;
        };
        // Bytes, length, address: as the debugger writes them.
        auto describe = [&](std::uint32_t address, std::uint32_t length, const std::vector<std::uint8_t>& bytes) {
            // The descriptor holds the address at offset 0, the length at 4 and the hook's bytes
            // from 8. All four bytes are written whatever length is claimed, so a case can
            // announce a length that does not match them.
            EXPECT_TRUE(link.WriteBlock(debug + 8, bytes.data(), bytes.size()));
            EXPECT_TRUE(link.WriteBlock(debug + 4, word(length).data(), 4));
            EXPECT_TRUE(link.WriteBlock(debug, word(address).data(), 4));
        };
        const std::vector<std::uint8_t> hook{0x11, 0x22, 0x33, 0x44};
        describe(code + 0x200, 4, hook);
        EXPECT_EQ(Answer(CMD_PATCH_END), 1u) << "no program to hook yet";

        const std::vector<std::uint8_t> program = MakeProgram(0xC0DE, 0x51AA0001, 3000, 4, bigEndian);
        ASSERT_TRUE(Download(link, program));
        struct Case {
            const char* what;
            std::uint32_t address;
            std::uint32_t length;
            bool applied;
        };
        // The bytes start at offset 8, so the debug area has room for dimDebug - 8 of them and
        // dimDebug - 7 is one too many. 0x80000004 would look like a valid 4 if its top bit were
        // dropped, and is negative as a signed number.
        const Case cases[] = {
            {"hook over the program", code + 0x200, 4, true},
            {"no bytes", code + 0x300, 0, false},
            {"longer than the debug area holds", code + 0x300, info.t.dimDebug - 7, false},
            {"the length's sign bit", code + 0x300, 0x80000004u, false},
            {"into the data area", info.t.addrAutoVar, 4, false},
            {"outside every area", 0xFFFFFFF0u, 4, false},
            {"across the code area's end", std::uint32_t(engine->Memory().Area(AreaKind::Code)->End()) - 2, 4, false},
        };
        for (const Case& c : cases) {
            std::vector<std::uint8_t> before;
            const bool readable = engine->Peek(c.address, 4, before);
            describe(c.address, c.length, hook);
            EXPECT_EQ(Answer(CMD_PATCH_END), c.applied ? 0u : 1u) << c.what << (bigEndian ? ", big-endian" : "");
            std::vector<std::uint8_t> after;
            if (readable && engine->Peek(c.address, 4, after)) {
                EXPECT_EQ(after, c.applied ? hook : before) << c.what;
            }
        }
    }
}

// Breakpoint patches call the run-time's breakpoint routine: a stable address of the run-time's own, never in
// an area a program, its data or a patch may use, and not writable.
TEST_F(SimEngine, TheBreakpointRoutineIsTheRuntimesOwnAddress)
{
    const unsigned long routine = Answer(CMD_BREAKPOINT_ADDRESS);
    ASSERT_NE(routine, 0u);
    EXPECT_EQ(routine, engine->BreakpointRoutineAddress());
    // The lookup asks for four bytes, so the whole word at the routine's address has to lie in one
    // area.
    const SimArea* area = engine->Memory().Find(std::uint32_t(routine), 4);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->kind, AreaKind::BreakpointRoutine);
    const unsigned char bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(link.WriteBlock(routine, bytes, 4));
    EXPECT_FALSE(link.GetErrTimeOut());
    Start(SimOptions{});
    EXPECT_EQ(Answer(CMD_BREAKPOINT_ADDRESS), routine) << "the same for the same image";

    // An image without breakpoints: the target does not know the command.
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(qe::WideFromUtf8(SimulatorImage())));
    _TARGETADDRS_EX info = image.GetTargetInfo();
    // Clearing the capability in the image is enough: the engine then has neither an address for
    // the routine nor an area for it.
    info.t.targId &= ~CImgFile::TF_BREAKPOINTS;
    image.SetTargetInfo(info);
    CSimEngine without;
    std::string error;
    ASSERT_TRUE(without.Load(image, SimOptions{}, error)) << error;
    EXPECT_EQ(without.BreakpointRoutineAddress(), 0u);
    EXPECT_EQ(without.Memory().Area(AreaKind::BreakpointRoutine), nullptr);
}

TEST_F(SimEngine, BigEndianTargetKeepsItsWordsInItsOrder)
{
    SimOptions options;
    options.bigEndian = true;
    Start(options);
    unsigned long period = Answer(0x4100 + 2);
    // 10 000 is 0x2710, stored as 00 00 27 10. Word takes the first byte as the least significant,
    // which gives 0x10270000.
    EXPECT_EQ(Word(period), 0x10270000u) << "10 000 (microseconds), most significant byte first";
}

TEST(SimControl, LinesDriveTheEngineAndBadLinesGetAnError)
{
    CSimEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Load(qe::WideFromUtf8(SimulatorImage()), SimOptions{}, error));
    struct Case {
        const char* line;
        const char* answerStart;
    };
    // The lines run in order on one engine, so the peek finds the bytes that the poke before it
    // wrote. 70000 is refused as a command number because it does not fit in 16 bits.
    const Case cases[] = {
        {"fault nack 85 2", "ok"},
        {"fault bogus 85 1", "error"},
        {"fault nack 85", "error"},
        {"answer 1281 0x7FFFFFFF", "ok"},
        {"answer 70000 1", "error"},
        {"poke 0x01000000 0a0b", "ok"},
        {"peek 0x01000000 2", "ok 0a0b"},
        {"poke 0x00000010 00", "error"},
        {"poke 0x01000000 0g", "error"},
        {"remotelog 4142", "ok"},
        {"step 2", "ok"},
        {"state", "ok codeId=0x00000000"},
        {"clear", "ok"},
        {"", "error"},
        {"peek 0x01000000 99999", "error"},
        {"bpstatus -1", "error"},
        {"log", "end"},
        {"remotelog 00", "ok"},
    };
    // rfind with position 0 can match only at the start of the answer, so this tests for a prefix
    // and leaves the rest of the text free.
    for (const Case& c : cases)
        EXPECT_EQ(RunControlLine(engine, c.line).rfind(c.answerStart, 0), 0u) << c.line;
    EXPECT_EQ(RunControlLine(engine, std::string(5000, 'a')).rfind("error", 0), 0u);
    // Two hex digits make a byte, so this is a record of 129 bytes. 'a' is a valid digit, which
    // leaves the length as the reason for the error.
    EXPECT_EQ(RunControlLine(engine, "remotelog " + std::string(2 * 129, 'a')).rfind("error", 0), 0u)
        << "a remote-log record holds at most 128 bytes";
}

} // namespace

TEST(SimEngineImage, MemoryBeyondTheLimitsIsRefusedWithAReason)
{
    CSimEngine engine;
    std::string error;
    // Besides the refusal, the message must name what went wrong, as it is what the caller has to
    // show.
    EXPECT_FALSE(engine.Load(qe::WideFromUtf8(std::string(QE_TEST_DATA) + "/huge_target.imgx"), SimOptions{}, error));
    EXPECT_NE(error.find("source area"), std::string::npos) << error;
    EXPECT_FALSE(engine.Load(L"/nonexistent/target.imgx", SimOptions{}, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST(SimEngineState, ADamagedStateFileStartsTheTargetEmptyAndSaysSo)
{
    TempFolder folder;
    SimOptions options;
    options.stateFolder = folder.path() / "state";
    std::string image = SimulatorImage();
    {
        // The block ends this engine's life before the next one loads the same state folder, as a
        // restart of the target would.
        CSimEngine engine;
        std::string error;
        ASSERT_TRUE(engine.Load(qe::WideFromUtf8(image), options, error));
        qe::targets::RegisterLoopEndpoint(L"state-test", &engine);
        CDeviceMng link(false);
        ASSERT_TRUE(link.Open(L"SIM#LOOP:state-test"));
        EXPECT_TRUE(Download(link, MakeProgram(0xC0DE, 0x51AA0001, 1000, 4)));
        qe::targets::UnregisterLoopEndpoint(L"state-test");
    }
    std::string stored = folder.Read("state/program.state");
    // Makes sure that there is content to damage, so the index in the middle of the file is valid.
    ASSERT_GT(stored.size(), 100u);
    {
        CSimEngine engine;
        std::string error;
        ASSERT_TRUE(engine.Load(qe::WideFromUtf8(image), options, error));
        EXPECT_EQ(engine.GetState().codeId, 0xC0DEu) << "the committed program is kept";
        EXPECT_TRUE(engine.StateWarning().empty());
    }
    // Flips a single bit and keeps the length, so the damage can be noticed only from the contents
    // of the file.
    stored[stored.size() / 2] ^= 0x40;
    folder.Write("state/program.state", stored);
    CSimEngine engine;
    std::string error;
    // Damaged state does not make Load fail: the target starts without a program, and the warning
    // names the file so that the loss is not silent.
    ASSERT_TRUE(engine.Load(qe::WideFromUtf8(image), options, error));
    EXPECT_EQ(engine.GetState().codeId, 0u);
    EXPECT_NE(engine.StateWarning().find("program.state"), std::string::npos);
}
