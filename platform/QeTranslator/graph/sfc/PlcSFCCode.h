#pragma once
// The SFC body model: networks of steps, transitions (which are also the branches), jumps and wires, and
// the action and transition code objects of the chart (programs owned by the SFC POU). A body is its
// networks followed by one code block per action and transition; the SFC editor, the project tree, the
// rename and the build read and write bodies through CPlcSFCCode. Forms: GRAPHIC_FORMS.md.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/graph/GraphCode.h"

class CPlcProgram;
class CSourceRef;
class CPlcSFCCode;

// Nesting of SFC code in SFC code that a reader follows; deeper is an error.
constexpr int SFCMaxCodeDepth = 32;

// A condition on a transition pin: a text and what it stands for.
class CPlcSFCCondition : public graph::IGraphRecord {
public:
    const wchar_t* RecordTag() const override { return L"condition"; }
    void Exchange(graph::CFieldIO& io) override;
    std::wstring text;
    bool code = false;       // the name of a transition code object
    bool expression = false; // an expression
    bool variable = false;   // a BOOL variable
    bool hidden = false;     // not shown in the chart
};

// Pin of a step, transition or jump: "I<n>" or "O<n>", the number of its wire, its column, conditions.
class CPlcSFCPin : public CPlcGraphElement {
public:
    explicit CPlcSFCPin(bool input = true) : CPlcGraphElement(FBDOBJ_SFCPIN), m_input(input) {}
    const wchar_t* RecordTag() const override { return m_input ? L"input" : L"output"; }
    void Exchange(graph::CFieldIO& io) override;
    void GetChildRecords(std::vector<graph::IGraphRecord*>& children) const override;
    graph::IGraphRecord* NewChildRecord(std::wstring_view tag) override;

    bool IsInput() const { return m_input; }
    const std::wstring& GetPinName() const { return m_pinName; }
    void SetPinName(const std::wstring& name) { m_pinName = name; }
    // Number ("%u") of the wire (kind 101) on the pin; 0 for none.
    std::uint32_t GetReference() const { return m_reference; }
    void SetReference(std::uint32_t wire) { m_reference = wire; }
    int GetColumn() const { return m_column; }
    void SetColumn(int column) { m_column = column; }
    std::vector<std::unique_ptr<CPlcSFCCondition>>& GetConditions() { return m_conditions; }
    const std::vector<std::unique_ptr<CPlcSFCCondition>>& GetConditions() const { return m_conditions; }
    CPlcSFCCondition* AddCondition(const std::wstring& text);

private:
    bool m_input;
    std::wstring m_pinName;
    std::uint32_t m_reference = 0;
    int m_column = 0;
    std::vector<std::unique_ptr<CPlcSFCCondition>> m_conditions;
};

// Common part of steps, transitions and jumps: name (a step's name; a number for the others), position,
// validity and pins.
class CPlcSFCObject : public CPlcGraphElement {
public:
    CPlcSFCObject(int type, const wchar_t* tag) : CPlcGraphElement(type), m_tag(tag) {}
    const wchar_t* RecordTag() const override { return m_tag; }
    void Exchange(graph::CFieldIO& io) override;
    void GetChildRecords(std::vector<graph::IGraphRecord*>& children) const override;
    graph::IGraphRecord* NewChildRecord(std::wstring_view tag) override;

    const std::wstring& GetObjectName() const { return m_objectName; }
    void SetObjectName(const std::wstring& name) { m_objectName = name; }
    // "ACT:Fill", "TR:12", "J:3": the identity that wire ends and code references use.
    std::wstring GetIdentity() const;
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    void SetPosition(int x, int y) { m_x = x, m_y = y; }
    bool IsValid() const { return m_valid; }
    void SetValid(bool on) { m_valid = on; }
    const CPlcObjList& GetInputs() const { return m_inputs; }
    const CPlcObjList& GetOutputs() const { return m_outputs; }
    // Takes ownership.
    CPlcSFCPin* AddPin(bool input, const std::wstring& name);

    // "ACT" 103, "TR" 104, "J" 105; GetObjectTypeFromID answers 0 for any other prefix.
    static const wchar_t* GetObjectTypeID(int type);
    static int GetObjectTypeFromID(std::wstring_view prefix);

protected:
    virtual void ExchangeOwn(graph::CFieldIO& io) { (void)io; }

private:
    const wchar_t* m_tag;
    std::wstring m_objectName;
    int m_x = 0, m_y = 0;
    bool m_valid = true;
    CPlcObjList m_inputs, m_outputs;
};

// A step; its N and P actions are code objects named by their texts.
class CPlcSFCAction : public CPlcSFCObject {
public:
    CPlcSFCAction() : CPlcSFCObject(FBDOBJ_SFCACTION, L"step") {}
    const std::wstring& GetActionN() const { return m_actionN; }
    void SetActionN(const std::wstring& name) { m_actionN = name; }
    const std::wstring& GetActionP() const { return m_actionP; }
    void SetActionP(const std::wstring& name) { m_actionP = name; }
    bool IsInitial() const { return m_initial; }
    void SetInitial(bool on) { m_initial = on; }
    const std::wstring& GetComment() const { return m_comment; }
    void SetComment(const std::wstring& text) { m_comment = text; }

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    std::wstring m_actionN, m_actionP, m_comment;
    bool m_initial = false;
};

// Branch kinds of a transition.
enum class SFCBranchKind : int {
    Simple = 0,
    AlternativeDivergence = 1,
    SimultaneousDivergence = 2,
    AlternativeConvergence = 3,
    SimultaneousConvergence = 4,
};

class CPlcSFCTransition : public CPlcSFCObject {
public:
    CPlcSFCTransition() : CPlcSFCObject(FBDOBJ_SFCTRANSITION, L"transition") {}
    SFCBranchKind GetBranchKind() const { return SFCBranchKind(m_branch); }
    void SetBranchKind(SFCBranchKind kind) { m_branch = int(kind); }

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    int m_branch = 0;
};

class CPlcSFCJump : public CPlcSFCObject {
public:
    CPlcSFCJump() : CPlcSFCObject(FBDOBJ_SFCJUMP, L"jump") {}
    const std::wstring& GetTarget() const { return m_target; }
    // The step the jump leads to (its name becomes the target); null clears it.
    void SetReferencedObject(CPlcSFCAction* step);
    CPlcSFCAction* GetReferencedObject() const { return m_step; }
    // The target by the step's name alone (linked to the step by ResolveReferences).
    void SetTarget(const std::wstring& name)
    {
        m_target = name;
        m_step = nullptr;
    }

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    std::wstring m_target;
    CPlcSFCAction* m_step = nullptr;
};

// A wire: its number (the object name), points and ends {reference: the identity of a step, transition
// or jump; kind: 1 input pin, 2 output pin; name: the pin name}.
class CPlcSFCConnection : public CPlcGraphElement {
public:
    struct End {
        std::wstring reference;
        int kind = 0;
        std::wstring name;
        CPlcSFCObject* object = nullptr; // set by ResolveReferences
    };
    CPlcSFCConnection() : CPlcGraphElement(FBDOBJ_SFCCONNECTION) {}
    const wchar_t* RecordTag() const override { return L"connection"; }
    void Exchange(graph::CFieldIO& io) override;
    std::uint32_t GetNumber() const { return m_number; }
    void SetNumber(std::uint32_t number) { m_number = number; }
    std::vector<std::uint32_t>& GetPoints() { return m_points; }
    End& GetSource() { return m_source; }
    End& GetDestination() { return m_destination; }
    bool IsValid() const { return m_valid; }
    void SetValid(bool on) { m_valid = on; }

private:
    std::uint32_t m_number = 0;
    std::vector<std::uint32_t> m_points;
    End m_source, m_destination;
    bool m_valid = true;
};

class CPlcSFCNetwork : public CPlcObject {
public:
    CPlcSFCNetwork();
    std::uint32_t GetNumber() const { return m_header.order; }
    void SetNumber(std::uint32_t number) { m_header.order = number; }
    int GetFlag() const { return m_header.flag; }
    void SetFlag(int flag) { m_header.flag = flag & 0xFF; }
    const std::wstring& GetLabel() const { return m_header.label; }
    void SetLabel(const std::wstring& label) { m_header.label = label; }
    int GetWidth() const { return m_header.width; }
    int GetHeight() const { return m_header.height; }
    void SetSize(int width, int height) { m_header.width = width, m_header.height = height; }
    bool IsValid() const { return m_header.valid; }
    graph::NetworkHeader& Header() { return m_header; }

    // Takes ownership; files steps, transitions, jumps and connections.
    void AddNetworkObject(CPlcGraphElement* object);
    const CPlcObjList& GetObjects() const { return m_objects; }
    const CPlcObjList& GetSteps() const { return m_steps; }
    const CPlcObjList& GetTransitions() const { return m_transitions; }
    const CPlcObjList& GetJumps() const { return m_jumps; }
    const CPlcObjList& GetConnections() const { return m_connections; }
    CPlcSFCObject* FindByIdentity(std::wstring_view id) const;
    CPlcSFCAction* FindStep(std::wstring_view name) const;

    // Links wire ends to their objects and jumps to their steps; a wire with an end that leads nowhere
    // and a jump to no step are invalid. Answers the network's validity.
    bool ResolveReferences();
    // The network alone in the form the process-wide switch selects.
    std::wstring XMLSerializeToString() const;
    void AppendText(std::wstring& out) const;
    void AppendXml(std::wstring& out) const;

private:
    graph::NetworkHeader m_header;
    CPlcObjList m_objects;
    CPlcObjList m_steps{true}, m_transitions{true}, m_jumps{true}, m_connections{true};
};

// What the SFC editor and the reader hand over: the code with the networks, the action code objects
// and the transition code objects.
class CPlcSFCParsingResult {
public:
    virtual CPlcSFCCode* GetSFCCode() = 0;
    virtual CPlcObjList& GetActions() = 0;
    virtual CPlcObjList& GetTransitions() = 0;
    virtual ~CPlcSFCParsingResult() = default;
};

// The reader's result: owns the code and the code objects.
class CPlcSFCParseResult : public CPlcSFCParsingResult {
public:
    CPlcSFCParseResult();
    ~CPlcSFCParseResult() override;
    CPlcSFCCode* GetSFCCode() override { return m_code.get(); }
    CPlcObjList& GetActions() override { return m_actions; }
    CPlcObjList& GetTransitions() override { return m_transitions; }

private:
    std::unique_ptr<CPlcSFCCode> m_code;
    CPlcObjList m_actions, m_transitions;
};

class CPlcSFCCode : public CPlcGraphCode {
public:
    CPlcSFCCode() = default;
    const CPlcObjList& GetNetworks() const { return m_networks; }
    void AddNetwork(CPlcSFCNetwork* network);
    CPlcSFCNetwork* GetNetwork(std::size_t i) const { return static_cast<CPlcSFCNetwork*>(m_networks[i]); }

    // Reads a body, a snapshot (network texts back to back) or a paste text (a selection and its code
    // blocks), in either form. The code objects are programs owned by program (may be null); a transition
    // code gets a BOOL local of its name. Null with an error text (and its position) on bad input.
    static CPlcSFCParsingResult* Deserialize(std::wstring_view text, CPlcProgram* program, CSourceRef* ref = nullptr,
                                             int* errorPosition = nullptr, std::wstring* error = nullptr);
    // The whole body of the result in the text or the XML form.
    static std::wstring SerializeSFC(CPlcSFCParsingResult& result, bool xml);
    // The networks in text form, with the code blocks of the actions and/or the transitions.
    static std::wstring SerializeSFCwithStepsAndTrans(CPlcSFCParsingResult& result, bool steps, bool transitions);
    // The code block of one action ("\n[INITIAL_]STEP name :\n" ... "END_STEP\n") or transition.
    static std::wstring CodeBlock(const CPlcProgram& code, bool transition, bool initial);

    // A new action or transition code object for program (language 7: not chosen yet).
    static CPlcProgram* NewCodeObject(CPlcProgram* program, const std::wstring& name, bool transition, int language);

private:
    CPlcObjList m_networks;
};

// Names of the hidden members the compiled chart keeps per POU (pouPath: the POU's object path, e.g.
// "Main" or "Main/A1"). Each is an identifier, distinct for every POU path and step, condition or pin,
// and keeps the project's case rule: upper-casing the arguments upper-cases the name.
std::wstring SFCGet_ActiveScheme_VarName(const std::wstring& pouPath);
std::wstring SFCGet_ActionN_VarName(const std::wstring& pouPath, const std::wstring& step);
std::wstring SFCGet_Action_DebugVarName(const std::wstring& pouPath, const std::wstring& step);
std::wstring SFCGet_Transition_DebugVarName(const std::wstring& pouPath, const std::wstring& condition);
std::wstring SFCGet_Expr_VarName(const std::wstring& pouPath, const std::wstring& transition, const std::wstring& pin);
std::wstring SFCGet_Expr_DebugVarName(const std::wstring& pouPath, const std::wstring& transition,
                                      const std::wstring& pin);
