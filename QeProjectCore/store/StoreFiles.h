#pragma once
// Small file helpers shared by the project store.
#include <string>

namespace qe::store {
// Copies a file over the destination (replacing it); false when the copy failed.
bool CopyFileOver(const std::wstring& source, const std::wstring& destination);
// The file name of a path in either separator form ("/a/b.pll", "C:\\libs\\b.pll").
std::wstring FileNameOf(const std::wstring& path);
} // namespace qe::store
