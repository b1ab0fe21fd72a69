#include "QeHmiCodegen/BmpCoder.h"

#include <vector>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/CoderText.h"
#include "QeHmiModel/BitmapColorsetMng.h"
#include "QeHmiModel/PageObjBitmap.h"

using namespace qe::hmicode;

namespace {

constexpr std::size_t kHeaderWords = CPageObjBitmap::HeaderWords;

// The element type of the array: its name, its size in bytes and the hex digits of one item.
struct ElementType {
    const wchar_t* name;
    std::uint32_t bytes;
    int digits;
};

ElementType ElementTypeOfBits(std::uint32_t bits)
{
    if (bits <= 8)
        return {L"BYTE", 1, 2};
    if (bits <= 16)
        return {L"WORD", 2, 4};
    return {L"DWORD", 4, 8};
}

// One header value (width, height, transparent colour, colour depth) as items of the element type, lowest
// part first, then its comment. The last header value of a bitmap without pixels has no comma after it.
void AppendHeaderValue(std::wstring& out, const ElementType& type, std::uint32_t value, const wchar_t* comment,
                       bool last)
{
    const std::size_t items = 4 / type.bytes;
    const std::uint32_t mask = type.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * type.bytes)) - 1;
    for (std::size_t i = 0; i < items; ++i)
        AppendHexItem(out, (value >> (8 * type.bytes * i)) & mask, type.digits);
    if (last)
        out.pop_back();
    out.append(type.bytes == 4 && comment == std::wstring_view(L"(* Color depth *)") ? L"\t\t\t\t" : L"\t\t");
    out.append(comment);
    out.append(L"\n\t\t");
}

// The pixel items: the stored pixels through the set's pixel code, cut to the element size; 1-bit pixels
// packed 8 to a byte, the first in the lowest bit.
std::vector<std::uint32_t> PixelItems(const CBitmapColorsetMng& manager, const std::vector<std::uint32_t>& data,
                                      const ElementType& type, std::uint32_t pixelBits)
{
    const std::size_t count = data.size() - kHeaderWords;
    std::vector<std::uint32_t> items;
    if (pixelBits == 1) {
        items.assign((count + 7) / 8, 0);
        for (std::size_t i = 0; i < count; ++i)
            if (manager.GetPixelCode(data[kHeaderWords + i]) & 1)
                items[i / 8] |= 1u << (i % 8);
        return items;
    }
    const std::uint32_t mask = type.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * type.bytes)) - 1;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(manager.GetPixelCode(data[kHeaderWords + i]) & mask);
    return items;
}

// Every item alone, a line feed after the items number 0, 10, 20 and so on.
void AppendPlain(std::wstring& out, const std::vector<std::uint32_t>& items, int digits)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        AppendHexItem(out, items[i], digits);
        if (i % 10 == 0)
            out.append(L"\n\t\t");
    }
}

// Runs of equal items: a run is written when the value changes (alone when it has one item, else with its
// count), a line feed after every tenth of those; the last item closes the last run.
void AppendRuns(std::wstring& out, const std::vector<std::uint32_t>& items, int digits)
{
    if (items.empty())
        return;
    if (items.size() == 1) {
        AppendHexItem(out, items[0], digits);
        return;
    }
    std::uint32_t run = items[0];
    std::uint64_t count = 0;
    std::uint64_t runsWritten = 0;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        if (items[i] == run) {
            ++count;
            continue;
        }
        if (count == 1)
            AppendHexItem(out, run, digits);
        else
            AppendRepeatedHexItem(out, count, run, digits);
        if (++runsWritten % 10 == 0)
            out.append(L"\n\t\t");
        run = items[i];
        count = 1;
    }
    if (items.back() == run) {
        AppendRepeatedHexItem(out, count + 1, run, digits);
    } else {
        AppendRepeatedHexItem(out, count, run, digits);
        AppendHexItem(out, items.back(), digits);
    }
}

void AppendNameAndPlace(std::wstring& out, const std::wstring& name, const std::wstring& constantDb)
{
    out.append(L"\t").append(name).append(L" ");
    if (!constantDb.empty())
        out.append(L"AT ").append(constantDb).append(L" ");
}

} // namespace

std::unique_ptr<CBmpCoder> CBmpCoder::GetBmpCoder(const std::wstring& name, const CBitmapColorsetMng* manager)
{
    if (manager && (name.empty() || name == L"KALVANI"))
        return std::make_unique<CBmpCoderDefault>(manager);
    return nullptr;
}

std::uint64_t CBmpCoderDefault::GetDataSize(const CPageObjBitmap& bitmap, bool withColourDepth) const
{
    const auto [width, height] = bitmap.GetBmpDim();
    const std::uint64_t pixels = std::uint64_t(std::uint32_t(width)) * std::uint64_t(std::uint32_t(height));
    std::uint64_t bytes = 0;
    switch (bitmap.GetBmpColorDepth()) {
    case 1:
        bytes = (pixels + 7) / 8;
        break;
    case 8:
        bytes = pixels;
        break;
    case 15:
    case 16:
        bytes = 2 * pixels;
        break;
    case 24:
        bytes = 4 * pixels;
        break;
    default:
        ProgramError("BmpCoder", 393);
        return 0;
    }
    return bytes + (withColourDepth ? 16 : 12);
}

CoderResult CBmpCoderDefault::Encode(enuBmpGenPhase phase, const CPageObjBitmap& bitmap, std::wstring& out,
                                     bool fullInCode, bool plainInCode, bool withColourDepth,
                                     const std::wstring& constantDb) const
{
    if (phase != kBmpGenConstants)
        return CoderResult::Done;
    if (!m_manager)
        return CoderResult::NoColorset;
    const std::vector<std::uint32_t>& data = bitmap.GetData();
    const auto [width, height] = bitmap.GetBmpDim();
    if (data.size() < kHeaderWords)
        return CoderResult::BadData;
    if (std::uint32_t(width) != data[0]) {
        ProgramError("BmpCoder", 81);
        return CoderResult::BadData;
    }
    if (std::uint32_t(height) != data[1]) {
        ProgramError("BmpCoder", 84);
        return CoderResult::BadData;
    }
    if (data.size() != std::uint64_t(data[0]) * data[1] + kHeaderWords)
        return CoderResult::BadData;
    // The array is declared by the bitmap's depth and filled by the set's pixel size: they must agree, or
    // the array would hold other than it declares (and the display be told another size).
    const std::uint64_t size = GetDataSize(bitmap, withColourDepth);
    const std::uint32_t pixelBits = m_manager->GetPixelDataBits();
    if (size == 0 || CBitmapColorsetMngRGB(bitmap.GetBmpColorDepth(), false, false).GetPixelDataBits() != pixelBits)
        return CoderResult::BadData;

    AppendNameAndPlace(out, bitmap.GetName(), constantDb);
    if (!fullInCode) {
        out.append(L": ARRAY[ 0..");
        AppendDecimal(out, size - 1);
        out.append(L" ] OF BYTE := ");
        AppendDecimal(out, size);
        out.append(L"(0); { INIT: \"").append(bitmap.GetName()).append(L".plk+12\" }\n");
        return CoderResult::Done;
    }

    std::uint32_t transparent = data[2];
    if (transparent & 0x80000000u)
        transparent = m_manager->GetPixelCode(transparent & 0xFFFFFF) | 0x80000000u;
    const ElementType type = ElementTypeOfBits(pixelBits);
    out.append(L": ARRAY[ 0..");
    AppendDecimal(out, size / type.bytes - 1);
    out.append(L" ] OF ").append(type.name).append(L" :=\n\t\t");

    const bool noPixels = data.size() == kHeaderWords;
    AppendHeaderValue(out, type, data[0], L"(* Bitmap size dim x *)", false);
    AppendHeaderValue(out, type, data[1], L"(* Bitmap size dim y *)", false);
    AppendHeaderValue(out, type, transparent, L"(* Transparency color *)", noPixels && !withColourDepth);
    if (withColourDepth)
        AppendHeaderValue(out, type, m_manager->GetBitColorsDepth(), L"(* Color depth *)", noPixels);

    const std::vector<std::uint32_t> items = PixelItems(*m_manager, data, type, pixelBits);
    const std::size_t pixelText = out.size();
    if (plainInCode)
        AppendPlain(out, items, type.digits);
    else
        AppendRuns(out, items, type.digits);
    TrimItemTail(out, pixelText);
    out.append(L";\n");
    return CoderResult::Done;
}
