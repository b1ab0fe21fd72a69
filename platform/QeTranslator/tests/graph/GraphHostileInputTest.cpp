// Bad and hostile graphic bodies: every reader answers with its error (LD2: its exception), never a
// crash, a leak or a wraparound. Also run under AddressSanitizer (build/asan).
#include <gtest/gtest.h>

#include "GraphFixtures.h"

using namespace graphtest;

namespace {

enum class Reader { Fbd, Ld, Sfc, Ld2 };

// The reader's error text; empty when the text was read.
std::string ReadError(Reader reader, const std::wstring& text)
{
    // An empty result is reserved for success, so each failing path has to return some text.
    std::wstring error;
    switch (reader) {
    case Reader::Fbd:
    case Reader::Ld: {
        // Both readers return a raw pointer, null on failure; the unique_ptr deletes a body that
        // was read against expectation.
        std::unique_ptr<CPlcFBDCode> code(reader == Reader::Fbd ? CPlcFBDCode::DeserializeFBD(text, &error)
                                                                : CPlcFBDCode::DeserializeLD(text, &error));
        if (code)
            return {};
        // A reader that fails silently still yields a non-empty text. A case that expects a
        // particular message then fails and prints this placeholder.
        return error.empty() ? "(no error text)" : WideToUtf8String(error);
    }
    case Reader::Sfc: {
        std::unique_ptr<CPlcSFCParsingResult> r(CPlcSFCCode::Deserialize(text, nullptr, nullptr, nullptr, &error));
        if (r)
            return {};
        return error.empty() ? "(no error text)" : WideToUtf8String(error);
    }
    case Reader::Ld2: {
        // This reader fills an existing object and throws, so networks read before the throw go
        // away with the local object. Other exception types are not caught and fail the test.
        CPlcLD2Code code;
        try {
            code.XMLDeserialize(text);
        } catch (const CPlcLD2Exception& e) {
            return e.what();
        }
        return {};
    }
    }
    return {};
}

std::wstring Repeat(const std::wstring& piece, int count)
{
    std::wstring out;
    // One allocation holds the whole result: 100 000 times the 8 characters of an opening series
    // tag makes 800 000. The count must not be negative, because the cast would turn it into a
    // huge size.
    out.reserve(piece.size() * std::size_t(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// SFC code nested depth deep: each action's body is a chart with one action of its own.
std::wstring NestedSfc(int depth)
{
    // Depth 2 gives the headers of A0 and A1, the line x, then two END_STEP lines. The names
    // differ by level, so no name is repeated.
    std::wstring text;
    for (int i = 0; i < depth; ++i)
        text += L"STEP A" + std::to_wstring(i) + L" :\n{CODE:SFC}\n";
    text += L"x\n";
    for (int i = 0; i < depth; ++i)
        text += L"END_STEP\n";
    return text;
}

} // namespace

TEST(GraphHostileInput, EveryReaderAnswersWithItsError)
{
    auto fbd = FbdFixture();
    // The same fixture is written as text and as XML, so the truncation cases cut real output of
    // both forms at half its length.
    std::wstring fbdText = fbd->Serialize(false, false);
    std::wstring fbdXml = fbd->Serialize(true, false);
    auto ld2 = std::make_unique<CPlcLD2Code>();
    ld2->AddNetwork(CPlcLD2Network::CreateDefault());
    std::wstring ld2Xml = ld2->XMLSerialize();
    struct Case {
        const char* name;
        Reader reader;
        std::wstring text;
        // An empty string is found in every text, so such a case only demands that there is an
        // error at all.
        const char* error; // a part of the expected error text
    };
    const Case cases[] = {
        {"truncated text", Reader::Fbd, fbdText.substr(0, fbdText.size() / 2), ""},
        {"network not closed", Reader::Fbd, L"$N:1^ 1,1\n@return id=\"R\"\n", "not closed"},
        {"truncated XML", Reader::Fbd, fbdXml.substr(0, fbdXml.size() / 2), "not well formed"},
        {"ill-formed XML", Reader::Ld, L"<LD><network order=\"N:1\"></LD>", "not well formed"},
        {"unknown kind (text)", Reader::Fbd, L"$N:1^ 1,1\n@rocket id=\"R\"\n$E\n", "unknown element"},
        {"unknown kind (XML)", Reader::Ld, L"<LD><network order=\"N:1\"><rocket/></network></LD>", "unknown element"},
        {"unknown child", Reader::Fbd, L"$N:1^ 1,1\n@return\n@.rocket\n$E\n", "unknown element"},
        {"unknown root", Reader::Fbd, L"<SFC/>", "unknown body root"},
        {"order beyond 32 bits (text)", Reader::Fbd, L"$N:99999999999^ 1,1\n$E\n", "order"},
        {"order beyond 32 bits (XML)", Reader::Fbd, L"<FBD><network order=\"N:99999999999\"/></FBD>", "order"},
        {"negative order", Reader::Ld, L"$N:-1^ 1,1\n$E\n", "order"},
        {"bad number", Reader::Fbd, L"$N:1^ 1,1\n@coil kind=77\n$E\n", "bad number"},
        {"point beyond 16 bits", Reader::Fbd, L"$N:1^ 1,1\n@connection points=\"40000,1\"\n$E\n", "bad point"},
        {"unterminated text", Reader::Fbd, L"$N:1^ 1,1\n@comment name=\"abc\n$E\n", "unterminated"},
        {"child without parent", Reader::Fbd, L"$N:1^ 1,1\n@..input\n$E\n", "without a parent"},
        {"text after the networks", Reader::Fbd, L"$N:1^ 1,1\n$E\nSTEP A :\n", "network expected"},
        {"deep text nesting", Reader::Fbd,
         L"$N:1^ 1,1\n@return\n" +
             [] {
                 std::wstring lines;
                 // Each line has one dot more than the one before, from 1 to 299, so every element
                 // is a direct child of the previous one. Skipping a level would risk the
                 // missing-parent error instead of the depth error.
                 for (int d = 1; d < 300; ++d)
                     lines += L"@" + std::wstring(std::size_t(d), L'.') + L"input\n";
                 return lines;
             }() +
             L"$E\n",
         "too deep"},
        {"SFC unknown element", Reader::Sfc, L"$N:1^ 1,1\n@rocket\n$E\n", "unknown element"},
        {"SFC block not closed", Reader::Sfc, L"STEP A :\n{CODE:ST}\nx := 1;\n", "END_STEP missing"},
        {"SFC unknown language", Reader::Sfc, L"STEP A :\n{CODE:COBOL}\nEND_STEP\n", "unknown code language"},
        {"SFC code name that is no identifier", Reader::Sfc, L"STEP A B :\n{CODE:ST}\nEND_STEP\n",
         "code block expected"},
        {"SFC code twice", Reader::Sfc, L"STEP A :\n{CODE:ST}\nEND_STEP\nSTEP A :\n{CODE:ST}\nEND_STEP\n", "twice"},
        {"SFC code nested 1 000 deep", Reader::Sfc, NestedSfc(1000), "nested too deep"},
        {"SFC bad code element", Reader::Sfc, L"<SFC><code kind=\"rocket\" name=\"A\"/></SFC>", "bad code"},
        {"LD2 not XML", Reader::Ld2, L"$N:1^ 1,1\n$E\n", "not an XML text"},
        {"LD2 truncated", Reader::Ld2, ld2Xml.substr(0, ld2Xml.size() - 9), "not well formed"},
        {"LD2 unknown kind", Reader::Ld2,
         L"<LD2><network order=\"N:1\"><assignment><input><rocket/></input></assignment></network></LD2>",
         "unknown element"},
        {"LD2 two input roots", Reader::Ld2,
         L"<LD2><network order=\"N:1\"><assignment><input><contact/><contact/></input></assignment></network></LD2>",
         "unknown element"},
        {"LD2 100 000 nested groups", Reader::Ld2,
         L"<LD2><network order=\"N:1\"><assignment><input>" + Repeat(L"<series>", 100000) +
             Repeat(L"</series>", 100000) + L"</input></assignment></network></LD2>",
         "too deep"},
    };
    for (const Case& c : cases) {
        // The checks in this loop are non-fatal, so one failing case does not hide the others; the
        // trace adds the case name to the message.
        SCOPED_TRACE(c.name);
        std::string error = ReadError(c.reader, c.text);
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Reading does not look up the ends of a connection. Neither F:9 nor F:8 exists in this network,
// yet the text is read, and only ResolveReferences reports the problem.
TEST(GraphHostileInput, DanglingWiresReadButAreInvalid)
{
    std::wstring error;
    std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(
        L"$N:1^ 1,1\n@connection number=1 from=\"F:9\" fromKind=2 to=\"F:8\" toKind=1 toPin=\"IN\"\n$E\n", &error));
    // Fatal on purpose, since the next line dereferences the pointer.
    ASSERT_TRUE(code) << WideToUtf8String(error);
    EXPECT_FALSE(code->GetNetwork(0)->ResolveReferences());
}

TEST(GraphHostileInput, ReadersKeepWhatWasReadValidOnFailure)
{
    // LD2: the networks read before the fault stay in the code, which the caller deletes.
    CPlcLD2Code code;
    EXPECT_THROW(code.XMLDeserialize(L"<LD2><network order=\"N:1\"/><network order=\"N:2\"><rocket/></network></LD2>"),
                 CPlcLD2Exception);
    // The count includes N:2, the network in which the unknown element stands, and not just the
    // complete N:1.
    EXPECT_EQ(code.GetNetworks().size(), 2u);
    CPlcLD2Assignment a;
    // A root without an assignment is refused by an exception too, not read as an empty
    // assignment.
    EXPECT_THROW(a.XMLDeserialize(L"<tmpRoot/>"), CPlcLD2Exception);
    // The same object is used again after its first failure. Here the input side is well-formed
    // and the fault is a contact placed among the outputs.
    EXPECT_THROW(a.XMLDeserialize(L"<tmpRoot><assignment><input><contact/></input><outputs><contact/></outputs>"
                                  L"</assignment></tmpRoot>"),
                 CPlcLD2Exception);
}
