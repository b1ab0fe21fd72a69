// The plain exports of the page import library, for outside callers that load it by name and call by name:
// they create page import objects, fill them and save them. Objects are named by a 32-bit handle; every
// export takes and returns Variants by value. A wrong argument type or a handle that names no object answers
// VT_BOOL false and changes nothing; nothing is thrown across the boundary (a failed allocation answers
// false too).
#include <cstdint>
#include <map>
#include <memory>

#include "QeBase/FileManager.h"
#include "QeScreenImport/PagImpFile.h"
#include "os/Variant.h"

using qe::Variant;

namespace {

// The library-wide handle map; it owns the objects. Calls must not overlap (the caller's thread only).
class HandleMap {
public:
    std::uint32_t Add(std::unique_ptr<CPagImpFile> object)
    {
        // Handles count up from 1; after a wrap the next free one is taken, so live handles stay distinct.
        while (m_next == 0 || m_objects.contains(m_next))
            ++m_next;
        const std::uint32_t handle = m_next++;
        m_objects.emplace(handle, std::move(object));
        return handle;
    }
    CPagImpFile* Find(const Variant& handle) const
    {
        auto it = m_objects.find(handle.GetRawValue32());
        return it == m_objects.end() ? nullptr : it->second.get();
    }
    bool Remove(const Variant& handle) { return m_objects.erase(handle.GetRawValue32()) != 0; }
    void Clear() { m_objects.clear(); }

private:
    std::map<std::uint32_t, std::unique_ptr<CPagImpFile>> m_objects;
    std::uint32_t m_next = 1;
};

HandleMap& Handles()
{
    static HandleMap map;
    return map;
}

bool IsText(const Variant& v)
{
    return v.Type() == qe::VT_BSTR;
}

bool IsFlag(const Variant& v)
{
    return v.Type() == qe::VT_BOOL;
}

bool FlagValue(const Variant& v)
{
    return v.Type() == qe::VT_BOOL && v.GetBoolValue() == qe::VARIANT_TRUE;
}

bool IsUnsignedType(const Variant& v)
{
    const qe::VARTYPE t = v.Type();
    return t == qe::VT_UI1 || t == qe::VT_UI2 || t == qe::VT_UI4 || t == qe::VT_UI8 || t == qe::VT_UINT;
}

// The number of pairs a count asks for: 0 for a count of 0 or less; an unsigned count keeps its whole value
// (a VT_UI8 above 2^63 is huge, not negative).
std::uint64_t PairCount(const Variant& count)
{
    if (IsUnsignedType(count))
        return count.GetUInt();
    return count.GetInt() <= 0 ? 0 : static_cast<std::uint64_t>(count.GetInt());
}

// An array of Variant elements holding at least count of them: anything else cannot give count pairs.
bool IsVariantArray(const Variant& v, std::uint64_t count)
{
    const qe::SafeArray* array = v.IsArray() ? v.GetArray() : nullptr;
    return array && array->ElementType() == qe::VT_VARIANT && count <= array->Size();
}

// Runs the body and turns anything it throws into false.
template <class Body> Variant Guarded(Body body)
{
    try {
        return body();
    } catch (...) {
        return Variant::FromBool(false);
    }
}

} // namespace

extern "C" {

// Deletes every object of the handle map; the host's value is not used. Always 1.
__attribute__((visibility("default"))) int Init(std::intptr_t /*host*/)
{
    Handles().Clear();
    return 1;
}

// VT_UI4 handle of a new, empty page import object.
__attribute__((visibility("default"))) Variant PagImpFile_New()
{
    return Guarded([] { return Variant::FromUInt(qe::VT_UI4, Handles().Add(std::make_unique<CPagImpFile>())); });
}

// True when the handle named an object, which is deleted.
__attribute__((visibility("default"))) Variant PagImpFile_Delete(Variant handle)
{
    return Variant::FromBool(Handles().Remove(handle));
}

// VT_BSTR ".pagimp".
__attribute__((visibility("default"))) Variant PagImpFile_FileExt()
{
    return Guarded([] { return Variant(L".pagimp"); });
}

__attribute__((visibility("default"))) Variant PagImpFile_SetPlcVariables(Variant handle, Variant declarations)
{
    return Guarded([&] {
        CPagImpFile* file = Handles().Find(handle);
        if (!file || !IsText(declarations))
            return Variant::FromBool(false);
        file->SetPlcVariables(declarations.GetText());
        return Variant::FromBool(true);
    });
}

// The whole file as text becomes the declarations; false when it cannot be read.
__attribute__((visibility("default"))) Variant PagImpFile_IncludeExpFile(Variant handle, Variant path)
{
    return Guarded([&] {
        CPagImpFile* file = Handles().Find(handle);
        std::wstring text;
        if (!file || !IsText(path) || !CFileManager::ReadFullFile(path.GetText(), text))
            return Variant::FromBool(false);
        file->SetPlcVariables(text);
        return Variant::FromBool(true);
    });
}

__attribute__((visibility("default"))) Variant PagImpFile_AddResourceString(Variant handle, Variant id, Variant text,
                                                                            Variant overwrite)
{
    return Guarded([&] {
        CPagImpFile* file = Handles().Find(handle);
        if (!file || !IsText(id) || !IsText(text) || !IsFlag(overwrite))
            return Variant::FromBool(false);
        file->AddResourceString(id.GetText(), text.GetText(), FlagValue(overwrite));
        return Variant::FromBool(true);
    });
}

// values and texts: arrays of Variant elements with at least count elements each; element i of values an
// integer, element i of texts a VT_BSTR. Any fault answers false and adds nothing; a count of 0 or less adds
// an enumeration without values.
__attribute__((visibility("default"))) Variant PagImpFile_AddEnum(Variant handle, Variant name, Variant values,
                                                                  Variant texts, Variant count, Variant overwrite)
{
    return Guarded([&] {
        CPagImpFile* file = Handles().Find(handle);
        if (!file || !IsText(name) || !count.IsIntegerType() || !IsFlag(overwrite))
            return Variant::FromBool(false);
        const std::uint64_t n = PairCount(count);
        if (!IsVariantArray(values, n) || !IsVariantArray(texts, n))
            return Variant::FromBool(false);
        std::map<int, std::wstring> pairs;
        for (size_t i = 0; i < n; ++i) {
            const Variant& value = values.GetArray()->Elements()[i];
            const Variant& text = texts.GetArray()->Elements()[i];
            if (!value.IsIntegerType() || !IsText(text))
                return Variant::FromBool(false);
            pairs[static_cast<std::int32_t>(value.GetRawValue32())] = text.GetText();
        }
        file->AddEnum(name.GetText(), pairs, FlagValue(overwrite));
        return Variant::FromBool(true);
    });
}

// CPagImpFile::Save's answer for the path.
__attribute__((visibility("default"))) Variant PagImpFile_Save(Variant handle, Variant path)
{
    return Guarded([&] {
        const CPagImpFile* file = Handles().Find(handle);
        if (!file || !IsText(path))
            return Variant::FromBool(false);
        return Variant::FromBool(file->Save(path.GetText()));
    });
}

} // extern "C"
