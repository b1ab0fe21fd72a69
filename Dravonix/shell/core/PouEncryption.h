#pragma once
// Crypt and Decrypt of POUs (the selected one, or all of the project or of a folder): which POUs, the password
// asked, each POU's open editor closed with its save question before its code is encoded, the messages and the
// summary. The work on the POUs and the windows are the host's; no toolkit here.
#include <optional>
#include <string>
#include <vector>

class CPlcObject;

namespace poucrypt {

inline constexpr int kCmdCrypt = 33028, kCmdDecrypt = 33029, kCmdCryptAll = 33030, kCmdDecryptAll = 33031;
inline constexpr unsigned kStrCrypt = 138, kStrDecrypt = 140, kStrPou = 393, kStrPous = 148, kStrDone = 132,
                          kStrCrypted = 172, kStrDecrypted = 154, kStrNoneDone = 152, kStrErrors = 135,
                          kStrTooShort = 142, kStrInvalidPassword = 155, kStrCannotDecrypt = 156,
                          kStrInvalidDeclaration = 1948, kStrCannotEncrypt = 40010;
inline constexpr unsigned kIconError = 0x10, kIconWarning = 0x30, kIconInformation = 0x40;

// The results of the project manager's coder.
inline constexpr int kOk = 0, kWrongPassword = 2, kDataTooShort = 3;

class CCryptHost {
public:
    virtual ~CCryptHost() = default;
    virtual std::wstring Text(unsigned id) = 0; // the translated string
    virtual std::wstring NameOf(CPlcObject* object) = 0;
    virtual bool IsPou(CPlcObject* object) = 0; // a program, function block, function or method
    virtual bool IsEncrypted(CPlcObject* pou) = 0;
    virtual bool IsLibraryObject(CPlcObject* pou) = 0;
    virtual bool HasDeclarationErrors(CPlcObject* object) = 0;
    // The whole project's declarations checked; false with the name of the first faulty object.
    virtual bool CheckDeclarations(std::wstring& faulty) = 0;
    // The password asked (twice when confirm); nullopt on Cancel.
    virtual std::optional<std::wstring> AskPassword(const std::wstring& caption, bool confirm) = 0;
    // The POU's open editor closed, asking to save its changes; false when the user cancelled.
    virtual bool CloseEditor(CPlcObject* pou) = 0;
    virtual int Encode(CPlcObject* pou, const std::wstring& password) = 0;
    virtual int Decode(CPlcObject* pou, const std::wstring& password) = 0;
    virtual void Message(const std::wstring& text, unsigned icon) = 0;
    virtual void RefreshTreeItem(CPlcObject* pou) = 0;
    virtual void RedrawTree() = 0;
    virtual void FocusTree() = 0;
    virtual void SetProjectModified() = 0;
};

// The POU encoded after its editor closed; a message and false on failure or when the user kept the editor.
bool EncryptPOU(CCryptHost& host, CPlcObject* pou, const std::wstring& password);
bool DecryptPOU(CCryptHost& host, CPlcObject* pou, const std::wstring& password);

// Crypt or Decrypt of the selected tree object (null: nothing).
void CryptOne(CCryptHost& host, CPlcObject* object, bool crypt);
// Crypt all or Decrypt all over the scope's objects, in order.
void CryptAll(CCryptHost& host, const std::vector<CPlcObject*>& scope, bool crypt);

} // namespace poucrypt
