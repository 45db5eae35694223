/* The stand-in shared memory manager: the C heap behind borlndmm's entry
 * points, with the counts and the refusals that tests need. */
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

#include "borlndmm_standin.h"

/* Each block starts with a header in front of the caller's bytes. The tag is
 * derived from the header's own address, so a pointer that this heap did not
 * hand out (or already took back) is refused instead of corrupting the C
 * heap. Sixteen bytes keep malloc's alignment for the caller. */
typedef struct {
  uint64_t tag;
  uint64_t size;
} Header;

static const uint64_t kTagSeed = 0x51564d4d426c6f63u;

static atomic_long live_blocks;
static atomic_long blocks_made;
static atomic_long allocations;
static atomic_long refused_frees;
static atomic_long heap_refs;
static atomic_long expected_leaks;

/* Requests left until the refused one; 0 when none is pending. */
static atomic_long fail_countdown;
static atomic_int fail_sticky;
/* Set once a sticky refusal fired: every request is refused. */
static atomic_int failing;

static uint64_t TagOf(const Header* h) { return kTagSeed ^ (uint64_t)(uintptr_t)h; }

/* Counts one allocation request and says whether to refuse it. */
static int RefuseRequest(void) {
  atomic_fetch_add(&allocations, 1);
  if (atomic_load(&failing)) return 1;
  long left = atomic_load(&fail_countdown);
  while (left > 0) {
    if (atomic_compare_exchange_weak(&fail_countdown, &left, left - 1)) {
      if (left != 1) return 0;
      if (atomic_load(&fail_sticky)) atomic_store(&failing, 1);
      return 1;
    }
  }
  return 0;
}

static Header* HeaderOf(void* block) { return (Header*)block - 1; }

static int IsLiveBlock(void* block) {
  return block != NULL && HeaderOf(block)->tag == TagOf(HeaderOf(block));
}

static void* Claim(Header* h, intptr_t size) {
  h->tag = TagOf(h);
  h->size = (uint64_t)size;
  return h + 1;
}

static int SizeFits(intptr_t size) {
  return size > 0 && (uintmax_t)size <= SIZE_MAX - sizeof(Header);
}

BORLNDMM_STANDIN_API void* BORLNDMM_REGISTER Borlndmm_SysGetMem(intptr_t size) {
  if (RefuseRequest() || !SizeFits(size)) return NULL;
  Header* h = malloc(sizeof(Header) + (size_t)size);
  if (h == NULL) return NULL;
  atomic_fetch_add(&live_blocks, 1);
  atomic_fetch_add(&blocks_made, 1);
  return Claim(h, size);
}

BORLNDMM_STANDIN_API void* BORLNDMM_REGISTER Borlndmm_SysAllocMem(intptr_t size) {
  if (RefuseRequest() || !SizeFits(size)) return NULL;
  Header* h = calloc(1, sizeof(Header) + (size_t)size);
  if (h == NULL) return NULL;
  atomic_fetch_add(&live_blocks, 1);
  atomic_fetch_add(&blocks_made, 1);
  return Claim(h, size);
}

BORLNDMM_STANDIN_API int BORLNDMM_REGISTER Borlndmm_SysFreeMem(void* block) {
  if (!IsLiveBlock(block)) {
    atomic_fetch_add(&refused_frees, 1);
    return 1;
  }
  Header* h = HeaderOf(block);
  h->tag = 0;
  free(h);
  atomic_fetch_sub(&live_blocks, 1);
  return 0;
}

BORLNDMM_STANDIN_API void* BORLNDMM_REGISTER Borlndmm_SysReallocMem(void* block, intptr_t size) {
  if (!IsLiveBlock(block)) {
    atomic_fetch_add(&refused_frees, 1);
    return NULL;
  }
  if (RefuseRequest() || !SizeFits(size)) return NULL;
  Header* old = HeaderOf(block);
  /* The tag is cleared first: realloc may move the block and leave the old
   * header in freed memory. On failure the block keeps its place and tag. */
  old->tag = 0;
  Header* h = realloc(old, sizeof(Header) + (size_t)size);
  if (h == NULL) {
    old->tag = TagOf(old);
    return NULL;
  }
  return Claim(h, size);
}

BORLNDMM_STANDIN_API bool BORLNDMM_REGISTER Borlndmm_SysRegisterExpectedMemoryLeak(void* block) {
  if (block == NULL) return false;
  atomic_fetch_add(&expected_leaks, 1);
  return true;
}

BORLNDMM_STANDIN_API bool BORLNDMM_REGISTER Borlndmm_SysUnregisterExpectedMemoryLeak(void* block) {
  long n = atomic_load(&expected_leaks);
  while (block != NULL && n > 0) {
    if (atomic_compare_exchange_weak(&expected_leaks, &n, n - 1)) return true;
  }
  return false;
}

BORLNDMM_STANDIN_API void BORLNDMM_REGISTER Borlndmm_HeapAddRef(void) {
  atomic_fetch_add(&heap_refs, 1);
}

BORLNDMM_STANDIN_API void BORLNDMM_REGISTER Borlndmm_HeapRelease(void) {
  atomic_fetch_sub(&heap_refs, 1);
}

BORLNDMM_STANDIN_API void borlndmm_standin_fail_allocation(long k, int sticky) {
  atomic_store(&fail_countdown, 0);
  atomic_store(&failing, 0);
  atomic_store(&fail_sticky, sticky != 0);
  atomic_store(&fail_countdown, k > 0 ? k : 0);
}

BORLNDMM_STANDIN_API long borlndmm_standin_live_blocks(void) { return atomic_load(&live_blocks); }
BORLNDMM_STANDIN_API long borlndmm_standin_blocks_made(void) { return atomic_load(&blocks_made); }
BORLNDMM_STANDIN_API long borlndmm_standin_allocations(void) { return atomic_load(&allocations); }
BORLNDMM_STANDIN_API long borlndmm_standin_block_size(void* block) {
  return IsLiveBlock(block) ? (long)HeaderOf(block)->size : -1;
}
BORLNDMM_STANDIN_API long borlndmm_standin_refused_frees(void) {
  return atomic_load(&refused_frees);
}
BORLNDMM_STANDIN_API long borlndmm_standin_heap_refs(void) { return atomic_load(&heap_refs); }
BORLNDMM_STANDIN_API long borlndmm_standin_expected_leaks(void) {
  return atomic_load(&expected_leaks);
}
