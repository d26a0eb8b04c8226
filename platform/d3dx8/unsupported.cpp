/*
 * Reports each unsupported name on stderr once, remembering printed names in a function-static
 * set.
 */
#include "unsupported.h"

#include <cstdio>
#include <set>
#include <string>

namespace d3dx {

void report_unsupported(const char* what)
{
    static std::set<std::string> s_reported;
    if (s_reported.insert(what).second)
        std::fprintf(stderr, "d3dx8: %s is not supported\n", what);
}

}  // namespace d3dx
