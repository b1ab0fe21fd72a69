#pragma once
// Turns the target files of a build into the binaries copied to a target by other means than the download:
// each file's download stream in the target's byte order. A target plug-in may hand out a generator of its
// own, derived from this one (and deleted through this class).
class CPlcFile;
class CPlcTargetSourceFile;
class CPlcTargetDebugSymbolsFile;

class CTargetBinaryGenerator {
public:
    explicit CTargetBinaryGenerator(bool bigEndian = false) : m_bigEndian(bigEndian) {}
    CTargetBinaryGenerator(const CTargetBinaryGenerator&) = default;
    CTargetBinaryGenerator& operator=(const CTargetBinaryGenerator&) = default;
    virtual ~CTargetBinaryGenerator() = default;

    // Each returns false when the input cannot be read or the output not written completely.
    virtual bool CreateBinaryFile(CPlcFile& codeFile, const wchar_t* path);
    virtual bool CreateSourceFile(CPlcTargetSourceFile& package, const wchar_t* path);
    virtual bool CreateDebugSymbolFile(CPlcTargetDebugSymbolsFile* package, const wchar_t* path);
    virtual bool IsBigEndian() const { return m_bigEndian; }

private:
    bool m_bigEndian;
};
