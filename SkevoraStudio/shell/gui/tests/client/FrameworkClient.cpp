// An automation client in a process of its own, as a script drives a running dravonix: it takes the framework's
// object of the program's process from the running-object table ("Dravonix.QeCOMInterface:<pid>") and calls one of
// its members. One line of answer on stdout; the checks judge it.
//
//   skevora_framework_client call <pid> <function> [argument...]   CallFunction: "result <value>" or "failed <why>"
//   skevora_framework_client fire <pid> <event> [argument]         FireMessage: "answer <n>"
//   skevora_framework_client get <pid> <name>                      GetValue: "value <text>" ("empty")
//
// Arguments: "b:1" (VT_BOOL), "i:3" (VT_I4), "s:text" (VT_BSTR).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/Dispatch.h"
#include "os/Utf8.h"
#include "os/broker/Broker.h"
#include "os/broker/RunningObjectTable.h"

using qe::Variant;

namespace {
Variant Argument(const std::string& word)
{
    if (word.rfind("b:", 0) == 0)
        return Variant::FromBool(word.substr(2) == "1");
    if (word.rfind("i:", 0) == 0)
        return Variant::FromInt(qe::VT_I4, std::atoi(word.c_str() + 2));
    return Variant(qe::WideFromUtf8(word.rfind("s:", 0) == 0 ? word.substr(2) : word));
}

std::string Text(const Variant& value)
{
    if (value.Type() == qe::VT_EMPTY)
        return "empty";
    if (value.Type() == qe::VT_BOOL)
        return value.GetBool() ? "true" : "false";
    return qe::Utf8FromWide(qe::VariantToText(value));
}

int Usage()
{
    std::fprintf(stderr, "usage: skevora_framework_client call|fire|get <pid> <name> [argument...]\n");
    return 64;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string verb = argv[1];
    const std::wstring objectName = L"Dravonix.QeCOMInterface:" + qe::WideFromUtf8(argv[2]);
    qe::RefPtr<qe::IDispatch> framework;
    if (qe::broker::RunningObjectTable::Process().GetObject(objectName, framework) != qe::S_OK || !framework) {
        std::printf("failed no object %s\n", argv[2]);
        return 1;
    }
    // A build with wait answers when its task has ended.
    qe::broker::Broker::SetCallTimeout(framework.Get(), 240000);
    std::vector<Variant> args;
    std::wstring member;
    if (verb == "call")
        member = L"CallFunction";
    else if (verb == "fire")
        member = L"FireMessage";
    else if (verb == "get")
        member = L"GetValue";
    else
        return Usage();
    for (int i = 3; i < argc; ++i)
        args.push_back(i == 3 ? Variant(qe::WideFromUtf8(argv[i])) : Argument(argv[i]));
    qe::DISPID id = qe::DISPID_UNKNOWN;
    qe::HRESULT hr = framework->GetIDsOfNames({&member, 1}, &id);
    Variant result;
    qe::ExcepInfo excep;
    if (hr == qe::S_OK)
        hr = framework->Invoke(id, qe::DISPATCH_METHOD, args, &result, &excep);
    if (hr != qe::S_OK) {
        std::printf("failed %s\n", qe::Utf8FromWide(excep.description).c_str());
        return 1;
    }
    const char* label = verb == "call" ? "result" : verb == "fire" ? "answer" : "value";
    std::printf("%s %s\n", label, Text(result).c_str());
    return 0;
}
