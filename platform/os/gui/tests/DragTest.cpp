/*
 * Checks both ends of a drag without moving the mouse. The first test inspects the toolkit object
 * built from a DataObject, and the second calls the drop target's OnData directly while a
 * DragSession is open.
 */
#include <gtest/gtest.h>
#include <wx/dataobj.h>

#include "QeTest/GuiTest.h"
#include "os/gui/ClipboardBridge.h"

using namespace qe;

TEST(DragBridge, TheToolkitObjectOffersTextBlocksAndOrigin)
{
    const ClipFormat fbd = RegisterClipboardFormat(L"ClpDragFBD");
    DataObject data;
    data.SetText(CF_UNICODETEXT, L"Netz 1");
    data.SetData(fbd, {1, 2, 3});
    std::unique_ptr<wxDataObject> object = MakeWxDataObject(data);
    // GetAllFormats fills a caller's array without checking its length, so the vector is sized
    // from GetFormatCount first.
    std::vector<wxDataFormat> formats(object->GetFormatCount());
    object->GetAllFormats(formats.data());
    auto offers = [&](const wxString& id) {
        for (const wxDataFormat& f : formats)
            if (f.GetType() == wxDF_PRIVATE && f.GetId() == id)
                return true;
        return false;
    };
    EXPECT_TRUE(object->IsSupported(wxDF_UNICODETEXT));
    EXPECT_TRUE(offers("application/x-qe-ClpDragFBD"));
    EXPECT_TRUE(offers("application/x-qe-origin"));
    const wxDataFormat block("application/x-qe-ClpDragFBD");
    EXPECT_EQ(object->GetDataSize(block), 13u + 3u) << "block header and the three bytes";
}

TEST(DragBridge, OurDropTargetTakesTheDragOfThisProcessAsItIs)
{
    auto dragged = std::make_shared<DataObject>();
    dragged->SetHandle(RegisterClipboardFormat(L"ClpDragPlc"), 0x00100007);
    std::shared_ptr<const DataObject> received;
    CDropTarget target([&](const std::shared_ptr<const DataObject>& data, wxCoord, wxCoord, wxDragResult suggested) {
        received = data;
        return suggested;
    });
    // The session must be open when OnData runs: it is the only link between the dragged object
    // and the target here.
    DragSession::Begin(dragged);
    EXPECT_EQ(target.OnData(5, 5, wxDragCopy), wxDragCopy);
    DragSession::End();
    // Compares pointers, so an equal copy would fail.
    EXPECT_EQ(received, dragged) << "handles included: the same object";
}
