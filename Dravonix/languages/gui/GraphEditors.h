#pragma once
// The graphic editors take their templates' places (the program calls it once before the application runs).
void RegisterGraphEditors();
