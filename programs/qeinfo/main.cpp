// Prints the state of the platform layer: where the program runs from, how it is configured, and whether
// plug-ins load by the names the system stores.
#include <cstdio>
#include <string>

#include "QeLogging/AltTrace.h"
#include "os/Environment.h"
#include "os/Library.h"
#include "os/ProgramFolder.h"
#include "os/Profile.h"
#include "os/Utf8.h"

namespace {
// Pads the label to 15 columns so that the colons line up; a longer label is printed in full. The
// value is converted to UTF-8 for the terminal.
void Line(const char* label, const std::wstring& value)
{
    std::printf("%-15s: %s\n", label, qe::Utf8FromWide(value).c_str());
}

// The environment variable wins; otherwise the profile's "Debug" "TraceMask" sets the mask.
std::wstring ApplyTraceMask(qe::Profile& profile)
{
    // The variable is tested only for its presence, and the profile's mask is then left unapplied.
    if (qe::GetEnvVar(L"DRAVONIX_TRACE"))
        return L"environment DRAVONIX_TRACE";
    // Asked separately because GetInt falls back to 0: a stored mask of 0 has to be applied, a
    // missing key must leave the default.
    if (!profile.HasKey(L"Debug", L"TraceMask"))
        return L"default";
    qe::trace::SetMask(static_cast<std::uint32_t>(profile.GetInt(L"Debug", L"TraceMask", 0)));
    return L"profile [Debug] TraceMask";
}

// The result becomes the exit status of the program: 0 when the plug-in loaded and its calls
// succeeded, otherwise 1.
int ShowPlugin(const wchar_t* storedName)
{
    std::wstring error;
    AltTraceInN(0x2000, L"Loading %s", std::wstring(storedName));
    auto plugin = qe::Library::Load(storedName, &error);
    if (!plugin) {
        Line("plug-in", std::wstring(storedName) + L" not loaded: " + error);
        return 1;
    }
    Line("plug-in", std::wstring(storedName) + L" -> " + qe::WideFromPath(plugin->File()));
    qe::Variant name, twice, wrong;
    qe::Variant seven[] = {qe::Variant(21)};
    qe::Variant text[] = {qe::Variant(L"21")};
    // The calls stop at the first that fails. The one with a text argument has to succeed too;
    // what it returned is printed below with its type.
    bool ok = plugin->CallVariantExport("GetPluginName", {}, name) &&
              plugin->CallVariantExport("Twice", seven, twice) && plugin->CallVariantExport("Twice", text, wrong);
    if (!ok) {
        Line("plug-in", L"exports missing");
        return 1;
    }
    Line("  name", qe::VariantToText(name));
    Line("  Twice(21)", qe::VarTypeName(twice.Type()) + L" " + qe::VariantToText(twice));
    Line("  Twice(\"21\")", qe::VarTypeName(wrong.Type()) + (wrong.GetBool() ? L" TRUE" : L" FALSE"));
    return 0;
}
} // namespace

int main()
{
    qe::Profile& profile = qe::Profile::Application();
    Line("program folder", qe::WideFromPath(qe::GetProgramFolder()));
    Line("profile file",
         qe::WideFromPath(profile.File()) + (std::filesystem::exists(profile.File()) ? L"" : L" (not written yet)"));
    // Applied before the mask is printed and before the plug-in loads, so the trace of that load
    // already follows it.
    std::wstring source = ApplyTraceMask(profile);
    char mask[32];
    std::snprintf(mask, sizeof mask, "0x%08X", qe::trace::GetMask());
    Line("trace mask", qe::WideFromUtf8(mask) + L" (" + source + L")");
    Line("temp folder", qe::GetTempFolder());
    return ShowPlugin(L"QeOsTestPlugin.dll");
}
