// Paths and plain files. Both '\' and '/' separate path parts, as the home platform's
// file functions accept both.
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "modules.h"

namespace {

// Serves path queries, attributes, deletion and handle-based file I/O on top of POSIX calls. Paths
// go through win32::NativePath before they reach the system, and the WINAPI functions report
// failure through win32::Fail, which sets the last error and supplies the return value.
// CreateFileA wraps a descriptor in a heap object, records its address in a locked set and hands
// that address out as the HANDLE. Reading, writing, sizing and seeking look the handle up in that
// set first. CloseHandle takes it out again, closes the descriptor and frees the object.
struct FileObject {
    int fd;
};

// Guards g_files; ReadFile and WriteFile do their transfers after LookupFile has let it go.
std::mutex g_fileLock;
// Membership is what makes a handle valid, so an object goes in before its address is returned.
std::set<FileObject*> g_files;

// Compares the handle as an address and never dereferences it, so null or INVALID_HANDLE_VALUE
// yields nullptr instead of a bad read.
FileObject* LookupFile(HANDLE handle)
{
    std::lock_guard<std::mutex> hold(g_fileLock);
    auto* file = static_cast<FileObject*>(handle);
    return g_files.count(file) ? file : nullptr;
}

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    default: return ERROR_INVALID_PARAMETER;
    }
}

// Absolute, '/'-separated, with "." and ".." parts resolved textually.
std::string FullPath(const char* path)
{
    std::string native = win32::NativePath(path);
    // An empty native path counts as relative too, so `native` is never empty from here on and
    // back() below is valid.
    if (native.empty() || native[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof(cwd)))
            return "";
        native = std::string(cwd) + "/" + native;
    }
    // Remembered now because the split drops empty parts; GetFullPathNameA needs the closing '/'
    // to tell a directory from a file name.
    const bool trailing = native.back() == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    // The `<=` lets a last empty part through after a closing '/'; `start` then becomes size + 1
    // and ends the loop.
    while (start <= native.size()) {
        size_t end = native.find('/', start);
        if (end == std::string::npos)
            end = native.size();
        const std::string part = native.substr(start, end - start);
        // At the root there is nothing to pop, so "/a/../../b" gives "/b".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    // The root leaves no parts and gets its only '/' here.
    if (result.empty() || trailing)
        result += "/";
    return result;
}

}  // namespace

// Returns two kinds of count: the text length when it was copied, the required size when the
// buffer is null or too small. For "/tmp/a" a buffer of 7 yields 6, and a buffer of 6 yields 7
// with nothing written. The file need not exist.
DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (filePart)
        *filePart = nullptr;
    if (!fileName || !fileName[0])
        return win32::Fail(ERROR_INVALID_PARAMETER, DWORD(0));
    const std::string full = FullPath(fileName);
    if (full.empty())
        return win32::Fail(ERROR_PATH_NOT_FOUND, DWORD(0));
    if (!buffer || full.size() + 1 > bufferLength)
        return DWORD(full.size() + 1);  // the size needed, terminator included
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    // A path ending in '/' has no file part, so the pointer stays null.
    if (filePart && full.back() != '/')
        *filePart = buffer + full.find_last_of('/') + 1;
    return DWORD(full.size());
}

// Uses the same two counts as GetFullPathNameA.
DWORD WINAPI GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd)))
        return win32::Fail(ERROR_PATH_NOT_FOUND, DWORD(0));
    const size_t length = std::strlen(cwd);
    if (!buffer || length + 1 > bufferLength)
        return DWORD(length + 1);
    std::memcpy(buffer, cwd, length + 1);
    return DWORD(length);
}

// Combines stat with an access check: a directory this process may not write reports both the
// directory and the read-only bit.
DWORD WINAPI GetFileAttributesA(LPCSTR fileName)
{
    struct stat info{};
    if (!fileName || stat(win32::NativePath(fileName).c_str(), &info) != 0)
        return win32::Fail(fileName ? ErrorFromErrno(errno) : DWORD(ERROR_INVALID_PARAMETER),
                           DWORD(INVALID_FILE_ATTRIBUTES));
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if (access(win32::NativePath(fileName).c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // The normal attribute is reported alone, when no other bit is set.
    return attributes ? attributes : DWORD(FILE_ATTRIBUTE_NORMAL);
}

// unlink removes the name; a process that still has the file open keeps its data until it closes
// it.
BOOL WINAPI DeleteFileA(LPCSTR fileName)
{
    if (!fileName || unlink(win32::NativePath(fileName).c_str()) != 0)
        return win32::Fail(fileName ? ErrorFromErrno(errno) : DWORD(ERROR_INVALID_PARAMETER), BOOL(FALSE));
    return TRUE;
}

// The caller owns the stream and ends it with fclose. It is not in g_files, so CloseHandle does
// not accept it.
FILE* OpenFileForPath(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    return std::fopen(win32::NativePath(path).c_str(), mode);
}

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD creationDisposition, DWORD, HANDLE)
{
    if (!fileName)
        return win32::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    // With neither generic bit set the file is opened for reading.
    const bool read = desiredAccess & GENERIC_READ;
    const bool write = desiredAccess & GENERIC_WRITE;
    int flags = (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    // O_EXCL makes CREATE_NEW fail on an existing file; OPEN_ALWAYS keeps its contents,
    // CREATE_ALWAYS empties it.
    switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: return win32::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    const int fd = open(win32::NativePath(fileName).c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        return win32::Fail(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
    struct stat info{};
    // open() accepts a directory for reading, so directories are turned away here. The descriptor
    // has no owner yet and must be closed by hand.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return win32::Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    auto* file = new FileObject{fd};
    std::lock_guard<std::mutex> hold(g_fileLock);
    g_files.insert(file);
    return file;
}

// Reads until the request is full or the file ends, so success with a short count, or 0, means end
// of file.
BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    if (bytesRead)
        *bytesRead = 0;
    FileObject* file = LookupFile(handle);
    if (!file)
        return win32::Fail(ERROR_INVALID_HANDLE, BOOL(FALSE));
    if (overlapped || (!buffer && bytesToRead))
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    DWORD total = 0;
    while (total < bytesToRead) {
        const ssize_t n = read(file->fd, static_cast<char*>(buffer) + total, bytesToRead - total);
        // A signal arrived before any byte was moved; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return win32::Fail(ErrorFromErrno(errno), BOOL(FALSE));
        if (n == 0)
            break;
        total += DWORD(n);
    }
    if (bytesRead)
        *bytesRead = total;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped)
{
    if (bytesWritten)
        *bytesWritten = 0;
    FileObject* file = LookupFile(handle);
    if (!file)
        return win32::Fail(ERROR_INVALID_HANDLE, BOOL(FALSE));
    if (overlapped || (!buffer && bytesToWrite))
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    DWORD total = 0;
    while (total < bytesToWrite) {
        // write may take fewer bytes than offered, so each round offers the rest from where the
        // last one stopped.
        const ssize_t n = write(file->fd, static_cast<const char*>(buffer) + total, bytesToWrite - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return win32::Fail(ErrorFromErrno(errno), BOOL(FALSE));
        total += DWORD(n);
    }
    if (bytesWritten)
        *bytesWritten = total;
    return TRUE;
}

// Splits the 64-bit size: a file of 0x140000000 bytes gives 1 in the high half and returns
// 0x40000000.
DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD fileSizeHigh)
{
    FileObject* file = LookupFile(handle);
    struct stat info{};
    if (!file || fstat(file->fd, &info) != 0)
        return win32::Fail(ERROR_INVALID_HANDLE, DWORD(INVALID_FILE_SIZE));
    const uint64_t size = uint64_t(info.st_size);
    if (fileSizeHigh)
        *fileSizeHigh = DWORD(size >> 32);
    return DWORD(size);
}

// Moves the descriptor's own offset, which the next ReadFile or WriteFile starts from.
DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD moveMethod)
{
    FileObject* file = LookupFile(handle);
    if (!file || moveMethod > FILE_END)
        return win32::Fail(file ? DWORD(ERROR_INVALID_PARAMETER) : DWORD(ERROR_INVALID_HANDLE),
                           DWORD(INVALID_SET_FILE_POINTER));
    // With a high half, `distance` is just the low 32 bits, and the unsigned cast keeps its sign
    // bit from spreading: high 0 and -1 mean 4294967295. Without one it is signed, and -1 is one
    // byte back.
    const int64_t offset = distanceHigh ? (int64_t(*distanceHigh) << 32) | uint32_t(distance) : int64_t(distance);
    const int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    const off_t position = lseek(file->fd, offset, whence);
    if (position < 0)
        return win32::Fail(DWORD(ERROR_INVALID_PARAMETER), DWORD(INVALID_SET_FILE_POINTER));
    if (distanceHigh)
        *distanceHigh = LONG(uint64_t(position) >> 32);
    return DWORD(uint64_t(position));
}

BOOL WINAPI CloseHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> hold(g_fileLock);
    auto* file = static_cast<FileObject*>(handle);
    // Erasing under the lock settles two closes of one handle: the second finds nothing, so the
    // descriptor is not closed twice.
    if (!g_files.erase(file))
        return win32::Fail(ERROR_INVALID_HANDLE, BOOL(FALSE));
    close(file->fd);
    delete file;
    return TRUE;
}
