#pragma once
// CSourceString: a growable, zero-terminated wide-character buffer in which generated source text is put
// together (set once, appended many times). It grows in blocks of 4095 characters; while locked every change
// is refused.
#include <memory>
#include <string_view>

class CSourceString {
public:
    static constexpr int kBlock = 4095;
    CSourceString();
    virtual ~CSourceString();

    // Replaces the content; an empty text keeps it. False while locked or when the memory cannot grow.
    bool Set(std::wstring_view text);
    bool Append(std::wstring_view text);
    // Enlarges the capacity by blocks x the growth block.
    bool Grow(int blocks);

    const wchar_t* GetText() const { return m_text.get(); }
    int GetLength() const { return m_length; }
    int GetCapacity() const { return m_capacity; }
    void SetLocked(bool locked) { m_locked = locked ? 1 : 0; }
    bool IsLocked() const { return m_locked == 1; }

private:
    int m_growBlock = kBlock;
    int m_length = 0;
    int m_capacity = kBlock;
    int m_locked = 0;
    std::unique_ptr<wchar_t[]> m_text;
};
