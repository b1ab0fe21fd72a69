#pragma once
// A headless edit view for the tests: an 800 x 240 client, fonts measured by the recording context's
// fixed-pitch model (a 10-pixel font: characters 6 pixels wide, rows 12 pixels high), messages and replace
// dialogs answered by the test.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "text/core/EditView.h"
#include "text/core/FindLogic.h"

class CTestEditView : public CCrystalEditView {
public:
    CTestEditView()
    {
        qe::LOGFONT font;
        font.lfHeight = -10;
        std::wcscpy(font.lfFaceName, L"Courier");
        SetTextFont(font);
    }
    qe::CSize ClientSize() const override { return size; }
    void ShowMessage(const std::wstring& text) override { messages.push_back(text); }
    void RunReplaceDialog(CEditReplaceLogic& logic) override
    {
        if (replaceDialog)
            replaceDialog(logic);
    }
    DropEffect RunDragDrop(const std::wstring& text) override { return dragDrop ? dragDrop(text) : DropEffect::None; }

    // Places the cursor and an empty selection.
    void Place(int x, int y)
    {
        SetCursorPos(CTextPosition(x, y));
        SetAnchor(CTextPosition(x, y));
        SetSelection(CTextPosition(x, y), CTextPosition(x, y));
    }
    void Select(CTextPosition start, CTextPosition end)
    {
        SetAnchor(start);
        SetCursorPos(end);
        SetSelection(start, end);
    }
    void Type(const std::wstring& text)
    {
        for (wchar_t c : text)
            OnChar(c == L'\n' ? L'\r' : c);
    }

    qe::CSize size{800, 240};
    std::vector<std::wstring> messages;
    std::function<void(CEditReplaceLogic&)> replaceDialog;
    std::function<DropEffect(const std::wstring&)> dragDrop;
};

// A buffer with the lines and a test view attached.
struct ViewFixture {
    explicit ViewFixture(const std::wstring& text)
    {
        buffer.LoadFromString(text);
        view.AttachBuffer(&buffer);
    }
    std::wstring Text() const { return buffer.GetAllText(CCrystalTextBuffer::LF); }
    CCrystalTextBuffer buffer;
    CTestEditView view;
};
