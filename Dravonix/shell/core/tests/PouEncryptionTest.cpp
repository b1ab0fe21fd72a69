// Crypt and Decrypt over a recording host whose POUs are plain records: the scope's rules, the editor closed
// with its question before encoding, the messages and the summaries.
#include "Dravonix/shell/core/PouEncryption.h"

#include <gtest/gtest.h>

#include <map>

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeTranslator/PlcProgram.h"

using namespace poucrypt;

namespace {

// What the host reports about one object. Encode and Decode change encrypted and password; the
// other fields are set by the tests to script a case.
struct Pou {
    bool pou = true, encrypted = false, library = false, declErrors = false, editorCancels = false;
    std::wstring password; // the one it was encrypted with
    int encodeResult = kOk;
};

struct RecordingHost : CCryptHost {
    // Looking up an unknown object creates a default record, which counts as a plain, unencrypted
    // POU.
    std::map<CPlcObject*, Pou> pous;
    std::map<CPlcObject*, std::wstring> names;
    // No value stands for a cancelled dialog, an empty text for a password left blank.
    std::optional<std::wstring> typed = L"pw";
    std::vector<std::wstring> messages, log;
    bool modified = false;

    std::wstring Text(unsigned id) override { return LoadTranslatedString(id); }
    std::wstring NameOf(CPlcObject* o) override { return names[o]; }
    bool IsPou(CPlcObject* o) override { return pous[o].pou; }
    bool IsEncrypted(CPlcObject* o) override { return pous[o].encrypted; }
    bool IsLibraryObject(CPlcObject* o) override { return pous[o].library; }
    bool HasDeclarationErrors(CPlcObject* o) override { return pous[o].declErrors; }
    bool CheckDeclarations(std::wstring& faulty) override
    {
        // The map is ordered by address, so with two faulty POUs it would be open which one is
        // named. The tests keep to one.
        for (auto& [o, p] : pous)
            if (p.declErrors) {
                faulty = names[o];
                return false;
            }
        return true;
    }
    std::optional<std::wstring> AskPassword(const std::wstring& caption, bool confirm) override
    {
        log.push_back(L"ask " + caption + (confirm ? L" twice" : L""));
        return typed;
    }
    bool CloseEditor(CPlcObject* o) override
    {
        log.push_back(L"close " + names[o]);
        // False means that the editor stayed open, and the POU must then be left alone.
        return !pous[o].editorCancels;
    }
    int Encode(CPlcObject* o, const std::wstring& password) override
    {
        log.push_back(L"encode " + names[o]);
        // A scripted failure leaves the record as it was, though the attempt is still in the log.
        if (pous[o].encodeResult == kOk) {
            pous[o].encrypted = true;
            pous[o].password = password;
        }
        return pous[o].encodeResult;
    }
    int Decode(CPlcObject* o, const std::wstring& password) override
    {
        // Compares with the password stored by Encode; a mismatch leaves the POU encrypted.
        if (password != pous[o].password)
            return kWrongPassword;
        pous[o].encrypted = false;
        return kOk;
    }
    void Message(const std::wstring& text, unsigned) override { messages.push_back(text); }
    void RefreshTreeItem(CPlcObject*) override {}
    void RedrawTree() override {}
    void FocusTree() override {}
    void SetProjectModified() override { modified = true; }
};

struct CryptFixture : ::testing::Test {
    CPlcProgram a{L"A", 1}, b{L"B", 2}, lib{L"L", 3}, group{L"G", 4};
    RecordingHost host;
    void SetUp() override
    {
        host.names = {{&a, L"A"}, {&b, L"B"}, {&lib, L"L"}, {&group, L"G"}};
        // The bare lookup is enough to create a default record.
        host.pous[&a];
        host.pous[&b];
        host.pous[&lib].library = true;
        host.pous[&group].pou = false;
    }
    // The group stands between the POUs, so a run has to pass over it and still reach B and L.
    std::vector<CPlcObject*> All() { return {&a, &group, &b, &lib}; }
};

TEST_F(CryptFixture, CryptAllSkipsLibrariesAndDecryptAllTakesThem)
{
    // The last argument gives the direction, true to encrypt and false to decrypt.
    CryptAll(host, All(), true);
    EXPECT_TRUE(host.pous[&a].encrypted && host.pous[&b].encrypted);
    EXPECT_FALSE(host.pous[&lib].encrypted);
    // Four objects are in scope but two count: G is no POU and L belongs to a library.
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"2 POUs correctly crypted."});
    EXPECT_EQ(host.log.front(), L"ask crypt POUs twice");
    EXPECT_TRUE(host.modified);

    // All encrypted already: string 152 and no modified flag.
    host.messages.clear();
    host.modified = false;
    host.pous[&lib].encrypted = true; // a library POU protected by its maker
    host.pous[&lib].password = L"pw";
    CryptAll(host, All(), true);
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"No POUs have been crypted."});
    EXPECT_FALSE(host.modified);

    host.messages.clear();
    CryptAll(host, All(), false);
    EXPECT_FALSE(host.pous[&lib].encrypted);
    // A and B from the first run plus the library POU, which opens with the same password.
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"3 POUs correctly decrypted."});
}

TEST_F(CryptFixture, AWrongPasswordNamesEveryPouThenTheSummaryListsThem)
{
    CryptAll(host, All(), true);
    host.messages.clear();
    host.typed = L"other";
    CryptAll(host, All(), false);
    // Each failure gets its own message and the summary comes last, with no count because nothing
    // was decrypted. L is not named, as it was not encrypted in the first place.
    EXPECT_EQ(host.messages, (std::vector<std::wstring>{L"Invalid password for A", L"Invalid password for B",
                                                         L"Error performing decrypt on those items:\nA\nB\n"}));
    EXPECT_TRUE(host.pous[&a].encrypted);
}

TEST_F(CryptFixture, EditorsCloseFirstAndOnlyEncodedPousCount)
{
    // A kept editor (Cancel at its save question) skips the POU before anything is encoded.
    host.pous[&a].editorCancels = true;
    host.pous[&b].encodeResult = 1; // the coder failed
    CryptAll(host, All(), true);
    // Both editors are dealt with before the first encode, so A's refusal drops A alone and B
    // still goes on.
    EXPECT_EQ(host.log, (std::vector<std::wstring>{L"ask crypt POUs twice", L"close A", L"close B", L"encode B"}));
    EXPECT_FALSE(host.pous[&a].encrypted);
    // A has no message of its own, since its user chose to cancel, yet the summary lists it as not
    // done.
    EXPECT_EQ(host.messages, (std::vector<std::wstring>{L"Impossible to encrypt POU B",
                                                         L"Error performing crypt on those items:\nA\nB\n"}));
    host.messages.clear();
    host.pous[&b].encodeResult = kDataTooShort;
    // Called directly, EncryptPOU takes the password as an argument and shows no summary; the
    // caller learns of the failure from the return value.
    EXPECT_FALSE(EncryptPOU(host, &b, L"pw"));
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"Error while encrypting POU B: data is too short.\n"});
}

TEST_F(CryptFixture, EmptyOrCancelledPasswordsAndFaultyDeclarationsChangeNothing)
{
    for (std::optional<std::wstring> typed : {std::optional<std::wstring>(), std::optional<std::wstring>(L"")}) {
        host.typed = typed;
        CryptAll(host, All(), true);
        CryptOne(host, &a, true);
        EXPECT_FALSE(host.pous[&a].encrypted);
        EXPECT_TRUE(host.messages.empty());
    }
    // The empty password is refused here as well, so the rule holds without the dialog in front.
    EXPECT_FALSE(EncryptPOU(host, &a, L""));
    host.typed = L"pw";
    CryptOne(host, &a, true);
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"1 POUs correctly crypted."});
    host.messages.clear();
    host.pous[&b].declErrors = true;
    CryptOne(host, &b, true);
    // One faulty declaration stops the whole run, decrypting included: A has no fault and the
    // password fits, yet it stays encrypted.
    CryptAll(host, All(), false);
    EXPECT_EQ(host.messages, (std::vector<std::wstring>{L"\nB has an invalid IEC declaration.\nFix it before continue.",
                                                         L"\nB has an invalid IEC declaration.\nFix it before continue."}));
    EXPECT_TRUE(host.pous[&a].encrypted);
    host.pous[&b].declErrors = false;
    CryptAll(host, {}, true); // an empty scope: silent
    // Still the two messages from the faulty declarations; the empty scope added none.
    EXPECT_EQ(host.messages.size(), 2u);
}

} // namespace
