/*
 * Carries data objects between the process clipboard, the desktop clipboard and drags. A change of
 * the process clipboard reaches Mirror on the main thread, which writes the wx form of the data to
 * the desktop; ImportDesktopClipboard goes the other way and records what it brought in, so that
 * Mirror does not send it back. Both directions pass through lists of DesktopEntry. Drags use the
 * same conversions, except that a drop from this process gets the dragged object itself.
 */
#include "os/gui/ClipboardBridge.h"

#include <mutex>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "os/ClipboardTransfer.h"
#include "os/Utf8.h"

namespace qe {
namespace {
struct BridgeState {
    // Zero means no listener is installed. Used without the lock, by the install and remove calls
    // only.
    int listener = 0;
    // The data object we took from the desktop: not mirrored back.
    std::shared_ptr<const DataObject> imported;
    // True while a Mirror call waits in the event queue, so a run of changes from other threads
    // queues one call. Guarded by the lock, as is the imported object.
    bool mirrorQueued = false;
    std::mutex lock;
};
BridgeState& State()
{
    static BridgeState state;
    return state;
}

wxDataFormat FormatOf(const std::string& mime)
{
    return wxDataFormat(wxString::FromUTF8(mime));
}

// Takes the clipboard's content at the time it runs, not at the time it was queued. The lock is
// released before the desktop clipboard is opened, so threads announcing a change do not wait for
// it.
void Mirror()
{
    BridgeState& s = State();
    std::shared_ptr<const DataObject> data = Clipboard::Process().GetDataObject();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.mirrorQueued = false;
        if (!data || data->IsEmpty() || data == s.imported)
            return; // an emptied process clipboard leaves the desktop's content
    }
    if (!wxTheClipboard->Open())
        return;
    // The wx clipboard takes ownership of the object passed to SetData, hence the release.
    wxTheClipboard->SetData(MakeWxDataObject(*data).release());
    wxTheClipboard->Close();
}

void OnProcessClipboardChanged()
{
    if (wxIsMainThread()) {
        Mirror();
        return;
    }
    BridgeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Without an application object nothing can be queued; the flag then stays false, so a later
    // change can still queue the call.
    if (!s.mirrorQueued && wxTheApp) {
        s.mirrorQueued = true;
        wxTheApp->CallAfter(&Mirror);
    }
}

// The caller must have opened wxTheClipboard. No value means the format could not be read, while
// an empty vector means it was there with no bytes.
std::optional<std::vector<std::uint8_t>> ReadCustom(const std::string& mime)
{
    wxCustomDataObject object(FormatOf(mime));
    // Right after another owner takes the selection, IsSupported may still say no while GetData works.
    if (!wxTheClipboard->GetData(object))
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(object.GetData());
    return std::vector<std::uint8_t>(bytes, bytes + object.GetSize());
}

// Entries of a wx data object, for the formats it received.
std::vector<DesktopEntry> EntriesOf(wxDataObjectComposite& composite)
{
    // Yields one entry at most, for the format that was received. Text is named by the constant,
    // since only a custom format has an id string to read.
    std::vector<DesktopEntry> entries;
    const wxDataFormat received = composite.GetReceivedFormat();
    wxDataObjectSimple* simple = composite.GetObject(received);
    if (!simple)
        return entries;
    if (auto* text = dynamic_cast<wxTextDataObject*>(simple)) {
        const std::string utf8 = text->GetText().utf8_string();
        entries.push_back({kTextMimeType, std::vector<std::uint8_t>(utf8.begin(), utf8.end())});
    } else if (auto* custom = dynamic_cast<wxCustomDataObject*>(simple)) {
        const auto* bytes = static_cast<const std::uint8_t*>(custom->GetData());
        entries.push_back(
            {received.GetId().utf8_string(), std::vector<std::uint8_t>(bytes, bytes + custom->GetSize())});
    }
    return entries;
}
} // namespace

std::unique_ptr<wxDataObject> MakeWxDataObject(const DataObject& data)
{
    auto composite = std::make_unique<wxDataObjectComposite>();
    // The exported entries are made with this process's token, which ImportDesktopClipboard later
    // compares to recognise our own copy. The composite owns the objects added to it.
    for (DesktopEntry& entry : ExportDataObject(data, ProcessOriginToken())) {
        if (entry.mimeType == kTextMimeType) {
            composite->Add(new wxTextDataObject(wxString::FromUTF8(reinterpret_cast<const char*>(entry.bytes.data()),
                                                                   entry.bytes.size())),
                           true);
            continue;
        }
        auto* custom = new wxCustomDataObject(FormatOf(entry.mimeType));
        // SetData copies the bytes, so the entry may go away with the loop.
        custom->SetData(entry.bytes.size(), entry.bytes.data());
        composite->Add(custom);
    }
    return composite;
}

void InstallClipboardBridge()
{
    BridgeState& s = State();
    if (s.listener)
        return;
    s.listener = Clipboard::Process().AddListener(&OnProcessClipboardChanged);
}

void RemoveClipboardBridge()
{
    BridgeState& s = State();
    if (s.listener)
        Clipboard::Process().RemoveListener(s.listener);
    s.listener = 0;
}

bool ImportDesktopClipboard()
{
    Clipboard& process = Clipboard::Process();
    // If the desktop clipboard cannot be opened, the process clipboard stays as it is and the
    // answer tells whether it holds an object.
    if (!wxTheClipboard->Open())
        return process.GetDataObject() != nullptr;
    std::vector<DesktopEntry> entries;
    const auto origin = ReadCustom(kOriginMimeType);
    // An equal token means this process wrote the desktop's content. Nothing more is read then,
    // and the process clipboard is kept unconverted.
    const bool ours = origin && OriginFromBytes(*origin) == ProcessOriginToken();
    if (!ours) {
        wxTextDataObject text;
        if (wxTheClipboard->GetData(text)) {
            const std::string utf8 = text.GetText().utf8_string();
            entries.push_back({kTextMimeType, std::vector<std::uint8_t>(utf8.begin(), utf8.end())});
        }
        for (ClipFormat format : RegisteredClipboardFormats()) {
            const std::string mime = Utf8FromWide(ClipboardMimeType(format));
            if (auto bytes = ReadCustom(mime))
                entries.push_back({mime, std::move(*bytes)});
        }
    }
    wxTheClipboard->Close();
    if (ours)
        return process.GetDataObject() != nullptr;
    std::shared_ptr<const DataObject> imported = ImportDesktopEntries(entries, ProcessOriginToken());
    if (imported->IsEmpty())
        imported = nullptr;
    {
        // Must be recorded before SetDataObject below: the change announced there leads to Mirror,
        // which would otherwise take the object for a new copy and replace the other program's
        // desktop content with it. An import that came out empty is stored as null, and the
        // process clipboard is emptied.
        BridgeState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.imported = imported;
    }
    if (imported)
        process.SetDataObject(imported);
    else
        process.Empty();
    return imported != nullptr;
}

wxDragResult DoDragDrop(wxWindow* source, std::shared_ptr<const DataObject> data, int flags)
{
    if (!data)
        return wxDragNone;
    // Declared before the drop source, which only refers to the data object, so it is destroyed
    // after it.
    std::unique_ptr<wxDataObject> object = MakeWxDataObject(*data);
    // The session has to be open before DoDragDrop, which returns only when the drag is over: a
    // drop on one of our windows runs OnData inside that call.
    DragSession::Begin(data);
    wxDropSource drag(*object, source);
    const wxDragResult result = drag.DoDragDrop(flags);
    DragSession::End();
    return result;
}

namespace {
// The list of formats is fixed when the target is built; one registered later is not accepted by
// it. The first registered format is the preferred one, or text if none is registered.
wxDataObjectComposite* MakeDropObject()
{
    auto* composite = new wxDataObjectComposite();
    for (ClipFormat format : RegisteredClipboardFormats())
        composite->Add(new wxCustomDataObject(FormatOf(Utf8FromWide(ClipboardMimeType(format)))),
                       composite->GetFormatCount() == 0);
    composite->Add(new wxTextDataObject());
    return composite;
}
} // namespace

CDropTarget::CDropTarget(OnDrop onDrop) : wxDropTarget(MakeDropObject()), m_onDrop(std::move(onDrop)) {}

wxDragResult CDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult suggested)
{
    // Checked before GetData, so a drag of our own skips the conversion to entries and back.
    if (std::shared_ptr<const DataObject> own = DragSession::Current())
        return m_onDrop(own, x, y, suggested);
    // GetData fills the composite with the dropped data; before it there is nothing to read.
    if (!GetData())
        return wxDragNone;
    // The cast relies on the constructor having passed a composite from MakeDropObject. Giving
    // this target another kind of data object would break it.
    auto* composite = static_cast<wxDataObjectComposite*>(GetDataObject());
    std::shared_ptr<const DataObject> imported = ImportDesktopEntries(EntriesOf(*composite), ProcessOriginToken());
    if (imported->IsEmpty())
        return wxDragNone;
    return m_onDrop(imported, x, y, suggested);
}
} // namespace qe
