/*
 * Stores text on the process clipboard under a format, tells whether that format is present and
 * reads the text back.
 */
#include "QeScreenWidgets/PageClipboardData.h"

#include <memory>

namespace skevora {

bool CPageClipboardData::CanPasteClipboard(qe::ClipFormat format) const
{
    return qe::Clipboard::Process().IsFormatAvailable(format);
}

bool CPageClipboardData::CopyDataToClipboard(const wchar_t* text, qe::ClipFormat format)
{
    if (!text)
        return false;
    auto data = std::make_shared<qe::DataObject>();
    data->SetText(format, text);
    qe::Clipboard::Process().SetDataObject(std::move(data));
    return true;
}

std::wstring CPageClipboardData::GetDataFromClipboard(qe::ClipFormat format) const
{
    const std::shared_ptr<const qe::DataObject> data = qe::Clipboard::Process().GetDataObject();
    if (!data)
        return {};
    // Stored empty text gives the same result as a missing format; CanPasteClipboard can tell
    // whether the format is there.
    return data->GetText(format).value_or(std::wstring());
}

} // namespace skevora
