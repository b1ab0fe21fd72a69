#pragma once
// The designer's "Program options" sheet with its one page "Text Editors" (the procedure editors' font), shown by
// skevora's Build > Options...; OK writes the profile.
class wxWindow;

namespace skevora {

// Runs the sheet modally over the parent; true after OK (the profile written).
bool RunProgramOptions(wxWindow* parent);

} // namespace skevora
