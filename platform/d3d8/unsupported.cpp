/*
 * Writes each distinct text to stderr once, remembering those already printed in a process-wide
 * set.
 */
#include "unsupported.h"

#include <cstdio>
#include <set>
#include <string>

namespace d3d8 {

void ReportUnsupported(const char* what)
{
    static std::set<std::string> s_reported;
    if (s_reported.insert(what).second) {
        std::fprintf(stderr, "d3d8: %s is not supported\n", what);
    }
}

}  // namespace d3d8
