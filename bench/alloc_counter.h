// Counts the program's heap allocations, for benchmarks that must show none per frame.
//
// Include it in one source file of a program: it replaces every form of the global operator
// new (plain, array, aligned, nothrow) and, where the C library lets a program interpose its
// allocator (glibc, no sanitizer), malloc, calloc, realloc, aligned_alloc, posix_memalign and
// memalign too, so an allocation counts once whichever door it came through. Under the
// sanitizers, which own malloc, only operator new is counted.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace alloccount {
inline std::atomic<uint64_t> allocations{0};
inline void count() { allocations.fetch_add(1, std::memory_order_relaxed); }
}  // namespace alloccount

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ALLOC_COUNTER_COUNTS_MALLOC 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) noexcept {
    alloccount::count();
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) noexcept {
    alloccount::count();
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) noexcept {
    alloccount::count();
    return __libc_realloc(p, n);
}
void free(void* p) noexcept { __libc_free(p); }
void* aligned_alloc(size_t alignment, size_t n) noexcept {
    alloccount::count();
    return __libc_memalign(alignment, n);
}
void* memalign(size_t alignment, size_t n) noexcept {
    alloccount::count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1))) return EINVAL;
    alloccount::count();
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#define ALLOC_COUNTER_NEW_COUNTS()
#else
#define ALLOC_COUNTER_COUNTS_MALLOC 0
#define ALLOC_COUNTER_NEW_COUNTS() alloccount::count()
#endif

// operator new goes to malloc / aligned_alloc (counted there where they are interposed). Not
// inlined, so the compiler does not pair malloc/free across the replaced operators.
[[gnu::noinline]] void* operator new(std::size_t n) {
    ALLOC_COUNTER_NEW_COUNTS();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a) {
    ALLOC_COUNTER_NEW_COUNTS();
    const auto al = static_cast<std::size_t>(a);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* p = std::aligned_alloc(al, ((n ? n : 1) + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ALLOC_COUNTER_NEW_COUNTS();
    return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a,
                                     const std::nothrow_t&) noexcept {
    ALLOC_COUNTER_NEW_COUNTS();
    const auto al = static_cast<std::size_t>(a);
    return std::aligned_alloc(al, ((n ? n : 1) + al - 1) / al * al);
}
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a,
                                       const std::nothrow_t& t) noexcept {
    return operator new(n, a, t);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
