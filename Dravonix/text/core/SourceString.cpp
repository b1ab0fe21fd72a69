/*
 * Builds up text in one heap array that stays zero-terminated. Set and Append work out how many
 * blocks are lacking, let Grow replace the array, then copy and move the terminator. The length
 * stays below the capacity, which leaves room for the terminator.
 */
#include "text/core/SourceString.h"

#include <algorithm>
#include <climits>
#include <new>

#include "QeBase/ProgramError.h"

CSourceString::CSourceString() : m_text(new wchar_t[size_t(kBlock)]()) {}

CSourceString::~CSourceString() = default;

bool CSourceString::Grow(int blocks)
{
    if (m_locked == 1)
        return false;
    const int block = m_growBlock > 0 ? m_growBlock : kBlock;
    const long long wanted = (long long)blocks * block + m_capacity;
    // The limit keeps the size in bytes within an int; the sum is made in long long so that it
    // cannot overflow first.
    if (blocks <= 0 || wanted > INT_MAX / int(sizeof(wchar_t)))
        return false;
    // The new array is zero-filled, so the copied text is terminated at once. On failure the old
    // array and capacity remain.
    std::unique_ptr<wchar_t[]> grown(new (std::nothrow) wchar_t[size_t(wanted)]());
    if (!grown) {
        ProgramError("SourceString", 440);
        return false;
    }
    std::copy(m_text.get(), m_text.get() + m_length, grown.get());
    m_text = std::move(grown);
    m_capacity = int(wanted);
    return true;
}

bool CSourceString::Set(std::wstring_view text)
{
    if (m_locked == 1)
        return false;
    if (text.empty())
        return true;
    // 4095 characters fill the capacity without a terminator, so (4095 - 4095) / 4095 + 1 = 1
    // block is added, giving 8190.
    if (text.size() >= size_t(m_capacity) &&
        (text.size() > size_t(INT_MAX) || !Grow(int((text.size() - size_t(m_capacity)) / kBlock) + 1)))
        return false;
    std::copy(text.begin(), text.end(), m_text.get());
    m_length = int(text.size());
    m_text[size_t(m_length)] = 0;
    return true;
}

bool CSourceString::Append(std::wstring_view text)
{
    if (m_locked == 1)
        return false;
    if (text.empty())
        return true;
    if (text.size() > size_t(INT_MAX - m_length))
        return false;
    const size_t total = size_t(m_length) + text.size();
    // Enough whole blocks for the new total and its terminator: 4095 characters into an empty string grow it once.
    if (total >= size_t(m_capacity) && !Grow(int((total - size_t(m_capacity)) / kBlock) + 1))
        return false;
    std::copy(text.begin(), text.end(), m_text.get() + m_length);
    m_length += int(text.size());
    m_text[size_t(m_length)] = 0;
    return true;
}
