#pragma once
// Small builders of graphic bodies for the rename and find tests.
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

// An FBD or LD element added to the network: its identity, typed text and instance name.
inline CPlcFBDElement* Element(CPlcFBDNetwork& network, int type, const wchar_t* id, const wchar_t* text,
                               const wchar_t* instance = L"")
{
    CPlcFBDElement* element = NewFBDElement(type);
    element->SetIdentity(id);
    element->SetText(text);
    element->SetInstance(instance);
    network.AddNetworkObject(element);
    return element;
}
