#pragma once
// Printing without a printer, for tests and previews of printouts: every page of the printout goes through
// wx's PostScript printer into a file and ps2pdf (Ghostscript) turns it into a PDF. The native GTK print
// operation is not used: it hangs without a desktop session.
#include <filesystem>
#include <string>

class wxPrintout;

namespace qe {
// A4 portrait. The printout's context has a font before the printout draws anything (the PostScript
// context fails on text without one). False with a reason when printing or the conversion fails.
bool PrintToPdf(wxPrintout& printout, const std::filesystem::path& pdf, std::string* error = nullptr);
} // namespace qe
