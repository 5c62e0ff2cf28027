#pragma once
// Replaces a test program's C and C++ allocation functions with ones that call
// quavirOnAllocation() before allocating, so that a test can count (or trap) the
// allocations made on the threads it watches. glibc only; sanitizer builds
// replace these functions themselves, so programs using this stay out of them.
//
// Include it in exactly one source file of the program, which also defines
// quavirOnAllocation().
#include <cerrno>
#include <cstddef>
#include <new>

extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

void quavirOnAllocation();

extern "C" void* malloc (std::size_t size) { quavirOnAllocation(); return __libc_malloc (size); }
extern "C" void* calloc (std::size_t n, std::size_t size) { quavirOnAllocation(); return __libc_calloc (n, size); }
extern "C" void* realloc (void* p, std::size_t size) { quavirOnAllocation(); return __libc_realloc (p, size); }
extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) { quavirOnAllocation(); return __libc_memalign (alignment, size); }
extern "C" int posix_memalign (void** p, std::size_t alignment, std::size_t size)
{
    quavirOnAllocation();
    *p = __libc_memalign (alignment, size);
    return *p == nullptr ? ENOMEM : 0;
}
extern "C" void free (void* p) { __libc_free (p); }

void* operator new (std::size_t size)
{
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }
