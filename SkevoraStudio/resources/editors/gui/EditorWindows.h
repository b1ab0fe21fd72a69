#pragma once
// The designer's editor windows on wxWidgets: for each document kind with an editor (procedures, global and local
// variables, bitmaps, string table, enumerations, image lists, sets, font styles, expressions) the wx document that
// wraps the toolkit-free document of editors/core and its view: a child frame of the host's MDI frame holding the
// grid control, or the text window for a procedure, or the bitmap drawn in a scrolled window. The plug-in's document
// templates make them through the two factories; a kind without an editor (the page) answers null.
#include <memory>
#include <string>

#include <wx/docview.h>

class CCrystalTextBuffer;
class CILPrintManager;

namespace skevora {

wxDocument* CreateEditorDocument(int kind);
wxView* CreateEditorView(int kind);
// Tells a page's local variables or procedure document the page it belongs to (its title names it); false for a
// document of another kind.
bool SetEditorDocumentPage(wxDocument* document, const std::wstring& page);
// The listing a procedure prints (File > Print, Print Preview): its title above its numbered lines, the project
// and the kind "PROCEDURE" in the page's header.
std::shared_ptr<CILPrintManager> ProcedureListing(const CCrystalTextBuffer& buffer, const std::wstring& title,
                                                  const std::wstring& project = {});

} // namespace skevora
