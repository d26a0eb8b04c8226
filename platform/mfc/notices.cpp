// Once-only notices on stderr.
#include "mfc_internal.h"

#include <cstdio>
#include <set>
#include <string>

namespace afx {

void Notice(const char* what)
{
    static auto* s_said = new std::set<std::string>();  // never freed: used during exit
    if (s_said->insert(what).second)
        std::fprintf(stderr, "mfc: %s\n", what);
}

}  // namespace afx
