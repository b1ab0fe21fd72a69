#pragma once
// What the SFC property dialogs and the code type dialog ask of the SFC document. The SFC document implements
// it; the tests give a double over the engine's code lists.
#include <string>

class CGraphBlockList;
class CNetworkWnd;
class CPlcObject;
class CPlcObjList;
class CPrjManager;
class CSFCGraphBlock;

class CSFCDocIntf {
public:
    virtual ~CSFCDocIntf() = default;

    // The chart's action and transition code objects (the engine's lists); null without an engine.
    virtual CPlcObjList* GetActions() = 0;
    virtual CPlcObjList* GetTransitions() = 0;
    // Whether a new action or transition code may take the name: 0 free; 1 in use (the POU's own name when
    // refusePouName, an action or transition code, a symbol of the POU or the project); 2 not a valid name;
    // -1 without an engine.
    virtual int CheckCodeName(const std::wstring& name, bool refusePouName) = 0;
    // The chart object of that name (case-sensitive) in the engine's first network, or null.
    virtual CSFCGraphBlock* FindElement(const std::wstring& name) = 0;
    // The blocks of a network of the chart (the jump dialog lists the steps among them); null for none.
    virtual CGraphBlockList* GetBlockList(CNetworkWnd* network) = 0;
    // The edited POU and its name.
    virtual CPlcObject* GetPou() = 0;
    virtual std::wstring GetPouName() = 0;
    // A new list of the POU's local variables, owned by the caller.
    virtual CPlcObjList* MakeLocalVarList() = 0;
    // The project manager (the open project's kind and options; the object browser's symbols); may be null.
    virtual CPrjManager* GetPrjManager() = 0;
};
