/* The stand-in shared memory manager: borlndmm's eight entry points over the
 * C heap, for hosts and tests that do not have the original library, and the
 * test controls that only the stand-in has.
 *
 * On Windows the entry points are exported under borlndmm's own names (the
 * BORLNDMM_NAME_* strings below) and use the 32-bit register calling
 * convention. ELF symbol names cannot carry '@', so on Linux they are
 * exported under the plain names Borlndmm_SysGetMem ... Borlndmm_HeapRelease
 * with the platform's C convention; the strings below name them too, for
 * lookups with dlsym or GetProcAddress.
 *
 * Every allocation entry point returns null when it refuses (the test
 * controls can make it refuse); sizes must be above zero. SysFreeMem returns
 * 0 when it released the block and 1 when it refused the pointer (null, or
 * not a live block of this heap; it reads the 16 bytes in front of the
 * pointer to tell, so those must be readable). Every entry point may be
 * called from any thread at the same time; the controls count across all
 * threads. */
#ifndef BORLNDMM_STANDIN_H_
#define BORLNDMM_STANDIN_H_

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(__i386__)
/* Delphi's register convention: first three integer arguments in EAX, EDX,
 * ECX, result in EAX; regparm(3) matches it for up to three arguments. */
#define BORLNDMM_REGISTER __attribute__((regparm(3)))
#else
#define BORLNDMM_REGISTER
#endif

#ifdef _WIN32
#define BORLNDMM_STANDIN_FILE "borlndmm.dll"
#define BORLNDMM_NAME_GETMEM "@Borlndmm@SysGetMem$qqri"
#define BORLNDMM_NAME_FREEMEM "@Borlndmm@SysFreeMem$qqrpv"
#define BORLNDMM_NAME_REALLOCMEM "@Borlndmm@SysReallocMem$qqrpvi"
#define BORLNDMM_NAME_ALLOCMEM "@Borlndmm@SysAllocMem$qqri"
#define BORLNDMM_NAME_REGISTERLEAK "@Borlndmm@SysRegisterExpectedMemoryLeak$qqrpi"
#define BORLNDMM_NAME_UNREGISTERLEAK "@Borlndmm@SysUnregisterExpectedMemoryLeak$qqrpi"
#define BORLNDMM_NAME_HEAPADDREF "@Borlndmm@HeapAddRef$qqrv"
#define BORLNDMM_NAME_HEAPRELEASE "@Borlndmm@HeapRelease$qqrv"
#else
#define BORLNDMM_STANDIN_FILE "libborlndmm.so"
#define BORLNDMM_NAME_GETMEM "Borlndmm_SysGetMem"
#define BORLNDMM_NAME_FREEMEM "Borlndmm_SysFreeMem"
#define BORLNDMM_NAME_REALLOCMEM "Borlndmm_SysReallocMem"
#define BORLNDMM_NAME_ALLOCMEM "Borlndmm_SysAllocMem"
#define BORLNDMM_NAME_REGISTERLEAK "Borlndmm_SysRegisterExpectedMemoryLeak"
#define BORLNDMM_NAME_UNREGISTERLEAK "Borlndmm_SysUnregisterExpectedMemoryLeak"
#define BORLNDMM_NAME_HEAPADDREF "Borlndmm_HeapAddRef"
#define BORLNDMM_NAME_HEAPRELEASE "Borlndmm_HeapRelease"
#endif

/* The entry points, as a host resolves them by name. */
typedef void*(BORLNDMM_REGISTER* BorlndmmGetMem)(intptr_t size);
typedef int(BORLNDMM_REGISTER* BorlndmmFreeMem)(void* block);
/* A refused resize leaves the block as it was. */
typedef void*(BORLNDMM_REGISTER* BorlndmmReallocMem)(void* block, intptr_t size);
typedef void*(BORLNDMM_REGISTER* BorlndmmAllocMem)(intptr_t size);
/* The stand-in only counts registrations: register answers true for any
 * non-null pointer, unregister answers true while the count is above zero. */
typedef bool(BORLNDMM_REGISTER* BorlndmmRegisterLeak)(void* block);
typedef bool(BORLNDMM_REGISTER* BorlndmmUnregisterLeak)(void* block);
typedef void(BORLNDMM_REGISTER* BorlndmmHeapAddRef)(void);
typedef void(BORLNDMM_REGISTER* BorlndmmHeapRelease)(void);

#if defined(_WIN32)
#define BORLNDMM_STANDIN_API
#elif defined(BORLNDMM_STANDIN_BUILD)
#define BORLNDMM_STANDIN_API __attribute__((visibility("default")))
#else
#define BORLNDMM_STANDIN_API
#endif

/* Test controls: plain C functions exported under these names on every
 * platform (the C calling convention), for linking or for lookups. */

/* The k-th allocation request from now is refused (requests of all three
 * allocating entry points count; the first request after this call is the
 * first). With `sticky` set every later request is refused as well, until
 * the next call of this function; k <= 0 refuses nothing. */
BORLNDMM_STANDIN_API void borlndmm_standin_fail_allocation(long k, int sticky);
/* Blocks allocated and not yet freed. */
BORLNDMM_STANDIN_API long borlndmm_standin_live_blocks(void);
/* Blocks SysGetMem and SysAllocMem handed out so far (a block resized stays
 * one block). */
BORLNDMM_STANDIN_API long borlndmm_standin_blocks_made(void);
/* Allocation requests so far, refused ones included. */
BORLNDMM_STANDIN_API long borlndmm_standin_allocations(void);
/* The size a live block was last asked for, in bytes; -1 for a pointer that
 * is no live block (it reads the 16 bytes in front of it, as SysFreeMem). */
BORLNDMM_STANDIN_API long borlndmm_standin_block_size(void* block);
/* Pointers refused by SysFreeMem or SysReallocMem (not live blocks). */
BORLNDMM_STANDIN_API long borlndmm_standin_refused_frees(void);
/* HeapAddRef calls less HeapRelease calls. */
BORLNDMM_STANDIN_API long borlndmm_standin_heap_refs(void);
/* Expected leaks registered and not unregistered. */
BORLNDMM_STANDIN_API long borlndmm_standin_expected_leaks(void);

#ifdef __cplusplus
}
#endif

#endif /* BORLNDMM_STANDIN_H_ */
