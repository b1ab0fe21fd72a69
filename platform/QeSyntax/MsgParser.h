#pragma once
// The error sink of the parser framework: one status code, a latch that freezes it after a final error,
// the position of the error and two texts.
#include <string>

#include "QeSyntax/SourceRef.h"

class CMsgParser {
public:
    // 1 is the state after construction and reset; 0 is "no error" set explicitly. Both mean no error.
    static constexpr int NoError = 1;
    static constexpr int NoErrorSet = 0;

    CMsgParser() = default;
    virtual ~CMsgParser() = default;

    virtual void Reset()
    {
        m_code = NoError;
        m_locked = false;
        m_position.Clear();
        m_text1.clear();
        m_msgText.clear();
    }
    virtual void SetNoError(bool set)
    {
        if (set)
            m_code = NoErrorSet;
    }
    virtual void SetPosition(const CSourceRef& position) { m_position = position; }
    virtual void SetText1(const std::wstring& text) { m_text1 = text; }
    virtual void Error(int code, const CSourceRef& position, const wchar_t* text, bool final)
    {
        if (m_locked)
            return;
        m_position = position;
        if (text)
            m_msgText = text;
        if (final)
            m_locked = true;
        m_code = code;
    }
    virtual void Error(int code, bool final)
    {
        if (m_locked)
            return;
        if (final)
            m_locked = true;
        m_code = code;
    }
    virtual void SetMsgText(const wchar_t* text)
    {
        if (!m_locked && text)
            m_msgText = text;
    }

    int GetCode() const { return m_code; }
    bool IsError() const { return m_code != NoError && m_code != NoErrorSet; }
    bool IsLocked() const { return m_locked; }
    const CSourceRef& GetPosition() const { return m_position; }
    const std::wstring& GetText1() const { return m_text1; }
    const std::wstring& GetMsgText() const { return m_msgText; }

private:
    int m_code = NoError;
    bool m_locked = false;
    CSourceRef m_position;
    std::wstring m_text1;
    std::wstring m_msgText;
};
