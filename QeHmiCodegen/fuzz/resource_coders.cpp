// Fuzz entry of the resource coders: any bytes as a bitmap's data words or a font's bytes (the first byte
// chooses which, the colour set and the coder's flags), encoded in every phase. Whatever the model took, a
// coder answers without reading past the data, and an array it writes in full holds exactly the elements it
// declares.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeHmiCodegen/BmpCoder.h"
#include "QeHmiCodegen/FontCoder.h"
#include "QeHmiModel/BitmapColorsetMng.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageObjFont.h"

namespace {

// Elements declared by the first "ARRAY[ 0..n ]" after `from` and the items written after its ":=" up to
// the next ';' (comments skipped, "k(v)" counting k); declared -1 when the text has no full array.
std::pair<long long, long long> DeclaredAndWritten(const std::wstring& text, std::size_t from)
{
    const std::size_t array = text.find(L"ARRAY[ 0..", from);
    const std::size_t assign = text.find(L":=", array);
    if (array == std::wstring::npos || assign == std::wstring::npos ||
        text.find(L"(0); { INIT", assign) != std::wstring::npos)
        return {-1, 0};
    const long long declared = std::stoll(text.substr(array + 10)) + 1;
    long long written = 0;
    std::wstring item;
    bool inComment = false;
    for (std::size_t i = assign + 2; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (inComment) {
            inComment = !(c == L')' && text[i - 1] == L'*');
            continue;
        }
        if (c == L'(' && i + 1 < text.size() && text[i + 1] == L'*') {
            inComment = true;
            continue;
        }
        if (c == L',' || c == L';') {
            if (!item.empty())
                written += item.find(L'(') != std::wstring::npos ? std::stoll(item) : 1;
            item.clear();
            if (c == L';')
                break;
        } else if (c != L' ' && c != L'\t' && c != L'\n') {
            item.push_back(c);
        }
    }
    return {declared, written};
}

void CheckFullArray(const std::wstring& text, std::size_t from)
{
    const auto [declared, written] = DeclaredAndWritten(text, from);
    if (declared >= 0)
        QEFUZZ_CHECK(declared == written, "a full array holds what it declares");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const std::uint8_t choice = data[0];
    const bool plain = choice & 2, withDepth = choice & 4, full = choice & 8;
    if (choice & 1) {
        std::vector<std::uint8_t> bytes(data + 1, data + size);
        CPageObjFont font(L"F", (choice & 16) != 0);
        font.LoadFont(bytes);
        font.SetPLK((choice & 32) != 0, 0);
        for (const wchar_t* name : {L"HH", L"VH"}) {
            const auto coder = CFontCoder::GetFontCoder(name);
            for (enuFontGenPhase phase : {kFontGenConstants, kFontGenGlobals, kFontGenDeclaration}) {
                std::wstring out;
                coder->Encode(phase, font, out, plain, L"");
                if (phase == kFontGenConstants)
                    CheckFullArray(out, 0);
            }
        }
        return 0;
    }
    // Data words in four bytes each, little-endian, below a bound that keeps one input quick.
    if (size > 1 + 4 * 4096)
        return 0;
    std::vector<std::uint32_t> words;
    for (std::size_t i = 1; i + 4 <= size; i += 4)
        words.push_back(data[i] | std::uint32_t(data[i + 1]) << 8 | std::uint32_t(data[i + 2]) << 16 |
                        std::uint32_t(data[i + 3]) << 24);
    static const wchar_t* sets[] = {L"RGB", L"RGB_16", L"RGB_15", L"RGB_8", L"RGB_1", L"RGBA_32", L"RGB_24", L"RGB"};
    const auto manager = CBitmapColorsetMng::GetBmpColorsetMng(sets[(choice >> 4) & 7]);
    CPageObjBitmap bitmap(L"B", true);
    bitmap.LoadBitmapW(words, manager.get());
    const CBmpCoderDefault coder(manager.get());
    for (enuBmpGenPhase phase : {kBmpGenConstants, kBmpGenGlobals, kBmpGenDeclaration}) {
        std::wstring out;
        const CoderResult result = coder.Encode(phase, bitmap, out, full, plain, withDepth, L"");
        if (phase == kBmpGenConstants && result == CoderResult::Done && full) {
            const auto [declared, written] = DeclaredAndWritten(out, 0);
            (void)written;
            CheckFullArray(out, 0);
            const std::uint64_t bytes = coder.GetDataSize(bitmap, withDepth);
            QEFUZZ_CHECK(declared > 0 && bytes % std::uint64_t(declared) == 0, "the array is the announced size");
        }
    }
    return 0;
}
