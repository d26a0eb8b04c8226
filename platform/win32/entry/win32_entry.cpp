// The process entry of a program written for the home platform: main() hands over to the
// program's WinMain with the executable's module handle and the command line after the
// program name, as the C run-time does there.
#include <windows.h>

#include <string>

namespace {

void AppendArgument(std::string& line, const char* argument)
{
    if (!line.empty())
        line += ' ';
    const bool quote = argument[0] == '\0' || std::strpbrk(argument, " \t\"") != nullptr;
    if (!quote) {
        line += argument;
        return;
    }
    line += '"';
    for (const char* c = argument; *c; ++c) {
        if (*c == '"')
            line += '\\';
        line += *c;
    }
    line += '"';
}

}  // namespace

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        AppendArgument(commandLine, argv[i]);
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
