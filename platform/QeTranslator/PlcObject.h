#pragma once
// Base of every object of the PLC model: a named object with a kind, an owner and the plain fields
// that the editors, the project store and the build read. Also home of the process-wide naming rules
// (case sensitivity, identifier checks, keywords) and of object ids ("kind:module:name#line").
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "QeTranslator/ModelPool.h"
#include "QeTranslator/PlcCodes.h"

class CSourceRef;
namespace plc {
class CPlcObjectVisitor;
}

// Keyword lists handed out by CPlcObject::GetKeywords.
enum TYKEYWD : int {
    TYKEYWD_ALL = 0,        // every reserved word of the language
    TYKEYWD_NOTSYMBOL = 1,  // words that are never a symbol under the caret
    TYKEYWD_TYPES = 2,      // names of the elementary types
    TYKEYWD_BODYSECOND = 3, // words refused in a body in the second pass (after separators)
    TYKEYWD_BODY = 4,       // words refused inside a POU body
};

class CPlcObject {
public:
    // Without a name (each variable makes one for its type): no empty name to hand over.
    explicit CPlcObject(enuPLCObjType kind = PLCOBJ_UNDEF);
    explicit CPlcObject(enuPLCObjType kind, const std::wstring& name);
    explicit CPlcObject(enuPLCObjType kind, std::wstring&& name); // a name made for it: moved once, not twice
    // A name given as bytes, each widened to one character (ASCII as read from a file): made in place, without a
    // wide text of its own first.
    explicit CPlcObject(enuPLCObjType kind, std::string_view bytes);
    CPlcObject(const CPlcObject& other);
    [[gnu::always_inline]] CPlcObject& operator=(const CPlcObject& other)
    {
        // The usual case (a variable's type set from a type kept for its text): the other has a lasting name and
        // nothing else, nor has this object; done here, where it is called.
        if ((other.m_flags & FlagSharedName) && !other.m_description && !m_description && !other.m_extra &&
            !m_extra) {
            if (!(m_flags & FlagSharedName))
                m_ownName.~basic_string();
            m_sharedName = other.m_sharedName;
            m_flags = other.m_flags;
            m_owner = other.m_owner;
            return *this;
        }
        return Assign(other);
    }
    // Here, where it is called: most objects (a project's many variables and their types) have neither a description
    // nor any rarely set field, and many a shared name, and their destruction is the checks of that.
    [[gnu::always_inline]] virtual ~CPlcObject()
    {
        if (!(m_flags & FlagSharedName))
            m_ownName.~basic_string();
    }

    // A project holds hundreds of thousands of model objects: they come from a pool of their own
    // (ModelPool.h) rather than the general heap.
    static void* operator new(std::size_t size) { return plc::model::Allocate(size); }
    static void operator delete(void* place, std::size_t size) noexcept { plc::model::Free(place, size); }
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* place, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
    // The empty text the accessors of texts an object may lack hand out.
    static const std::wstring& EmptyText();

    // ---- process-wide naming rules ----
    static bool GetCaseSensitivity();
    static void SetCaseSensitivity(bool sensitive);
    // A valid identifier that is not a reserved name.
    static bool CheckName(std::wstring_view text);
    // A reference designator: a.b[3].c, located names (%MW1.2), names with subscripts.
    static bool IsValidReferenceName(std::wstring_view text);
    // A reserved word under the project's case rule (case-sensitive projects reserve the upper-case spelling).
    static bool IsKeyword(std::wstring_view text);
    // A keyword that may not name a variable, member, parameter or object ("type" may, in any case).
    static bool IsReservedName(std::wstring_view text);
    static bool CompareStrings(std::wstring_view a, std::wstring_view b);
    static bool CompareName(std::wstring_view a, std::wstring_view b) { return CompareStrings(a, b); }
    bool CompareName(std::wstring_view name) const { return CompareStrings(GetName(), name); }
    // Upper-cased when the project is not case-sensitive, else unchanged.
    static std::wstring CaseTransformString(std::wstring_view text);
    static void ToUpperAscii(std::wstring& text);
    // Null-terminated list of words.
    static const wchar_t* const* GetKeywords(TYKEYWD kind);
    // Ids: kind ":" module ":" object [ "#" line | "^" code reference ] [ "§" marker ].
    // Kind tokens: VAR 2, CREF 4, PRG 8, R10 0x10, LBL 0x20, FB 0x40, FUN 0x80, TASK 0x100, OPR 0x200,
    // BTYPE 0x400, MACRO 0x800, ENUM 0x1000, STRUCT 0x2000, SUBR 0x4000, TYPEDEF 0x8000, METHOD 0x20000,
    // ITF 0x40000, PROTO 0x80000, GROUP 0x100000. Inner objects are named through their owner
    // ("MAIN.x", "Motor.Start", "IRun.Run"); an SFC code object is a place in its POU ("PRG/ACT").
    // Stored files keep ids (block pictures, user folders): the tokens must not change.
    // Object kind of an id's kind token ("PRG", or a whole id "PRG::MAIN"); 0 when unknown.
    static enuPLCObjType GetObjTypeFromSID(std::wstring_view sid);
    static const wchar_t* GetSIDToken(enuPLCObjType kind);
    // Splits "kind:module:object[#line|^coderef]". second receives the tail with its leading '#' or '^'.
    static bool GetSIDInfo(std::wstring_view sid, enuPLCObjType& kind, std::wstring& module, std::wstring& second,
                           std::wstring& name);

    // ---- identity ----
    enuPLCObjType GetObjType() const { return m_kind; }
    bool IsKindOf(std::uint32_t mask) const { return (m_kind & mask) != 0; }
    const std::wstring& GetName() const { return (m_flags & FlagSharedName) ? *m_sharedName : m_ownName; }
    virtual void SetName(const std::wstring& name);
    // Names a copy of a named object before any list holds it. Unlike SetName this is no rename: no list can hold
    // the object under its old name, so the lists' name indexes stay valid (a rename makes every list build its
    // index again at its next lookup). For objects whose SetName does nothing more than name them.
    void NameCopy(const std::wstring& name) { SetOwnName(name); }
    // Grows whenever a named object gets another name; name indexes compare it to know they are stale.
    static std::uint64_t GetRenameStamp();
    CPlcObject* GetOwner() const { return m_owner; }
    // The helper thread of the reader's that made the object (plc::parallel::ThisHelper()); 0: another thread.
    unsigned GetMadeBy() const { return m_madeBy; }
    void SetOwner(CPlcObject* owner) { m_owner = owner; }

    const std::wstring& GetTitle() const;
    void SetTitle(const std::wstring& title);
    const std::wstring& GetDescription() const { return m_description ? m_description->text : EmptyText(); }
    void SetDescription(const std::wstring& description);
    void SetDescription(std::wstring&& description); // a text made for it, taken without a copy
    const std::wstring& GetSourceFileName() const;
    void SetSourceFileName(const std::wstring& name);
    bool IsReadOnly() const { return m_flags & FlagReadOnly; }
    void SetReadOnly(bool on) { SetFlag(FlagReadOnly, on); }
    bool IsHidden() const { return m_flags & FlagHidden; }
    void SetHidden(bool on) { SetFlag(FlagHidden, on); }
    bool IsLibrary() const { return m_flags & FlagLibrary; }
    void SetLibrary(bool on) { SetFlag(FlagLibrary, on); }
    const std::wstring& GetLibraryName() const;
    void SetLibraryName(const std::wstring& name);
    std::time_t GetCreationDate() const { return m_extra ? m_extra->created : 0; }
    void SetCreationDate(std::time_t when) { MakeExtra().created = when; }
    std::time_t GetLastModifiedDate() const { return m_extra ? m_extra->modified : 0; }
    void SetLastModifiedDate(std::time_t when) { MakeExtra().modified = when; }
    const std::wstring& GetVersion() const;
    void SetVersion(const std::wstring& version);
    // Protected (encoded) body.
    bool isEncoded() const { return m_flags & FlagEncoded; }
    void setEncoded(bool on) { SetFlag(FlagEncoded, on); }
    const std::wstring& GetEncodedText() const;
    void SetEncodedText(const std::wstring& text);
    // Line of the file (from 1) where the object's declaration starts: a POU's or interface's header, the
    // entry of a project file; 0 when the object was not read from a file. Messages about the declaration
    // print it.
    int GetHeaderLine() const { return m_extra ? m_extra->headerLine : 0; }
    void SetHeaderLine(int line) { MakeExtra().headerLine = line; }
    // Marker used by the watch resolver; all ones marks a special entry.
    std::uint32_t GetMarker() const { return m_extra ? m_extra->marker : 0; }
    void SetMarker(std::uint32_t marker) { MakeExtra().marker = marker; }
    // The object stands for a pointer operand.
    bool IsReference() const { return m_flags & FlagReference; }
    void SetReference(bool on) { SetFlag(FlagReference, on); }

    // ---- derived facts ----
    bool IsPOU() const { return IsKindOf(PLCOBJ_MASK_POUS); }
    bool IsDefinition() const { return IsKindOf(PLCOBJ_MASK_DEFINITIONS); }
    // An SFC action or transition code: a program owned by another POU.
    bool HasSFCParent() const;
    virtual std::wstring TypeName() const;
    virtual std::wstring GetTooltipInfo() const;
    // The description's first line, marked with "..." when cut.
    std::wstring GetSingleLineDescription() const;
    // Owner chain joined by '/', e.g. "PRG/ACT".
    std::wstring GetFullObjPath() const;
    // Stable id "kind:module:object", with "#line" or "^coderef" when a reference is given.
    virtual std::wstring GetObjectSID(const CSourceRef* ref = nullptr) const;
    const std::wstring& GetModuleName() const;
    void SetModuleName(const std::wstring& module);

    // ---- behaviour ----
    virtual CPlcObject* CreateCopy() const;
    virtual void Accept(plc::CPlcObjectVisitor& visitor);
    // Upper-cases the names inside the object (case-insensitive builds).
    virtual void MakeUpper();

protected:
    // An object made as a part of another one (a variable's type): it was made by the thread that made the whole,
    // which the whole's constructor asked already, and it is named by the empty text that lives as long as the
    // process (EmptyText, shared as AssignLastingName shares), so that its name costs nothing to make, to set over or
    // to destroy.
    struct PartOf {
        unsigned madeBy;
    };
    CPlcObject(enuPLCObjType kind, PartOf whole) noexcept
        : m_kind(kind), m_flags(FlagSharedName), m_madeBy(std::uint8_t(whole.madeBy)), m_sharedName(&EmptyText())
    {}
    // The name part of the id ("POU.var", "FB.method").
    virtual std::wstring GetSIDObjectName() const;
    void SetKind(enuPLCObjType kind) { m_kind = kind; }
    // Sets the name of an object that no list indexes by name (types inside variables).
    void AssignName(const std::wstring& name) { SetOwnName(name); }
    // The same with a text that lives as long as the process (a table of names many objects share): the object
    // and its copies point at it instead of keeping a copy each.
    void AssignLastingName(const std::wstring& lasting);

private:
    enum : std::uint16_t {
        FlagReadOnly = 1,
        FlagHidden = 2,
        FlagLibrary = 4,
        FlagEncoded = 8,
        FlagReference = 16,
        FlagSharedName = 32, // m_sharedName holds the name, else m_ownName
    };
    void SetFlag(std::uint16_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    // Rarely set fields live apart so that the many variables of a project stay small. They come from the model's
    // pool, as the objects do (a project has thousands of them, made and freed with their objects). The texts live
    // apart once more: every POU read from a file gets its header line, few get any of the texts, and six empty
    // texts made and destroyed for each cost more than the line.
    struct Texts {
        std::wstring title, sourceFile, libraryName, version, encodedText, module;
        static void* operator new(std::size_t size);
        static void operator delete(void* place, std::size_t size) noexcept;
    };
    struct Extra {
        std::unique_ptr<Texts> texts; // null: none set
        std::time_t created = 0;
        std::time_t modified = 0;
        std::uint32_t marker = 0;
        int headerLine = 0;
        Extra() = default;
        Extra(const Extra& other);
        ~Extra();
        Extra& operator=(const Extra&) = delete;
        static void* operator new(std::size_t size);
        static void operator delete(void* place, std::size_t size) noexcept;
    };
    struct Description {
        std::wstring text;
        ~Description();
        static void* operator new(std::size_t size);
        static void operator delete(void* place, std::size_t size) noexcept;
    };
    Extra& MakeExtra();
    Texts& MakeTexts();
    // The texts when any was set, else null.
    const Texts* FindTexts() const { return m_extra ? m_extra->texts.get() : nullptr; }
    void SetOwnName(const std::wstring& name);
    // operator= for all but the usual case.
    CPlcObject& Assign(const CPlcObject& other);

    enuPLCObjType m_kind;
    std::uint16_t m_flags = 0;
    std::uint8_t m_madeBy; // the helper thread that made the object (0: another thread)
    union {
        std::wstring m_ownName;
        const std::wstring* m_sharedName;
    };
    std::unique_ptr<Description> m_description; // null: none (most objects have none)
    CPlcObject* m_owner = nullptr;
    std::unique_ptr<Extra> m_extra;
};
