// Modules and paths: the executable's file name, full paths with the file part, the
// directory with its trailing separator, libraries by name, '\' separators.
#include <gtest/gtest.h>

#include <windows.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// Compares the Windows module, path and file calls with what Linux itself reports: the link
// /proc/self/exe, the current directory, and files written through stdio. SelfPath and
// CurrentDirectory supply the expected values and return an empty string when their system call
// fails. The expected results for relative names are built from the current directory, so it must
// not change while a test runs.
std::string SelfPath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

TEST(Modules, ModuleFileNameIsTheFullPathOfTheExecutable)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    EXPECT_EQ(std::string(path), SelfPath());
    // The length returned leaves out the terminator.
    EXPECT_EQ(length, DWORD(SelfPath().size()));
    char again[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA(nullptr), again, MAX_PATH);
    EXPECT_STREQ(again, path);
}

TEST(Modules, FullPathNameOfTheModuleGivesItsDirectoryWithTheTrailingSeparator)
{
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    char full[MAX_PATH];
    char* filePart = nullptr;
    // filePart points into full, not to a copy, so writing a terminator there cuts full down to
    // the directory and its separator.
    ASSERT_GT(GetFullPathNameA(module, MAX_PATH, full, &filePart), 0u);
    ASSERT_NE(filePart, nullptr);
    // The executable's file name is fixed here, so renaming the test program means changing this
    // line.
    EXPECT_STREQ(filePart, "test_win32_core");
    *filePart = '\0';
    const std::string self = SelfPath();
    EXPECT_EQ(std::string(full), self.substr(0, self.find_last_of('/') + 1));
    EXPECT_EQ(full[std::strlen(full) - 1], '/');
}

// One input with its resolved path. filePart has three meanings: a name to compare, nullptr when
// the call must report none, and an empty string when the result is left unchecked.
struct PathCase {
    const char* input;
    std::string expected;
    const char* filePart;  // nullptr: none (the path names a directory)
};

TEST(Modules, FullPathNamesResolveBothSeparatorsDotsAndRelativeNames)
{
    const std::string cwd = CurrentDirectory();
    // In the second case the backslashes become '/', and ".." removes Terrain, leaving
    // Data/Heightmap.tga. At the root ".." has nothing to remove, so "/../x" gives "/x". A
    // trailing separator is kept and means there is no file part.
    const PathCase cases[] = {
        {"Data\\Terrain\\Heightmap.tga", cwd + "/Data/Terrain/Heightmap.tga", "Heightmap.tga"},
        {"/opt/viewer/bin/Data\\Terrain\\..\\Heightmap.tga", "/opt/viewer/bin/Data/Heightmap.tga", "Heightmap.tga"},
        {"/a/./b/", "/a/b/", nullptr},
        {"/../x", "/x", "x"},
        {".", cwd, cwd == "/" ? nullptr : ""},
    };
    for (const PathCase& c : cases) {
        char full[MAX_PATH];
        // Starts as a non-null value, so a nullptr found afterwards must have been stored by the
        // call.
        char* filePart = reinterpret_cast<char*>(1);
        const DWORD length = GetFullPathNameA(c.input, MAX_PATH, full, &filePart);
        EXPECT_EQ(std::string(full), c.expected) << c.input;
        EXPECT_EQ(length, DWORD(c.expected.size())) << c.input;
        if (c.filePart && *c.filePart) {
            ASSERT_NE(filePart, nullptr) << c.input;
            EXPECT_STREQ(filePart, c.filePart) << c.input;
        } else if (!c.filePart) {
            EXPECT_EQ(filePart, nullptr) << c.input;
        }
    }
}

TEST(Modules, ShortBuffersAndBadArgumentsAreReportedNotOverrun)
{
    // Filled with a marker so that bytes the calls leave alone can be recognised.
    char small[6];
    std::memset(small, 'x', sizeof(small));
    const std::string full = CurrentDirectory() + "/some/file.txt";
    EXPECT_EQ(GetFullPathNameA("some/file.txt", 4, small, nullptr), DWORD(full.size() + 1))
        << "the size needed, with the terminator";
    EXPECT_EQ(small[0], 'x') << "nothing written";
    EXPECT_EQ(GetFullPathNameA(nullptr, 4, small, nullptr), 0u);
    EXPECT_EQ(GetFullPathNameA("", 4, small, nullptr), 0u);

    // With a size of 5, four characters and a terminator fit. The return value is the size itself,
    // and small[5], just past it, keeps its marker.
    const DWORD written = GetModuleFileNameA(nullptr, small, 5);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(small[4], '\0');
    EXPECT_EQ(small[5], 'x');
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetModuleFileNameA(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(uintptr_t(0x10)), small, 6), 0u);
}

TEST(Modules, SharedLibrariesAreFoundByTheirWindowsOrLinuxFileName)
{
    HMODULE library = GetModuleHandleA("win32.dll");
    ASSERT_NE(library, nullptr);
    // Both spellings must lead to the same handle: "win32.dll" stands for libwin32.so.
    EXPECT_EQ(GetModuleHandleA("libwin32.so"), library);
    EXPECT_NE(library, GetModuleHandleA(nullptr));
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(library, path, MAX_PATH), 0u);
    EXPECT_EQ(std::string(path).substr(std::string(path).find_last_of('/') + 1), "libwin32.so");
    // The looked-up address must be that of the function this program is linked to.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(library, "GetTickCount")),
              reinterpret_cast<void*>(&GetTickCount));
    EXPECT_EQ(GetProcAddress(library, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetModuleHandleA("NoSuchLibrary.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST(Files, WindowsPathsOpenWithBackslashes)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char directory[] = "/tmp/win32_files_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string native = std::string(directory) + "/height.bin";
    std::FILE* out = std::fopen(native.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("terrain", out);
    std::fclose(out);

    std::string windowsPath = directory;
    windowsPath += "\\height.bin";
    std::FILE* in = OpenFileForPath(windowsPath.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char text[16] = {};
    // Asks for 16 bytes and gets the 7 in the file; the zeroed rest of the buffer terminates the
    // text.
    EXPECT_EQ(std::fread(text, 1, sizeof(text), in), 7u);
    std::fclose(in);
    EXPECT_STREQ(text, "terrain");

    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 7u);
    DWORD read = 0;
    char again[8] = {};
    EXPECT_TRUE(ReadFile(file, again, 7, &read, nullptr));
    EXPECT_EQ(read, 7u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file)) << "a closed handle is invalid";
    // A missing file gives nullptr here, while CreateFileA below signals failure with
    // INVALID_HANDLE_VALUE.
    EXPECT_EQ(OpenFileForPath((std::string(directory) + "\\missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(CreateFileA("/no/such/dir/f", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // Has to come before rmdir, which removes only an empty directory.
    EXPECT_TRUE(DeleteFileA(windowsPath.c_str()));
    rmdir(directory);
}

}  // namespace
