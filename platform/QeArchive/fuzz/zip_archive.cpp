// Password-protected zip archives: every entry's header, its whole data, and an extraction.
#include <cstdint>
#include <vector>

#include "QeArchive/ZipArchive.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring path = qe::WideFromPath(qefuzz::WriteFile("in.zip", qefuzz::Bytes(data, size)));
    const std::wstring folder = qe::WideFromPath(qefuzz::ScratchFolder::Path() / "out");
    CZipArchive zip;
    try {
        zip.Open(path, CZipArchive::zipOpenReadOnly);
        zip.SetPassword(L"secret");
        const int count = zip.GetCount();
        for (int i = 0; i < count && i < 64; ++i) {
            CZipFileHeader header;
            zip.GetFileInfo(header, i);
            std::vector<std::uint8_t> bytes;
            // A small limit here: the fuzzer's inputs are small, their entries may not inflate far.
            if (zip.ReadWholeFile(i, bytes, 16u << 20))
                QEFUZZ_CHECK(bytes.size() == header.GetUncomprSize(), "entry not as long as its header says");
            if (i == 0 && header.GetUncomprSize() < (1u << 20))
                zip.ExtractFile(i, folder, false, L"entry.bin");
        }
        zip.Close(CZipArchive::afterException);
    } catch (const CZipException&) {
        zip.Close(CZipArchive::afterException);
    }
    return 0;
}
