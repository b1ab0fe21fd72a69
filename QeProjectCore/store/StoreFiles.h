#pragma once
// Small file helpers shared by the project store.
#include <string>

namespace qe::store {
// Copies a file over the destination (replacing it); false when the copy failed.
bool CopyFileOver(const std::wstring& source, const std::wstring& destination);
// The file name of a path in either separator form ("/a/b.pll", "C:\\libs\\b.pll").
std::wstring FileNameOf(const std::wstring& path);
// The encoding a text file of ours is written in: Windows-1252 when every character fits, else UTF-8 with
// a mark, so that no character is lost.
int TextFileType(const std::wstring& text);
// A library of the custom library extension: a password-protected archive holding the library text.
bool IsCustomLibrary(const std::wstring& path);
// Writes a library text in the form its extension asks: an archive for a custom library, else a text file
// (Windows-1252 when every character fits, else UTF-8 with a mark). False when the write failed.
bool WriteLibraryText(const std::wstring& path, const std::wstring& text);
} // namespace qe::store
