#pragma once
// Run-time translation of windows: CDictionaryMng::TranslateDlg and TranslateMenu take a wxObject* - a
// window (dialog, frame, panel), a wxMenu or a wxMenuBar - and this library's adapter walks it. It is
// installed while the library is loaded.
//   dialogs: the title, static texts, buttons, check and radio boxes, group boxes, radio box items and list
//            column headers; never the contents of edit, combo, list or tree controls (user data);
//   menus:   every item, recursively; the text before "\t" is looked up with its "&", the accelerator stays;
//   tabs:    TranslateTabCaptions, each caption cut to 99 characters.
// Without a dictionary (or for texts it does not hold) nothing changes.
class CDictionaryMng;
class wxBookCtrlBase;
class wxObject;

namespace qe {
// Installs the adapter (done when the library loads; harmless to repeat).
void InstallTranslateAdapter();
void TranslateWindow(const CDictionaryMng& dictionary, wxObject* window);
void TranslateMenuObject(const CDictionaryMng& dictionary, wxObject* menu);
void TranslateTabCaptions(const CDictionaryMng& dictionary, wxBookCtrlBase* book);
inline constexpr int kMaxTabCaption = 99;
} // namespace qe
