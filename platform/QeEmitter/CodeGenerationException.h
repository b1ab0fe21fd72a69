#pragma once
// Thrown by code generation when an instruction cannot be generated; the framework turns it into an error
// message with the exception's number, class letter and source position.
#include <exception>
#include <string>

#include "QeSyntax/SourceRef.h"

class CCodeGenerationException : public std::exception {
public:
    CCodeGenerationException(int code, wchar_t classLetter, const CSourceRef* sourceRef, const std::wstring& name)
        : m_code(code), m_class(classLetter), m_hasSourceRef(sourceRef != nullptr), m_name(name)
    {
        if (sourceRef != nullptr)
            m_sourceRef = *sourceRef;
    }

    int GetCode() const { return m_code; }
    wchar_t GetClass() const { return m_class; }
    // Null when the error has no position.
    const CSourceRef* GetSourceRef() const { return m_hasSourceRef ? &m_sourceRef : nullptr; }
    const std::wstring& GetName() const { return m_name; }

    const char* what() const noexcept override { return "code generation error"; }

private:
    int m_code;
    wchar_t m_class;
    bool m_hasSourceRef;
    CSourceRef m_sourceRef;
    std::wstring m_name;
};
