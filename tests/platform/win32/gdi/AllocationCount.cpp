#include "AllocationCount.h"

#include <cstdlib>
#include <new>

namespace allocation_count {

bool counting = false;
long allocations = 0;

}  // namespace allocation_count

// Every form is replaced: a form left to the runtime would hand out memory that the
// replaced delete frees with free(), a mismatch AddressSanitizer reports (std::stable_sort
// takes its buffer with the nothrow form).
void* operator new(std::size_t size) {
    if (allocation_count::counting) ++allocation_count::allocations;
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (allocation_count::counting) ++allocation_count::allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
