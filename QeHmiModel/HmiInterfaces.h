#pragma once
// What the HMI model asks of its owner: the target definition (palette colours, key and action names) and
// the user (a page script that does not compile). The page manager implements and installs them; the model
// never owns them.
#include <string>

class CPlcErrors;

// Turns a palette index of an old page source into the target's colour word.
class CTargetDefIntf {
public:
    virtual ~CTargetDefIntf() = default;
    // The colour word of the palette index; negative when the target has no colour there.
    virtual int GetColorCode(int paletteIndex) = 0;
};

// Names of the target's key codes and action ids.
class CPageCodeActionIntf {
public:
    virtual ~CPageCodeActionIntf() = default;
    virtual std::wstring GetKeyName(int keyCode) = 0;
    virtual std::wstring GetActionName(int actionId) = 0;
    // -1 when no action has that name.
    virtual int GetActionID(const wchar_t* actionName) = 0;
};

namespace qe::hmi {

// Asked when a page's script code does not compile: the errors and the script text, which the user may
// correct in place. True tries again with the (changed) text, false gives up.
class CUserInteraction {
public:
    virtual ~CUserInteraction() = default;
    virtual bool RetryScript(CPlcErrors& errors, std::wstring& scriptText) = 0;
};

// Installs the callback of the whole HMI model (null removes it); answers the previous one.
CUserInteraction* SetUserInteraction(CUserInteraction* interaction);
CUserInteraction* GetUserInteraction();

} // namespace qe::hmi
