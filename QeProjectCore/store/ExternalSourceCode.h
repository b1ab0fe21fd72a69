#pragma once
// Import of libraries written in a foreign IEC 61131-3 dialect: the text is cut into blocks (global
// variables, programs, function blocks, functions, types), each block is rewritten into this system's own
// dialect by token-level substitutions, read by the compiler core, and the results are merged into one
// module. Blocks that cannot be rewritten or read are left out.
//
// Limits: a library text of at most kMaxTextChars characters and kMaxTokens tokens (a longer one is
// refused as a whole); comments nest to any depth (counted, not recursed).
//
//   CExternalSourceCode importer;
//   std::unique_ptr<CPlcModule> module(importer.Import(text, path, &reader));
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CPPlcModule;
class CPlcModule;

class CExternalSourceCode {
public:
    static constexpr std::size_t kMaxTextChars = std::size_t(1) << 26;
    static constexpr std::size_t kMaxTokens = std::size_t(1) << 22;

    // A new module owned by the caller, or null when no block could be kept. The reader's target module is
    // set to a fresh module for each block and put back afterwards.
    // Lower limits (for tests); the defaults are the constants above.
    void SetLimits(std::size_t maxChars, std::size_t maxTokens)
    {
        m_maxChars = maxChars;
        m_maxTokens = maxTokens;
    }

    CPlcModule* Import(const std::wstring& text, const std::wstring& path, CPPlcModule* reader);

    // ---- steps (public for the tests)
    bool SplitBlocks(const std::wstring& text);
    // Rewrites the block at the index in place; false when it cannot be converted.
    bool ConvertBlock(std::size_t index);
    const std::vector<std::wstring>& GetBlocks() const { return m_blocks; }
    // Whole-identifier renames applied before a block is tokenized (VAR_TEMP, conversion functions).
    static std::wstring ApplyFixedNames(const std::wstring& text);

    struct Token {
        std::size_t begin = 0, end = 0; // characters [begin, end) of the tokenized text
        std::wstring text;
    };
    // Tokens separated by blanks, tabs and line ends; with specials, the punctuation of the dialect stands
    // on its own; skipComments drops "(* ... *)" (nested) entirely. False past maxTokens.
    static bool Tokenize(const std::wstring& text, bool specials, bool skipComments, bool colon,
                         std::vector<Token>& tokens, std::size_t maxTokens = kMaxTokens);

private:
    struct Subst {
        int first = 0, last = 0;
        std::optional<std::wstring> text; // none: delete
    };
    void AddSubst(int first, int last, std::optional<std::wstring> text);
    bool ApplySubsts(std::wstring& text, const std::vector<Token>& tokens);
    static bool InsertCodeMarker(int kind, int language, std::wstring& text);

    std::size_t m_maxChars = kMaxTextChars;
    std::size_t m_maxTokens = kMaxTokens;
    std::vector<std::wstring> m_blocks;
    std::vector<Subst> m_substs;
};
