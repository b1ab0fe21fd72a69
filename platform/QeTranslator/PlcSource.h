#pragma once
// The IEC 61131-3 source writer of the object model: every object as IEC text (read back by CPPlcModule)
// and as XML entries of the project's "main" and "lib" sections (read back by the same reader).
//
// Text calls: after each call GetSourceText holds exactly the text of that call, nothing of earlier calls.
// XML calls: the content goes under the element the caller gives; GetSourceText is not touched.
//
// The five switches of SaveVars, in order:
//   skipEmpty    an empty list writes nothing (POU sections); otherwise "VAR_x\nEND_VAR\n" stands alone
//   descriptions each declaration carries its description as {DE:"..."} after the ";"
//   initValues   initial values (":= ...") are written
//   noAddress    "AT %..." locations are left out
//   groups       global variables carry {G:"group"} lines where their group changes
// The switches of SaveFunction / SaveFunctionBlock / SaveProgram (POU, descriptions, body, format switch,
// declarations): descriptions as above; body writes the body text (else an empty body); declarations writes
// the VAR sections. The format switch rewrites FBD, LD and SFC bodies: 1 in their text form, 2 in their XML
// form, 0 as stored (a body that does not read stays as stored). LD2, IL, ST and encoded bodies are
// written as they are. In the IEC text, graphic bodies (FBD, LD, SFC, LD2) are one quoted pragma string
// after the language marker ({BODY:"..."}), so their free texts never reach the IEC tokenizer.
#include <map>
#include <string>
#include <vector>

#include "QeTranslator/PlcObjList.h"

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

class CPlcResource;
class CPlcTask;
class CPlcProgram;
class CPlcFunction;
class CPlcFunctionBlock;
class CPlcMethod;
class CPlcMacro;
class CPlcInterface;
class CPlcMethodPrototype;
class CPlcOperator;
class CPlcVar;
class CPlcVarGroup;
class CPlcModule;
class CPlcImage;

class CPlcSource {
public:
    explicit CPlcSource(bool textOutput = true);

    // Key of protected library bodies; set by the program only when its configured key is not empty.
    static std::wstring s_libPrivateKey;

    const std::wstring& GetSourceText() const { return m_text; }

    // ---- text ----
    // CONFIGURATION name / RESOURCE name ON processor / TASK lines / END_RESOURCE / END_CONFIGURATION.
    void SaveResource(const CPlcResource& resource);
    // sectionCode: PlcSourceVarType (9 writes VAR_TEMP). attribute: for the global sections (codes 1 to 3)
    // only the list's variables of that ATTVAR are written, 3 writes all; POU sections write the whole list.
    // The section keyword comes from the code alone.
    void SaveVars(int sectionCode, const CPlcObjList& list, int attribute, bool skipEmpty, bool descriptions,
                  bool initValues, bool noAddress, bool groups);
    // Every VAR section of a POU, in the order the POU writers use (retained inputs, outputs and locals in
    // sections of their own).
    void SavePOUSections(const CPlcProgram* pou, bool descriptions);
    void SaveFunction(const CPlcFunction* function, bool descriptions, bool body, int formatSwitch, bool declarations);
    void SaveFunctionBlock(const CPlcFunctionBlock* block, bool descriptions, bool body, int formatSwitch,
                           bool declarations);
    void SaveProgram(const CPlcProgram* program, bool descriptions, bool body, int formatSwitch, bool declarations);
    void SaveMacro(const CPlcMacro* macro, bool descriptions, bool body);
    void SaveStructs(const CPlcObjList& list);
    void SaveTypedefs(const CPlcObjList& list);
    void SaveEnums(const CPlcObjList& list);
    void SaveSubranges(const CPlcObjList& list);
    void SaveInterfaces(const CPlcObjList& list);
    // The body of an SFC action or transition code object. withLanguage: a "{CODE:<language>}" line, the
    // body and a final line feed (the form of the SFC code blocks); otherwise the body as stored.
    void WriteCode(const CPlcProgram* program, bool withLanguage);
    // A whole module as a source file: configuration, task bindings, global, retain and constant variables,
    // functions, function blocks, programs, macros, types and interfaces (a convenience for tools and tests;
    // the project store composes its files itself).
    void SaveModule(CPlcModule& module, const CPlcResource* resource);

    // ---- XML entries ----
    void XMLSaveResource(const CPlcResource& resource, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveTask(const CPlcTask* task, pugi::xml_document& doc, pugi::xml_node element);
    // Groups of the list's global variables into "globalVars", "retainVars" and "constantVars" under the
    // element (created when missing): "group name=" holding "var name=" ("const name=" for constants).
    // The list may hold groups or variables.
    void XMLSaveGlobalVarGroups(const CPlcObjList& list, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveStructs(const CPlcObjList& list, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveTypedefs(const CPlcObjList& list, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveEnums(const CPlcObjList& list, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveSubranges(const CPlcObjList& list, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveInterface(const CPlcInterface* itf, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveInterface(const CPlcObjList& list, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveFunction(const CPlcFunction* function, bool descriptions, bool body, pugi::xml_document& doc,
                         pugi::xml_node element, int formatSwitch, const std::vector<CPlcImage*>* images = nullptr,
                         const CPlcImage* icon = nullptr);
    void XMLSaveFunctionBlock(const CPlcFunctionBlock* block, bool descriptions, bool body, pugi::xml_document& doc,
                              pugi::xml_node element, int formatSwitch, const std::vector<CPlcImage*>* images = nullptr,
                              const CPlcImage* icon = nullptr);
    void XMLSaveProgram(const CPlcProgram* program, bool descriptions, bool body, pugi::xml_document& doc,
                        pugi::xml_node element, int formatSwitch);
    void XMLSaveMacro(const CPlcMacro* macro, bool descriptions, bool body, pugi::xml_document& doc,
                      pugi::xml_node element);
    // A "main" (or "lib" when library is set) section element of the whole module under the parent.
    pugi::xml_node XMLSaveModule(CPlcModule& module, const CPlcResource* resource, pugi::xml_node parent,
                                 bool library = false);

    // ---- documents of the properties page ----
    // One "var" element under the element: name, type, address, init value, description, section.
    void XMLWriteVar(const CPlcVar* var, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveProgramForDoc(const CPlcProgram* program, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveFunctionBlockForDoc(const CPlcFunctionBlock* block, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveFunctionForDoc(const CPlcFunction* function, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveOperatorForDoc(const CPlcOperator* op, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveMethodForDoc(const CPlcMethod* method, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveIntfForDoc(const CPlcInterface* itf, pugi::xml_document& doc, pugi::xml_node element);
    void XMLSaveMethodProtForDoc(const CPlcMethodPrototype* prototype, pugi::xml_document& doc, pugi::xml_node element);

    // ---- pieces shared with the declaration text manager ----
    // "name [AT loc] : type [:= init];[ {DE:"..."}]" without indentation or line end.
    static std::wstring DeclarationLine(const CPlcVar& var, bool descriptions, bool initValues, bool noAddress);
    // The type as declared: "INT", "STRING[20]", "ARRAY[0..9] OF @INT".
    static std::wstring DeclTypeText(const CPlcVar& var);
    // Section keyword of a PlcSourceVarType code ("VAR_GLOBAL RETAIN", "VAR CONSTANT", ...).
    static const wchar_t* SectionKeyword(int sectionCode);
    // A pragma string with $-escapes for quotes, dollars and line ends ("$"", "$$", "$N", "$R", "$T").
    static std::wstring QuotePragmaText(const std::wstring& text);
    static std::wstring UnquotePragmaText(std::wstring_view quoted);
    static const wchar_t* LanguageName(int language);
    // Language code of a name ("IL", "ST", "FBD", "LD", "SFC", "LD2", "EMB", "EXT"); -1 when unknown.
    static int LanguageFromName(std::wstring_view name);

private:
    void AppendVars(std::wstring& out, int sectionCode, const CPlcObjList& list, bool skipEmpty, bool descriptions,
                    bool initValues, bool noAddress, bool groups, const wchar_t* indent = L"\t");
    void AppendPOU(std::wstring& out, const CPlcProgram* pou, bool descriptions, bool body, bool declarations,
                   const wchar_t* indent);
    void AppendPOUSections(std::wstring& out, const CPlcProgram* pou, bool descriptions);
    void XMLSavePOU(const CPlcProgram* pou, bool descriptions, bool body, pugi::xml_node element,
                    const std::vector<CPlcImage*>* images, const CPlcImage* icon);
    static void WriteVar(const CPlcVar* var, pugi::xml_node element);
    void XMLSaveVarList(const CPlcObjList& list, pugi::xml_node element, const wchar_t* elementName);

    // The format switch of the current Save*/XMLSave* call.
    struct FormatScope {
        FormatScope(CPlcSource& source, int formatSwitch) : m_source(source) { source.m_formatSwitch = formatSwitch; }
        ~FormatScope() { m_source.m_formatSwitch = 0; }
        CPlcSource& m_source;
    };
    static bool IsGraphicLanguage(int language);
    // The body as the format switch wants it.
    std::wstring BodyText(const CPlcProgram* pou) const;

    std::wstring m_text;
    bool m_textOutput = true;
    int m_formatSwitch = 0;
};
