// Reads the VERSIONINFO resource of each file named on the command line back
// through the Windows API, as Explorer and installers do, and checks it.
//   version_resource_test VERSION FILE...
// VERSION is the project version, MAJOR.MINOR.PATCH.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Failed expectations over all files. Most of them don't stop checkFile, so one run can report
// several, and main derives the exit status from the tally.
int failures = 0;

void expect(bool ok, const std::string& file, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s: %s\n", file.c_str(), what.c_str());
        ++failures;
    }
}

std::string narrow(const wchar_t* text)
{
    std::string result;
    for (; *text != L'\0'; ++text) {
        result += *text < 128 ? static_cast<char>(*text) : '?';
    }
    return result;
}

// The value of one string of the US English, Unicode table, or "" if absent.
std::string versionString(const std::vector<char>& info, const char* name)
{
    std::wstring key = L"\\StringFileInfo\\040904B0\\";
    // Widening unit by unit is enough because the names passed in are plain ASCII.
    for (const char* c = name; *c != '\0'; ++c) {
        key += static_cast<wchar_t>(*c);
    }
    void* value = nullptr;
    UINT length = 0;
    // An empty value counts as absent, so callers see "" for both. On success value points into
    // info, and narrow copies the text out of it.
    if (VerQueryValueW(info.data(), key.c_str(), &value, &length) == 0 || length == 0) {
        return "";
    }
    return narrow(static_cast<const wchar_t*>(value));
}

std::string baseName(const std::string& path)
{
    // Either separator may come last: "out\bin/a.dll" gives "a.dll", and a path with neither is
    // returned whole.
    const std::string::size_type slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The size is compared first, as the unsigned subtraction would wrap for a text shorter than
    // the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void checkFile(const std::string& path, const std::string& version, const unsigned (&parts)[3])
{
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    expect(size != 0, path, "no version resource");
    // Without a resource there is nothing to query, so this file ends with a single failure.
    if (size == 0) {
        return;
    }
    std::vector<char> info(size);
    expect(GetFileVersionInfoA(path.c_str(), 0, size, info.data()) != 0, path,
           "the version resource cannot be read");

    void* fixedValue = nullptr;
    UINT fixedLength = 0;
    expect(VerQueryValueA(info.data(), "\\", &fixedValue, &fixedLength) != 0 &&
               fixedLength >= sizeof(VS_FIXEDFILEINFO),
           path, "no fixed file information");
    if (fixedValue == nullptr) {
        return;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(fixedValue);
    expect(fixed->dwSignature == 0xFEEF04BD, path, "bad fixed file information signature");
    // Each DWORD packs two 16-bit parts, the earlier one high: 1.2.3 gives 0x00010002 here and
    // 0x00030000 below, so the fourth part has to be 0.
    const DWORD wantedMs = parts[0] << 16 | parts[1];
    const DWORD wantedLs = parts[2] << 16;
    expect(fixed->dwFileVersionMS == wantedMs && fixed->dwFileVersionLS == wantedLs, path,
           "binary file version is not " + version);
    expect(fixed->dwProductVersionMS == wantedMs && fixed->dwProductVersionLS == wantedLs, path,
           "binary product version is not " + version);
    // A name without this exact lowercase ending is expected to be an application.
    const bool isDll = endsWith(path, ".dll");
    expect(fixed->dwFileType == (isDll ? VFT_DLL : VFT_APP), path,
           isDll ? "file type is not VFT_DLL" : "file type is not VFT_APP");

    const std::string name = baseName(path);
    // Only the last extension goes: "a.b.exe" gives "a.b". Without a dot, rfind returns npos and
    // substr keeps the whole name.
    const std::string stem = name.substr(0, name.rfind('.'));
    const struct {
        const char* key;
        std::string wanted;
    } strings[] = {
        {"FileVersion", version},   {"ProductVersion", version}, {"ProductName", "Caesar"},
        {"OriginalFilename", name}, {"InternalName", stem},
    };
    for (const auto& entry : strings) {
        const std::string actual = versionString(info, entry.key);
        expect(actual == entry.wanted, path,
               std::string(entry.key) + " is '" + actual + "', not '" + entry.wanted + "'");
    }
    expect(!versionString(info, "FileDescription").empty(), path, "no FileDescription");
    const std::string copyright = versionString(info, "LegalCopyright");
    // Searching for two pieces leaves the rest of the line free, including anything narrow
    // replaced with '?'.
    expect(copyright.find("The Caesar authors") != std::string::npos &&
               copyright.find("MIT") != std::string::npos,
           path, "LegalCopyright '" + copyright + "' does not name the authors and the licence");
}

} // namespace

int main(int argc, char** argv)
{
    unsigned parts[3] = {};
    // sscanf stops after the third number, so "1.2.3-x" is accepted as 1, 2, 3, while the string
    // checks still compare the whole argument.
    if (argc < 3 || std::sscanf(argv[1], "%u.%u.%u", &parts[0], &parts[1], &parts[2]) != 3) {
        std::fprintf(stderr, "usage: version_resource_test MAJOR.MINOR.PATCH FILE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        checkFile(argv[i], argv[1], parts);
    }
    if (failures == 0) {
        std::printf("version resources of %d files as expected\n", argc - 2);
    }
    // 1 means a failed check, apart from the 2 returned for wrong usage.
    return failures == 0 ? 0 : 1;
}
