// The program's "extfunct." functions called through the export table as an extension calls them; results
// judged by programs we did not write (Python's zlib and struct, coreutils base64, unzip).
#include "Dravonix/projectui/core/ExtFunct.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "Dravonix/projectui/core/AutomationMng.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeTest/TempFolder.h"
#include "os/HandleTable.h"
#include "os/Library.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;
using qe::Variant;

namespace {
// A Call that returns false is recorded as a non-fatal failure and the test goes on. Wrong
// arguments still count as a successful call here: they show only in the type or value of the
// returned Variant, so callers check that.
Variant CallExport(const wchar_t* name, std::vector<Variant> args = {})
{
    Variant result;
    EXPECT_TRUE(qe::ExportTable::Program().Call(std::wstring(L"extfunct.") + name, args, result)) << name;
    return result;
}

// The first line a shell command prints.
std::string Shell(const std::string& command)
{
    // The pipe closes through pclose on every way out, and unique_ptr skips the deleter when popen
    // gave null. The exit status is dropped, so a failed command shows only as empty or different
    // text.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buffer{};
    // fgets stops after a newline or 4095 characters, so the loop joins all the pieces the command
    // prints, long unwrapped base64 text included.
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    // Python's print ends with a newline that the expected strings don't have, so trailing line
    // ends go before the comparison.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::wstring W(const fs::path& path)
{
    return qe::WideFromPath(path);
}

// A host over a project manager; the window parts answer "none".
class TestHost : public CExtFunctHost {
public:
    // Not owned: the test points it at the manager held by its CAutomationMng, which must outlive
    // the use of this host.
    CPrjManager* manager = nullptr;
    CPrjManager* GetPrjManager() override { return manager; }
    CPrsDefFile* GetCatalogue() override { return nullptr; }
    // The number counts only if it was registered under exactly this module and kind. The handle
    // test registers DownloadCallback with the same two strings; any other pair resolves to null.
    int (*ResolveFunction(const Variant& handle))() override
    {
        return reinterpret_cast<int (*)()>(
            qe::HandleTable::Process().Resolve(handle.GetRawValue32(), L"TestExt", L"function:int()"));
    }
    std::optional<bool> IsWindowIconic(const Variant&) override { return std::nullopt; }
    std::optional<bool> ShowWindowCmd(const Variant&, int) override { return std::nullopt; }
    void SelectOutputTab(int) override {}
    bool ToolbarRemoveButton(int, int) override { return false; }
    bool ToolbarAddButton(int, int, int) override { return false; }
    std::optional<std::wstring> FileDialog(bool, const std::wstring&, const std::wstring&, const std::wstring&,
                                           const std::wstring&) override
    {
        return std::nullopt;
    }
    std::optional<std::wstring> BrowseFolder() override { return std::nullopt; }
    bool IsGlobalVarsModified(const std::wstring& group) override
    {
        // Keeps the group names in call order, so a test can see what the export really passed on.
        asked.push_back(group);
        return false;
    }
    bool IsGlobalVarsIECDeclarationValid(const std::wstring&) override { return true; }
    void ReloadGlobalVars(const std::wstring&) override {}
    void UpdateWorkspaceGlobalVariables() override {}
    bool AddExternalPrjSaveFunc(const Variant&, const Variant&) override { return true; }
    bool InitCatalogExtension() override { return true; }
    std::vector<std::wstring> asked;
};

// Only its address matters to the test, which compares it with the callback the manager holds.
int DownloadCallback()
{
    return 1;
}
} // namespace

TEST(ExtFunct, ChecksumsAndBitPatternsAgreeWithPython)
{
    TempFolder temp;
    temp.Write("digits.txt", "123456789");
    temp.Write("empty.bin", "");
    std::string binary;
    // 7919 is odd, so any 256 consecutive values of i give each byte value once: 0, 239, 222 and
    // so on. The largest product, 69999 * 7919, still fits a 32-bit int.
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>((i * 7919) & 0xFF);
    temp.Write("data.bin", binary);
    struct Row {
        const char* file;
        const char* why;
    } rows[] = {{"digits.txt", "the check value 0xCBF43926"},
                {"empty.bin", "an empty file gives 0"},
                {"data.bin", "70 000 bytes of every value"}};
    for (const Row& row : rows) {
        const fs::path file = temp.path() / row.file;
        const Variant crc = CallExport(L"CalcCRC32ForFile", {W(file)});
        ASSERT_EQ(crc.Type(), qe::VT_INT) << row.why;
        const std::string python = Shell(
            "python3 -c \"import zlib,sys;print(zlib.crc32(open(sys.argv[1],'rb').read()))\" '" + file.string() + "'");
        // The checksum comes back as a signed VT_INT while Python prints it unsigned. For
        // digits.txt the raw int would print as -873187034, and the cast turns it into the
        // 3421780262 that Python gives.
        EXPECT_EQ(std::to_string(static_cast<std::uint32_t>(crc.GetInt())), python) << row.why;
    }
    EXPECT_EQ(static_cast<std::uint32_t>(CallExport(L"CalcCRC32ForFile", {W(temp.path() / "digits.txt")}).GetInt()),
              0xCBF43926u);
    // A file that can't be read gives VT_EMPTY, which keeps it apart from an empty file, whose
    // answer is a VT_INT of 0.
    EXPECT_EQ(CallExport(L"CalcCRC32ForFile", {W(temp.path() / "missing")}).Type(), qe::VT_EMPTY);
    EXPECT_EQ(CallExport(L"CalcCRC32ForFile", {std::int32_t(5)}).Type(), qe::VT_EMPTY);

    // FloatToInt: the single-precision bits, the decimal point whatever the locale.
    struct FloatRow {
        // The rows reach the function as text, as a double and as a VT_R4, and all must end in the
        // same single-precision form.
        Variant value;
        const char* python;
    } floats[] = {{Variant(L"1.5"), "1.5"},
                  {Variant(1.0), "1.0"},
                  {Variant(L"-0.1"), "-0.1"},
                  {Variant::FromReal(qe::VT_R4, 3.25f), "3.25"}};
    for (const FloatRow& row : floats) {
        const Variant bits = CallExport(L"FloatToInt", {row.value});
        ASSERT_EQ(bits.Type(), qe::VT_UI4) << row.python;
        // Python packs the number as a little-endian float and reads the same four bytes as an
        // unsigned integer: 1.5 gives 0x3FC00000, printed as 1069547520. The value -0.1 has no
        // exact binary form, so it also checks the rounding to single precision.
        const std::string expected =
            Shell(std::string("python3 -c \"import struct;print(struct.unpack('<I',struct.pack('<f',") + row.python +
                  "))[0])\"");
        EXPECT_EQ(std::to_string(bits.GetUInt()), expected) << row.python;
    }
    // A decimal comma refuses the whole text; it isn't read as 1 with the rest ignored.
    EXPECT_EQ(CallExport(L"FloatToInt", {L"1,5"}).Type(), qe::VT_EMPTY);
    EXPECT_EQ(CallExport(L"Init").GetInt(), 1);
}

TEST(ExtFunct, Base64AgreesWithCoreutilsAndKeepsFilesOnBadInput)
{
    TempFolder temp;
    std::string bytes;
    // 1000 bytes leave a remainder of 1 when divided by 3, so the encoded text must end in two
    // padding signs. The data also holds zero bytes and values above 127, which text handling
    // would damage.
    for (int i = 0; i < 1000; ++i)
        bytes += static_cast<char>(i & 0xFF);
    temp.Write("in.bin", bytes);
    const Variant text = CallExport(L"EncodeFileToBase64", {W(temp.path() / "in.bin")});
    ASSERT_EQ(text.Type(), qe::VT_BSTR);
    // -w0 turns off the line wrapping of coreutils, since the export is expected to return one
    // unbroken text.
    EXPECT_EQ(qe::Utf8FromWide(text.GetText()), Shell("base64 -w0 '" + (temp.path() / "in.bin").string() + "'"));
    // Decoding writes the same bytes; coreutils decodes what we encoded.
    EXPECT_TRUE(CallExport(L"DecodeBase64ToFile", {text, W(temp.path() / "out.bin")}).GetBool());
    EXPECT_EQ(temp.Read("out.bin"), bytes);
    // A text that is no base64 leaves an existing file as it was, and no temporary file behind.
    temp.Write("keep.txt", "precious");
    EXPECT_FALSE(CallExport(L"DecodeBase64ToFile", {L"***not base64***", W(temp.path() / "keep.txt")}).GetBool());
    EXPECT_EQ(temp.Read("keep.txt"), "precious");
    // An empty text and a value that is no text are both refused, and the check on new.txt below
    // shows that neither creates the target.
    EXPECT_FALSE(CallExport(L"DecodeBase64ToFile", {L"", W(temp.path() / "new.txt")}).GetBool());
    EXPECT_FALSE(CallExport(L"DecodeBase64ToFile", {std::int32_t(3), W(temp.path() / "new.txt")}).GetBool());
    EXPECT_FALSE(fs::exists(temp.path() / "new.txt"));
    // Counting the entries finds a leftover whatever name it was given.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.path()))
        ++files;
    EXPECT_EQ(files, 3u); // in.bin, out.bin, keep.txt
    EXPECT_EQ(CallExport(L"EncodeFileToBase64", {L""}).Type(), qe::VT_EMPTY);
}

TEST(ExtFunct, SleepAndArgumentsOfTheWrongType)
{
    // sleep with a value that is no unsigned number: no exception crosses the export, VT_EMPTY.
    EXPECT_EQ(CallExport(L"sleep", {L"soon"}).Type(), qe::VT_EMPTY);
    EXPECT_EQ(CallExport(L"sleep", {std::int32_t(-1)}).Type(), qe::VT_EMPTY);
    // sleep answers VT_EMPTY on success as well as on bad input, so only the elapsed time shows
    // that it waited. There is no upper limit because a loaded machine may wake the thread late.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CallExport(L"sleep", {std::int32_t(30)}).Type(), qe::VT_EMPTY);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    // Without a host: empty and false answers, and the program errors the functions name.
    extfunct::SetHost(nullptr);
    // The host is shared by the whole process, so it is cleared before these calls rather than
    // taken to be absent.
    EXPECT_EQ(CallExport(L"GetCommCriticalSection").Type(), qe::VT_EMPTY);
    EXPECT_FALSE(CallExport(L"GetUseLastPort").GetBool());
    EXPECT_EQ(CallExport(L"ShowOpenFileDlg", {L"*.txt", L"txt"}).Type(), qe::VT_EMPTY);
    EXPECT_FALSE(CallExport(L"IsWindowIconic", {std::int32_t(1234)}).GetBool());
    // The message filter keeps only values of the right type.
    CallExport(L"SetOleMessageFilter", {std::int32_t(5), L"x", false, std::int32_t(1)});
    // The four arguments land in order: 5 is taken, the text "x" leaves the delay at 0, false is
    // taken, and the last flag reads true after an integer 1.
    const auto filter = extfunct::GetMessageFilter();
    EXPECT_EQ(filter.retryReply, 5u);
    EXPECT_EQ(filter.pendingDelay, 0u);
    EXPECT_FALSE(filter.busyDialog);
    EXPECT_TRUE(filter.notRespondingDialog);
}

TEST(ExtFunct, HandlesInsteadOfAddressesAndArchives)
{
    TempFolder temp;
    // The test works on a copy, so nothing it does can change the example project in the source
    // tree.
    fs::copy(fs::path(QE_SOURCE_ROOT) / "examples" / "conveyor", temp.path() / "prj", fs::copy_options::recursive);
    CAutomationMng::SetProgramFolder(qe::WideFromUtf8(QE_BIN_DIR));
    CAutomationMng mng;
    // Each step needs the one before it: the manager must exist before the project opens, and the
    // host takes its pointer from it afterwards.
    ASSERT_TRUE(mng.CreateOwnPrjManager());
    ASSERT_TRUE(mng.Open(W(temp.path() / "prj" / "conveyor.plcprj"), false));
    TestHost host;
    host.manager = mng.GetPrjManager();
    extfunct::SetHost(&host);

    // The communication lock as a handle that resolves only with its module and kind.
    const Variant lock = CallExport(L"GetCommCriticalSection");
    ASSERT_EQ(lock.Type(), qe::VT_UI4);
    // The number must lead back to the very lock object of this manager, so addresses are
    // compared.
    EXPECT_EQ(
        qe::HandleTable::Process().Resolve(lock.GetRawValue32(), extfunct::kHandleModule, extfunct::kCommLockKind),
        &host.manager->GetComm()->GetCriticalSection());
    EXPECT_EQ(qe::HandleTable::Process().Resolve(lock.GetRawValue32(), L"Other", extfunct::kCommLockKind), nullptr);

    // A download callback: a forged number sets nothing, a registered function handle does.
    CallExport(L"SetOnDownloadCallback", {Variant::FromUInt(qe::VT_UI4, 0x12345678)});
    EXPECT_EQ(host.manager->GetCallbackFunc(), nullptr);
    // The two strings must match those in TestHost::ResolveFunction, or the lookup gives null and
    // the callback stays unset.
    const qe::Handle32 handle =
        qe::HandleTable::Process().Register(reinterpret_cast<void*>(&DownloadCallback), L"TestExt", L"function:int()");
    CallExport(L"SetOnDownloadCallback", {Variant::FromUInt(qe::VT_UI4, handle)});
    EXPECT_EQ(host.manager->GetCallbackFunc(), &DownloadCallback);
    // The handle table belongs to the process, so the entry is taken out again once the callback
    // has been checked.
    qe::HandleTable::Process().Unregister(handle);

    // The group argument counts only while the group parameter is on.
    CallExport(L"IsGlobalVarsModified", {L"Belt"});
    CallExport(L"SetGroupParameterSupported", {true});
    CallExport(L"IsGlobalVarsModified", {L"Belt"});
    CallExport(L"SetGroupParameterSupported", {false});
    // The first call came before the switch was turned on, so its "Belt" arrived as an empty name;
    // the second arrived unchanged.
    EXPECT_EQ(host.asked, (std::vector<std::wstring>{L"", L"Belt"}));

    // Source archives open with unzip under the archive key; their "ID" entry holds the password: the internal
    // one, the project's, or none when the project's password is disabled.
    const std::string key = qe::Utf8FromWide(CCustomOption::GetCustomID());
    const std::string internal = qe::Utf8FromWide(extfunct::InternalArchivePassword());
    // Shell gives an empty string when unzip fails, so an empty password here would let the ID
    // comparison below pass without proof.
    ASSERT_FALSE(internal.empty());
    const fs::path a = temp.path() / "internal.rsm", b = temp.path() / "project.rsm";
    EXPECT_TRUE(CallExport(L"SaveProjectToRSMInternalPsw", {W(a)}).GetBool());
    // unzip -t reads every entry and checks it, and std::system is used because the exit status is
    // the result wanted here, which Shell doesn't return.
    EXPECT_EQ(std::system(("unzip -tq -P '" + key + "' '" + a.string() + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(Shell("unzip -p -P '" + key + "' '" + a.string() + "' ID"), internal);
    EXPECT_TRUE(CallExport(L"SaveProjectToRSMDownloadSourcePsw", {W(b)}).GetBool());
    // Works out the expected ID text from the workspace itself, so the check holds for a project
    // with its password enabled or disabled.
    const std::string own = qe::Utf8FromWide(
        host.manager->GetWorkspace().isDisablePassword() ? L"" : host.manager->GetWorkspace().GetPassword());
    EXPECT_EQ(std::system(("unzip -tq -P '" + key + "' '" + b.string() + "' >/dev/null").c_str()), 0);
    // unzip's messages are discarded, so when no password is expected, an empty output is the
    // matching answer.
    EXPECT_EQ(Shell("unzip -p -P '" + key + "' '" + b.string() + "' ID 2>/dev/null"), own);
    // The host is a local object, so the pointer to it must be withdrawn before the test body ends
    // and it is destroyed.
    extfunct::SetHost(nullptr);
}
