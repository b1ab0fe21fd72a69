// The simulated target Kalvani builds from a ".tgsx": with the simulator description's own sizes it is that
// description address for address; other sizes move the areas and the engine takes them; descriptions that
// cannot be simulated as written are refused with a message.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <tuple>

#include <unistd.h>

#include "FixtureTgsx.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "files/SimTargetLayout.h"
#include "simtarget/SimEngine.h"
#include "simtarget/SimServer.h"

using namespace kalvani;
using namespace kalvanitest;
using qe::Utf8FromWide;

namespace {
// Reads the file through stream iterators; if it cannot be opened the result is an empty string,
// which then fails in Replaced or in the parser rather than here.
std::string SmallTgsx()
{
    std::ifstream in(std::string(QE_TEST_DATA) + "/small.tgsx");
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Changes the first occurrence and returns the new text. A missing search text is a test failure,
// so a changed fixture cannot quietly turn a case into a test of the unmodified file. EXPECT is
// used because ASSERT needs a function returning void.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Copies the compared members into a tuple, so that two blocks compare in one EXPECT_EQ. A member
// left out of this list is not compared by the layout test.
auto Fields(const _DATABLOCKREC_EXT& b)
{
    return std::tuple(b.img, b.kind, b.id, b.address, b.numElems, b.elemSize, b.access, b.flags);
}
} // namespace

// The fixture image is written out as a ".tgsx", read back and built again, and the result is
// compared with the fixture itself. An error in reading or in building the layout shows as a
// difference.
TEST(KalvaniLayout, TheSimulatorDescriptionsSizesGiveItsLayoutBack)
{
    TempFolder dir;
    CImgFile fixture = SimulatorImage();
    SimTargetDescription target;
    std::wstring error;
    ASSERT_TRUE(ReadTargetDescription(WriteFixtureTgsx(dir.path()), target, error)) << Utf8FromWide(error);
    CImgFile built;
    ASSERT_TRUE(BuildTargetImage(target, built, error)) << Utf8FromWide(error);

    // Every word of the target information but the function count (the run-time's functions are added).
    _TARGETADDRS_EX want = fixture.GetTargetInfo(), got = built.GetTargetInfo();
    want.t.numFunctionRec = got.t.numFunctionRec = 0;
    std::uint32_t wantWords[31], gotWords[31];
    // 31 words of 4 bytes are 124 bytes, so the two copies fill the arrays exactly. A member added
    // to the structure stops the build here instead of escaping the comparison.
    static_assert(sizeof want == sizeof wantWords);
    std::memcpy(wantWords, &want, sizeof want);
    std::memcpy(gotWords, &got, sizeof got);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(gotWords[i], wantWords[i]) << "word " << i;
    EXPECT_EQ(built.GetHeaderOptions(), fixture.GetHeaderOptions());
    EXPECT_EQ(built.GetOptionFlags(), fixture.GetOptionFlags());
    EXPECT_EQ(built.GetExeMemoID(), fixture.GetExeMemoID());
    EXPECT_EQ(built.GetFullMemoID(), fixture.GetFullMemoID());
    EXPECT_EQ(built.GetCodeAreaAddress(), fixture.GetCodeAreaAddress());
    EXPECT_EQ(built.GetSourceAreaAddress(), fixture.GetSourceAreaAddress());
    EXPECT_EQ(built.GetSourceAreaSize(), fixture.GetSourceAreaSize());
    EXPECT_EQ(built.GetBitAreaSize(), fixture.GetBitAreaSize());
    EXPECT_EQ(std::tuple(built.OnBoardSourceCode(), built.OnBoardDebugSymbols(), built.EmbeddedOnBoardDebugSymbols(),
                         built.DebugSymbolsInDedicatedArea(), built.DebugSymbolsOnExternalDevice()),
              std::tuple(fixture.OnBoardSourceCode(), fixture.OnBoardDebugSymbols(),
                         fixture.EmbeddedOnBoardDebugSymbols(), fixture.DebugSymbolsInDedicatedArea(),
                         fixture.DebugSymbolsOnExternalDevice()));

    // The blocks 60000-60002 come back where the description has them, the listed ones after them.
    ASSERT_EQ(built.GetDataBlocks().size(), fixture.GetDataBlocks().size());
    // The size check before the loop is an ASSERT, since both lists are indexed with the same
    // counter.
    for (std::size_t i = 0; i < fixture.GetDataBlocks().size(); ++i)
        EXPECT_EQ(Fields(built.GetDataBlocks()[i]), Fields(fixture.GetDataBlocks()[i])) << "block " << i;
    ASSERT_EQ(built.GetTaskRecs().size(), fixture.GetTaskRecs().size());
    for (std::size_t i = 0; i < fixture.GetTaskRecs().size(); ++i) {
        const auto &b = built.GetTaskRecs()[i], &f = fixture.GetTaskRecs()[i];
        // The name is taken with the full size of its array, so the bytes behind the terminator
        // have to agree as well.
        EXPECT_EQ(std::tuple(b.taskId, std::string(b.name, sizeof b.name), b.flags, b.period),
                  std::tuple(f.taskId, std::string(f.name, sizeof f.name), f.flags, f.period))
            << "task " << i;
    }

    // The listed functions (the ".tgsx" left out the run-time's own), then the run-time's 67.
    std::vector<std::string> names;
    for (const auto& f : built.GetFunctionRecs())
        names.push_back(f.name);
    // Has to be fatal: the lines below index the first two names and then one for each run-time
    // function.
    ASSERT_EQ(names.size(), 2u + kRuntimeFunctions.size());
    EXPECT_EQ(names[0], "sqrt_lreal");
    EXPECT_EQ(names[1], "SIM_GETTIME");
    for (std::size_t i = 0; i < kRuntimeFunctions.size(); ++i)
        EXPECT_EQ(names[2 + i], Utf8FromWide(kRuntimeFunctions[i]));
    // Looked up by name and not by position, because the built image puts the listed functions
    // first and the run-time's after them.
    for (const auto& f : fixture.GetFunctionRecs())
        EXPECT_TRUE(built.HasFunction(qe::WideFromUtf8(f.name))) << f.name;
    // Addresses start at 0x1000 and advance by 16 in list order, so the third function (i = 2) has
    // to lie at 0x1020.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(built.GetFunctionRecs()[i].address, 0x1000u + 0x10u * i);

    // Equal records are not enough: the engine also has to place the areas without a collision,
    // which Load reports in the reason.
    qe::sim::CSimEngine engine;
    std::string reason;
    EXPECT_TRUE(engine.Load(built, {}, reason)) << reason;
}

// Each case writes four sizes into the text of small.tgsx, builds the image and checks the order
// of the areas before the engine loads it. The last part checks a size for which no layout exists.
TEST(KalvaniLayout, OtherSizesMoveTheAreasBehindThemAndTheEngineTakesThem)
{
    struct Case {
        const char *code, *data, *bit, *ret;
    } cases[] = {
        {"0x100", "0x10", "0", "0"},                      // tiny: debug and trace scaled down
        {"0x20000", "0x8000", "0x400", "0x1000"},         // small.tgsx as written
        {"0x800000", "0x2000000", "0x10000", "0x200000"}, // larger than the simulator description
        {"0x100000", "0x100", "0x300000", "0x10"},        // a large bit area pushes the retained one
    };
    for (const Case& c : cases) {
        std::string text = SmallTgsx();
        // The search text includes the element name, so a size inserted by one replacement is not
        // hit by the next. "<data size" does not match "<databit size" either.
        text = Replaced(text, "<data size=\"0x8000\"/>", std::string("<data size=\"") + c.data + "\"/>");
        text = Replaced(text, "<databit size=\"0x400\"/>", std::string("<databit size=\"") + c.bit + "\"/>");
        text = Replaced(text, "<dataret size=\"0x1000\"/>", std::string("<dataret size=\"") + c.ret + "\"/>");
        text = Replaced(text, "<code size=\"0x20000\"/>", std::string("<code size=\"") + c.code + "\"/>");
        SimTargetDescription target;
        std::wstring error;
        ASSERT_TRUE(ParseTargetDescription(text, target, error)) << Utf8FromWide(error);
        CImgFile image;
        ASSERT_TRUE(BuildTargetImage(target, image, error)) << c.code << ": " << Utf8FromWide(error);
        const _TARGETADDRS_EX& info = image.GetTargetInfo();
        // In order, none reaching into the next.
        std::uint64_t areas[][2] = {
            {info.e.addrTaskTab, 0x1000},           {info.e.addrCode1, info.t.dimCode},
            {info.e.addrCode2, info.t.dimCode},     {image.GetSourceAreaAddress(), image.GetSourceAreaSize()},
            {info.t.addrAutoVar, info.t.dimData},   {info.t.addrBitVar, info.t.dimDataBit},
            {info.t.addrRitVar, info.t.dimRitData}, {info.e.addrTaskCtrlBits, sizeof(_TASKCTRLBITS)}};
        // Addresses and sizes are added in 64 bits, so an area ending at 4 GiB does not wrap to 0.
        // Areas may touch, and one of size 0, like the bit area of the first case, still needs an
        // address in order.
        for (std::size_t i = 1; i < std::size(areas); ++i)
            EXPECT_LE(areas[i - 1][0] + areas[i - 1][1], areas[i][0]) << c.code << " area " << i;
        // Trace and debug lie inside the first code area, and the debug area ends exactly where
        // that code area ends; they are therefore not in the list above.
        EXPECT_GE(info.e.addrTrace, info.e.addrCode1) << c.code;
        EXPECT_EQ(std::uint64_t(info.e.addrDebug) + info.t.dimDebug, std::uint64_t(info.e.addrCode1) + info.t.dimCode);
        std::uint64_t end = info.e.addrTaskCtrlBits + sizeof(_TASKCTRLBITS);
        for (const auto& b : image.GetDataBlocks()) {
            // Blocks follow the task-control block in ascending order. The element size may be
            // negative, so its absolute value counts: 4 elements of -2 take 8 bytes.
            EXPECT_GE(b.address, end) << c.code << " block " << b.id;
            end = std::uint64_t(b.address) + std::uint64_t(b.numElems) * std::abs(int(b.elemSize));
        }
        qe::sim::CSimEngine engine;
        std::string reason;
        EXPECT_TRUE(engine.Load(image, {}, reason)) << c.code << ": " << reason;
    }
    // Past 4 GiB.
    SimTargetDescription target;
    std::wstring error;
    // 0xF0000000 still fits 32 bits, so the text parses; it is the layout that finds no room for
    // it.
    ASSERT_TRUE(ParseTargetDescription(Replaced(SmallTgsx(), "0x20000", "0xF0000000"), target, error));
    CImgFile image;
    EXPECT_FALSE(BuildTargetImage(target, image, error));
    EXPECT_NE(error.find(L"4 GiB"), std::wstring::npos) << Utf8FromWide(error);
}

// Each row spoils one spot of a description that is otherwise accepted, so the refusal can be
// traced to that spot. The message is checked by a fragment, which leaves its wording free.
TEST(KalvaniLayout, RecordsThatCannotBeSimulatedAsWrittenAreRefusedWithAMessage)
{
    const std::string block = "<db img=\"1\" type=\"0\" id=\"2\" elems=\"1\" datasize=\"8\" access=\"3\"/>";
    const std::string function = "<func>sysGetTime</func>";
    // A row holds a label, the text to replace, its replacement and a part of the expected
    // message. Limits are passed by one where length counts: the task name has 26 + 5 = 31
    // characters, the function name 26 + 6 = 32. The period "1OO" contains letters O, and
    // SYSGETTIME shows that function names differing in case count as the same.
    const std::tuple<const char*, std::string, std::string, const wchar_t*> cases[] = {
        {"task name of 31", "name=\"Slow\"", "name=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\"", L"30 characters"},
        {"task id past 16 bits", "id=\"2\" period", "id=\"70000\" period", L"\"id\""},
        {"task period no number", "period=\"100\"", "period=\"1OO\"", L"\"period\""},
        {"task id twice", "id=\"2\" period", "id=\"1\" period", L"twice"},
        {"unknown access", "access=\"3\"/>\n    </datablocks>", "access=\"unknown\"/>\n    </datablocks>", L"access"},
        {"unknown type", "type=\"0\" id=\"2\"", "type=\"unknown\" id=\"2\"", L"type"},
        {"element size past 16 bits", "datasize=\"8\"", "datasize=\"40000\"", L"datasize"},
        {"block twice", "id=\"2\" elems", "id=\"1\" elems", L"twice"},
        {"function twice", function, function + "<func>SYSGETTIME</func>", L"twice"},
        {"function name of 32", function, "<func>ABCDEFGHIJKLMNOPQRSTUVWXYZ012345</func>", L"31 characters"},
    };
    for (const auto& [what, from, to, word] : cases) {
        SimTargetDescription target;
        std::wstring error;
        EXPECT_FALSE(ParseTargetDescription(Replaced(SmallTgsx(), from, to), target, error)) << what;
        EXPECT_NE(error.find(word), std::wstring::npos) << what << ": " << Utf8FromWide(error);
    }
    // The run-time's own blocks are not the description's to give.
    SimTargetDescription target;
    std::wstring error;
    // The id is changed inside the block's own element first, because a task of the file has the
    // id 2 as well. Parsing accepts 60001; the refusal comes from building the image.
    ASSERT_TRUE(ParseTargetDescription(Replaced(SmallTgsx(), block, Replaced(block, "id=\"2\"", "id=\"60001\"")),
                                       target, error));
    CImgFile image;
    EXPECT_FALSE(BuildTargetImage(target, image, error));
    EXPECT_NE(error.find(L"60001"), std::wstring::npos) << Utf8FromWide(error);
    // Words and negative element sizes as the project manager writes them read.
    ASSERT_TRUE(ParseTargetDescription(
        Replaced(SmallTgsx(), block,
                 "<db img=\"yes\" type=\"handle\" id=\"2\" elems=\"4\" datasize=\"-2\" access=\"rw\" retain=\"yes\" "
                 "codeBlock=\"yes\"/>"),
        target, error))
        << Utf8FromWide(error);
    // The same target object was filled by the parse before. If the parser appended to it, index 1
    // would still be the block 60001.
    const SimDataBlock& b = target.dataBlocks[1];
    // "handle" reads as type 100 and "rw" as access 3, the size keeps its sign, and "retain" and
    // "codeBlock" together give the flags 0x6.
    EXPECT_EQ(std::tuple(b.img, b.kind, b.id, b.elems, b.dataSize, b.access, b.flags),
              std::tuple(true, std::uint8_t(100), std::uint16_t(2), 4u, std::int16_t(-2), std::uint8_t(3),
                         std::uint8_t(0x6)));
}

// A folder short enough is used as it is; a longer one is replaced by a folder under /tmp that
// carries the effective user id.
TEST(KalvaniFiles, ALongRuntimeFolderGetsAShortSocketPath)
{
    namespace fs = std::filesystem;
    EXPECT_EQ(SimSocketPath("/run/user/1000/qe", 42), fs::path("/run/user/1000/qe/kalvani-42.sock"));
    // Without a run-time folder there is no path at all, not one under /tmp.
    EXPECT_EQ(SimSocketPath("", 42), fs::path());
    TempFolder dir;
    // The two components alone take 121 characters, more than a socket address can hold.
    fs::path deep = dir.path() / std::string(60, 'a') / std::string(60, 'b');
    fs::path first = SimSocketPath(deep, 42);
    // On Linux a socket address has 108 bytes for the path including its terminating null, so the
    // path itself must stay below that.
    EXPECT_LT(first.native().size(), 108u);
    EXPECT_EQ(first.parent_path(), fs::path("/tmp") / ("qe-" + std::to_string(::geteuid())));
    // The short path has to be repeatable, so that both sides find it from the same folder and
    // number, and another number must give another path.
    EXPECT_EQ(SimSocketPath(deep, 42), first);
    EXPECT_NE(SimSocketPath(deep, 43), first);
    // The simulated target's server binds it, and removes it when it ends.
    qe::sim::CSimEngine engine;
    {
        // The inner block ends the server's life before the last check, which expects the socket
        // file to be gone.
        qe::sim::SimServer server(engine);
        std::string error;
        ASSERT_TRUE(server.Listen(first.native(), "", error)) << error;
        EXPECT_TRUE(fs::is_socket(first));
    }
    EXPECT_FALSE(fs::exists(first));
}

// Two client processes connect to the same socket, one as the current user and one under the id
// 65534. Changing ids needs the rights for it, so the test has to run as a user such as root.
TEST(KalvaniFiles, TheSimulatedTargetClosesClientsOfAnotherUser)
{
    namespace fs = std::filesystem;
    qe::sim::CSimEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Load(SimulatorImage(), {}, error)) << error;
    TempFolder dir;
    fs::path socket = dir.path() / "target.sock";
    qe::sim::SimServer server(engine);
    server.SetSameUserOnly(true);
    ASSERT_TRUE(server.Listen(socket.native(), "", error)) << error;
    ASSERT_TRUE(server.Start());
    // A reachable name for the socket, as a shared folder would give: the server itself checks its peer.
    fs::path open = fs::temp_directory_path() / ("qe-kalvani-open-" + std::to_string(::getpid()) + ".sock");
    // A name left by an earlier run would make link() fail.
    fs::remove(open);
    // A hard link works only within one file system, so the test folder and the system's temporary
    // folder have to share one.
    ASSERT_EQ(::link(socket.c_str(), open.c_str()), 0);
    // File permissions must not stop the other user: a failed connect lies outside the script's
    // try block and would end in a Python error instead of "closed".
    fs::permissions(open, fs::perms::all);
    // The greeting of the link protocol: the answer's first bytes, or "closed".
    std::string client = Python() +
                         " -c 'import socket,struct,sys\n"
                         "s=socket.socket(socket.AF_UNIX); s.settimeout(5); s.connect(sys.argv[1])\n"
                         "n=b\"x\"; body=struct.pack(\"<IBBHIH\",1,1,0,0,1,len(n))+n\n"
                         "try:\n"
                         "    s.sendall(struct.pack(\"<I\",len(body))+body); r=s.recv(4)\n"
                         "except OSError:\n"
                         "    r=b\"\"\n"
                         "print(\"answered\" if r else \"closed\")' " +
                         open.string();
    int status = 0;
    EXPECT_EQ(RunCommand(client + " 2>&1", status), "answered\n");
    // Error output is merged into the compared text, so a failure of setpriv or Python shows up as
    // a mismatch and cannot pass for a closed connection.
    EXPECT_EQ(RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups " + client + " 2>&1", status), "closed\n");
    fs::remove(open);
}
