/*
 * Filters messages through one process-wide set, so repeats stay silent across Pipelines too.
 */
#include "ref_common.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace d3d8ref {

void ReportUnsupported(const char* what)
{
    static std::mutex s_lock;
    static std::set<std::string> s_reported;
    std::lock_guard<std::mutex> guard(s_lock);
    // The set stores its own copy, so the caller's text may be temporary.
    if (s_reported.insert(what).second)
        std::fprintf(stderr, "d3d8 reference device: %s is not supported\n", what);
}

}  // namespace d3d8ref
