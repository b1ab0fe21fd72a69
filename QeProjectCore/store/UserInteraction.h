#pragma once
// How the project store and the communication side talk to the user: implemented by the project manager,
// which asks the IDE or, in a command-line build, answers by itself.
#include <string>

class CUserInteraction {
public:
    virtual ~CUserInteraction() = default;
    // A question or message; flags and answer are those of a message box (MB_* and ID* values).
    virtual int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags) = 0;
    // A line for the output pane.
    virtual void Print(const std::wstring& text) = 0;
    // False in a command-line build: nobody is there to answer a question.
    virtual bool IsInteractive() = 0;
};
