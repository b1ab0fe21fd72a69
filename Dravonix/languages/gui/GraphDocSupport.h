#pragma once

// What the FBD and LD documents share when they open a body: the main frame that knows the project's
// objects, the test of a document path's suffix, the POU kinds a graphic body belongs to, and reading a
// plain body file. Internal to the graphic language documents.

#include <string>

class CMainFrame;
class CPlcObject;

namespace graphdoc {

// The IDE's main frame, or null when the documents run without one (tests).
CMainFrame* MainFrame();

// The project object a document path names, or null without a main frame or such an object.
CPlcObject* ObjectOfDocPath(const std::wstring& path);

// True when `text` ends with `tail`, letters compared without case.
bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail);

// Programs, function blocks, functions and methods: the objects whose body is a graphic network list.
bool IsPouKind(const CPlcObject& object);

// Reads a whole file as UTF-8 into `text`; false when it cannot be opened.
bool ReadUtf8File(const std::wstring& path, std::wstring& text);

} // namespace graphdoc
