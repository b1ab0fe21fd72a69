#pragma once
// Common ground of the graphic body models (FBD, LD, LD2, SFC): the type codes of every element, the
// process-wide switch between the text and the XML form of the element writers, and the record machinery
// that gives every element both forms from one list of fields (see GRAPHIC_FORMS.md for the forms).
//
// Every element is a record: a tag, a list of named fields and child records. One Exchange function per
// class names the fields; the same function writes the text form, writes the XML form and reads both
// back, so the two forms can never drift apart. Readers stop with an error text, never a crash: records
// nest at most GraphMaxDepth deep, numbers are range-checked, unknown tags are errors.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"

#include <pugixml.hpp>

// Type codes of the graphic elements (the editors share them).
enum FBDObjType : int {
    FBDOBJ_NONE = 0,
    FBDOBJ_NETWORK = 1,
    FBDOBJ_FUNCTIONBLOCK = 2,
    FBDOBJ_FUNCTION = 3,
    FBDOBJ_VARIABLE = 4,
    FBDOBJ_CONST = 5,
    FBDOBJ_CROSS = 6,
    FBDOBJ_CONNECTION = 7,
    FBDOBJ_PIN = 9, // LD2 pins
    FBDOBJ_OPERATOR = 10,
    FBDOBJ_RETURN = 11,
    FBDOBJ_JUMP = 12,
    FBDOBJ_COMMENT = 14,
    FBDOBJ_LDNETWORK = 15,
    FBDOBJ_POWERRAIL = 16,
    FBDOBJ_CONTACT = 17,
    FBDOBJ_COIL = 18,
    FBDOBJ_ASSIGNMENT = 19,
    FBDOBJ_SERIES = 20,
    FBDOBJ_PARALLEL = 21,
    FBDOBJ_TMPVAR = 22,
    FBDOBJ_EXPRESSION = 23,
    FBDOBJ_METHOD = 24,
    FBDOBJ_SFCNETWORK = 100,
    FBDOBJ_SFCCONNECTION = 101,
    FBDOBJ_SFCPIN = 102,
    FBDOBJ_SFCACTION = 103,
    FBDOBJ_SFCTRANSITION = 104,
    FBDOBJ_SFCJUMP = 105,
};

class CPlcGraphElement;

namespace graph {

// Records nest at most this deep (a network counts as one level); deeper input is an error.
constexpr int GraphMaxDepth = 200;

// The fields of one record, written or read. Writers skip fields at their default (empty, 0, false);
// a reader leaves a missing field at the value the object already has.
class CFieldIO {
public:
    enum class Mode { Text, Xml, Collect, Read };
    explicit CFieldIO(Mode mode, std::wstring* out = nullptr) : m_mode(mode), m_out(out) {}
    // Reading the fields of a text-form record, or the attributes of an XML element.
    explicit CFieldIO(const std::vector<std::pair<std::wstring_view, std::wstring_view>>& fields)
        : m_mode(Mode::Read), m_out(nullptr), m_fields(&fields)
    {}
    explicit CFieldIO(pugi::xml_node node) : m_mode(Mode::Read), m_out(nullptr), m_node(node) {}

    bool Reading() const { return m_mode == Mode::Read; }
    void Str(const wchar_t* key, std::wstring& value);
    void Int(const wchar_t* key, int& value, int min = INT32_MIN, int max = INT32_MAX);
    void UInt(const wchar_t* key, std::uint32_t& value);
    void Bool(const wchar_t* key, bool& value);
    // Points packed as signed 16-bit x (low half) and y (high half); written as "x,y x,y".
    void Points(const wchar_t* key, std::vector<std::uint32_t>& points);

    // Collect: the fields written.
    std::vector<std::pair<std::wstring, std::wstring>>& Pairs() { return m_pairs; }
    // The first error met while reading; empty when none.
    const std::wstring& Error() const { return m_error; }
    void SetError(const std::wstring& error)
    {
        if (m_error.empty())
            m_error = error;
    }

private:
    void Put(const wchar_t* key, std::wstring_view value);
    void PutNumber(const wchar_t* key, long long value);
    // Reading: the value of a field; false when the record has none.
    bool Find(const wchar_t* key, std::wstring_view& value);

    Mode m_mode;
    std::wstring* m_out;
    std::vector<std::pair<std::wstring, std::wstring>> m_pairs;
    const std::vector<std::pair<std::wstring_view, std::wstring_view>>* m_fields = nullptr;
    pugi::xml_node m_node;
    std::wstring m_scratch; // an XML value in wide characters
    std::wstring m_error;
};

// An element of a body in its serialised form.
class IGraphRecord {
public:
    virtual ~IGraphRecord() = default;
    // Element name of the XML form and word of the text form.
    virtual const wchar_t* RecordTag() const = 0;
    virtual void Exchange(CFieldIO& io) = 0;
    // The child records, in writing order.
    virtual void GetChildRecords(std::vector<IGraphRecord*>& children) const { (void)children; }
    // Reading: a new child record for the tag, owned by this record; null for a tag it does not take.
    virtual IGraphRecord* NewChildRecord(std::wstring_view tag)
    {
        (void)tag;
        return nullptr;
    }
};

// ---- writers: a record and its children (XML: element; text: "@" + depth dots + tag + fields lines)
void WriteRecordText(IGraphRecord& record, std::wstring& out, int depth = 0);
void WriteRecordXml(IGraphRecord& record, std::wstring& out);
// Into a DOM element (the editors' clipboard envelopes).
void WriteRecordDom(IGraphRecord& record, pugi::xml_node parent);

// ---- escaping
// A text field value: "..." with $", $$, $N, $R, $T and $hh (other control characters).
void AppendQuoted(std::wstring& out, std::wstring_view value);
// Reads a quoted value at text[pos] (pos on the opening quote); pos moves past the closing quote.
bool ReadQuoted(std::wstring_view text, std::size_t& pos, std::wstring& value);
// XML attribute or character data escaping. Control characters other than tab, line feed and carriage
// return cannot stand in XML 1.0: they become U+FFFD (the text form keeps them).
void AppendXmlEscaped(std::wstring& out, std::wstring_view value, bool attribute);
// Character data in CDATA sections ("]]>" split across two sections).
void AppendCData(std::wstring& out, std::wstring_view value);

// ---- networks: common fields and the envelope of both forms
struct NetworkHeader {
    std::uint32_t order = 0;
    int width = 0;
    int height = 0;
    bool valid = true;
    std::wstring label;
    int flag = 0; // SFC networks: the editor's flag byte
};
// "$N:<order>^ <w>,<h>[ error=1][ label="..."][ flag=n]\n"
void WriteNetworkHeaderText(const NetworkHeader& header, std::wstring& out);
// "<network order="N:<order>" width=".." height=".." error=".." label=".."[ flag="n"]>"
void WriteNetworkHeaderXml(const NetworkHeader& header, std::wstring& out, bool selfClose);

// A parsed text-form element: views into the body text (or into its network's strings when a value had
// escapes), so that reading allocates little.
struct RawRecord {
    std::wstring_view tag;
    std::vector<std::pair<std::wstring_view, std::wstring_view>> fields;
    std::vector<RawRecord> children;
};
// One element of a network in either form: a text record or an XML element (read in place).
struct RawItem {
    std::wstring tag;
    const RawRecord* text = nullptr;
    pugi::xml_node xml;
    // A field's value; empty when absent.
    std::wstring Field(const wchar_t* key) const;
};
struct RawNetwork {
    NetworkHeader header;
    std::vector<RawItem> items;
    std::vector<RawRecord> records;   // text form
    std::deque<std::wstring> strings; // unescaped values of the text form
};
// An XML element kept apart from its document (the SFC code elements).
struct OwnedRecord {
    std::vector<std::pair<std::wstring, std::wstring>> fields; // attributes, and "#text" for the content
};
// Takes one network as soon as it is read (root: the XML root element's name, empty for a text network or
// a bare "network" element); false with an error text stops the reading.
using NetworkSink = std::function<bool(RawNetwork& network, const std::wstring& root, std::wstring& error)>;
// Reads networks in either form: text networks back to back, or XML with "network" elements at the top
// level or under root elements (several roots back to back too; the roots' names are returned in roots).
// rest receives the text after the last text network (SFC code blocks); for XML the roots' "code"
// children go to codeRecords. False with an error text.
bool ReadNetworks(std::wstring_view text, const NetworkSink& sink, std::wstring& error,
                  std::vector<std::wstring>* roots = nullptr, std::wstring_view* rest = nullptr,
                  std::vector<OwnedRecord>* codeRecords = nullptr);
// Fills a record from its raw form (fields, then children by tag; at most GraphMaxDepth deep). False with
// an error text.
bool FillRecord(IGraphRecord& record, const RawItem& raw, std::wstring& error, int depth = 0);
bool FillRecord(IGraphRecord& record, pugi::xml_node node, std::wstring& error, int depth = 0);

// A network: header, element records (the list holds CPlcGraphElement objects), end ("$E" or
// "</network>"); SerializeNetwork takes the form from the process-wide switch.
void AppendNetworkText(const NetworkHeader& header, const CPlcObjList& elements, std::wstring& out);
void AppendNetworkXml(const NetworkHeader& header, const CPlcObjList& elements, std::wstring& out);
std::wstring SerializeNetwork(const NetworkHeader& header, const CPlcObjList& elements);
// Reading a body: a root (empty for a bare network) must be one of the allowed names.
bool TakeRoot(const std::wstring& root, std::initializer_list<const wchar_t*> allowed, std::wstring& error);
// Makes the network's elements: make gives a new element, already in the network, for a tag (null for a tag
// the body kind does not know), which is then filled.
bool FillElements(const RawNetwork& raw, const std::function<CPlcGraphElement*(const std::wstring& tag)>& make,
                  std::wstring& error);

// The form of a body text: true when it is XML (first non-blank character '<').
bool LooksLikeXml(std::wstring_view text);

} // namespace graph

// Base of the body codes. The switch selects the form of an element's own Serialize() (editor copies);
// whole-body writers take the form from their argument.
class CPlcGraphCode : public CPlcObject {
public:
    CPlcGraphCode() = default;
    static void SetXML(bool xml) { s_xml.store(xml, std::memory_order_relaxed); }
    static bool IsXML() { return s_xml.load(std::memory_order_relaxed); }

private:
    static std::atomic<bool> s_xml;
};

// An element of a graphic body: a model object that is also a record.
class CPlcGraphElement : public CPlcObject, public graph::IGraphRecord {
public:
    explicit CPlcGraphElement(int type) : m_type(type) {}
    int GetType() const { return m_type; }
    // The element alone in the form the process-wide switch selects.
    std::wstring Serialize();

private:
    int m_type;
};
