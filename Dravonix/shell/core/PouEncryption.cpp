/*
 * Runs the encoding or decoding of one POU or a list of them, from checks through password to
 * closing message. The two commands ask for the password once and pass each object that qualifies
 * to EncryptPOU or DecryptPOU, which call the coder and show their own failure messages. The
 * commands therefore act only on the returned bool.
 */
#include "Dravonix/shell/core/PouEncryption.h"

#include <fmt/printf.h>
#include <fmt/xchar.h>

namespace poucrypt {

namespace {
template <class... Args> std::wstring Format(CCryptHost& host, unsigned id, const Args&... args)
{
    const std::wstring format = host.Text(id);
    // A translated string whose placeholders do not fit the arguments makes fmt throw; its raw
    // text is then shown instead.
    try {
        return fmt::sprintf(format, args...);
    } catch (const std::exception&) {
        return format;
    }
}

std::wstring Caption(CCryptHost& host, bool crypt, bool many)
{
    return host.Text(crypt ? kStrCrypt : kStrDecrypt) + L" " + host.Text(many ? kStrPous : kStrPou);
}

// A password for the command: nullopt on Cancel; an empty one is never used.
std::optional<std::wstring> Password(CCryptHost& host, bool crypt, bool many)
{
    // The crypt flag is also the confirm flag: a password for encoding is asked twice, one for
    // decoding once.
    std::optional<std::wstring> password = host.AskPassword(Caption(host, crypt, many), crypt);
    if (password && password->empty())
        return std::nullopt;
    return password;
}
} // namespace

bool EncryptPOU(CCryptHost& host, CPlcObject* pou, const std::wstring& password)
{
    if (password.empty())
        return false;
    // The editor goes first, with its question: an encoded body would drop its unsaved edits.
    if (!host.CloseEditor(pou))
        return false;
    const int result = host.Encode(pou, password);
    if (result != kOk) {
        host.Message(Format(host, result == kDataTooShort ? kStrTooShort : kStrCannotEncrypt, host.NameOf(pou)),
                     kIconError);
        return false;
    }
    host.RefreshTreeItem(pou);
    return true;
}

bool DecryptPOU(CCryptHost& host, CPlcObject* pou, const std::wstring& password)
{
    const int result = host.Decode(pou, password);
    if (result == kOk) {
        host.RefreshTreeItem(pou);
        return true;
    }
    // The coder's wrong-password result is a warning; every other failure code is an error.
    if (result == kWrongPassword)
        host.Message(Format(host, kStrInvalidPassword, host.NameOf(pou)), kIconWarning);
    else
        host.Message(Format(host, kStrCannotDecrypt, host.NameOf(pou)), kIconError);
    return false;
}

void CryptOne(CCryptHost& host, CPlcObject* object, bool crypt)
{
    if (!object)
        return;
    if (crypt && host.HasDeclarationErrors(object)) {
        host.Message(Format(host, kStrInvalidDeclaration, host.NameOf(object)), kIconError);
        return;
    }
    const std::optional<std::wstring> password = Password(host, crypt, false);
    if (!password)
        return;
    // A failure needs no message here; false may also mean the user kept the editor open.
    if (!(crypt ? EncryptPOU(host, object, *password) : DecryptPOU(host, object, *password)))
        return;
    host.Message(Format(host, kStrDone, 1, host.Text(crypt ? kStrCrypted : kStrDecrypted)), kIconInformation);
    host.FocusTree();
    host.SetProjectModified();
}

void CryptAll(CCryptHost& host, const std::vector<CPlcObject*>& scope, bool crypt)
{
    std::wstring faulty;
    // The whole project is checked in both directions, even when the scope is empty.
    if (!host.CheckDeclarations(faulty)) {
        host.Message(Format(host, kStrInvalidDeclaration, faulty), kIconError);
        return;
    }
    if (scope.empty())
        return;
    const std::optional<std::wstring> password = Password(host, crypt, true);
    if (!password)
        return;
    int done = 0;
    std::wstring failed;
    for (CPlcObject* object : scope) {
        // IsEncrypted equal to crypt means already in the wanted state: Decrypt all, with crypt
        // false, passes over POUs that are not encoded.
        if (!host.IsPou(object) || host.IsEncrypted(object) == crypt)
            continue;
        if (crypt && host.IsLibraryObject(object))
            continue;
        // An editor the user kept open counts as a failure and puts the name on the list.
        if (crypt ? EncryptPOU(host, object, *password) : DecryptPOU(host, object, *password))
            ++done;
        else
            failed += host.NameOf(object) + L"\n";
    }
    const std::wstring what = host.Text(crypt ? kStrCrypted : kStrDecrypted);
    // Reached with no failures and a count of 0 when each object was passed over.
    if (done == 0 && failed.empty()) {
        host.Message(Format(host, kStrNoneDone, what), kIconInformation);
        return;
    }
    if (failed.empty())
        host.Message(Format(host, kStrDone, done, what), kIconInformation);
    else
        host.Message(Format(host, kStrErrors, host.Text(crypt ? kStrCrypt : kStrDecrypt), failed), kIconInformation);
    host.RedrawTree();
    host.FocusTree();
    host.SetProjectModified();
}

} // namespace poucrypt
