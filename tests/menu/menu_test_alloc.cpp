/*
 * Wraps malloc, calloc, realloc and free so that, on one armed thread, chosen requests can be made
 * to fail and the blocks handed out are tracked in a table. A scope's constructor resets and arms
 * the single static state and its destructor disarms it, so two scopes must not overlap: the
 * second would restart the first one's counts and its end would disarm both. The allocating
 * wrappers decide on failure first, then call the real function and note its result; a free looks
 * its block up in the same table.
 */
#include "tests/menu/menu_test_alloc.h"

#include <windows.h>

#include <stdlib.h>

// Kept without allocating: the tracking runs inside the allocator.
static struct
{
   DWORD thread; // 0 while not armed
   size_t fail_size;
   size_t fail_nth;
   size_t requests;
   void *blocks[8192];
   size_t count;
   size_t foreign_frees;
   size_t failures;
   size_t last_request;
} alloc_state;

static bool alloc_armed(void)
{
   return alloc_state.thread && alloc_state.thread == GetCurrentThreadId();
}

static bool alloc_fails(size_t size)
{
   // Requests of other threads leave here, so they neither advance the count towards the n-th
   // failure nor touch the state, which has no lock.
   if (!alloc_armed())
      return false;
   alloc_state.last_request = size;
   alloc_state.requests++;
   bool by_size = alloc_state.fail_size && size == alloc_state.fail_size;
   // The count is compared for equality, so this failure happens once, while the size match fails
   // every request of that size.
   bool by_count = alloc_state.fail_nth && alloc_state.requests == alloc_state.fail_nth;
   if (!by_size && !by_count)
      return false;
   alloc_state.failures++;
   return true;
}

static void alloc_note(void *block)
{
   // With 8192 blocks held, further ones go unnoted: live() stays at that number and their later
   // frees count as foreign.
   if (block && alloc_armed() && alloc_state.count < sizeof(alloc_state.blocks) / sizeof(alloc_state.blocks[0]))
      alloc_state.blocks[alloc_state.count++] = block;
}

// True when the block was one of the scope's (it is forgotten).
static bool alloc_forget(void *block)
{
   for (size_t i = 0; i < alloc_state.count; i++)
      if (alloc_state.blocks[i] == block)
      {
         // The last entry fills the gap, so the table stays dense but keeps no order.
         alloc_state.blocks[i] = alloc_state.blocks[--alloc_state.count];
         return true;
      }
   return false;
}

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
void __real_free(void *block);

void *__wrap_malloc(size_t size)
{
   if (alloc_fails(size))
      return NULL;
   void *block = __real_malloc(size);
   alloc_note(block);
   return block;
}

void *__wrap_calloc(size_t count, size_t size)
{
   if (alloc_fails(count * size))
      return NULL;
   void *block = __real_calloc(count, size);
   alloc_note(block);
   return block;
}

void *__wrap_realloc(void *block, size_t size)
{
   if (alloc_fails(size))
      return NULL;
   void *moved = __real_realloc(block, size);
   // On NULL the table is left alone, because a realloc that fails leaves the old block allocated.
   if (moved && alloc_armed())
   {
      if (block && !alloc_forget(block))
         alloc_state.foreign_frees++;
      alloc_note(moved);
   }
   return moved;
}

void __wrap_free(void *block)
{
   if (block && alloc_armed() && !alloc_forget(block))
      alloc_state.foreign_frees++;
   __real_free(block);
}
}

menu_test_alloc_scope::menu_test_alloc_scope(size_t fail_size)
{
   alloc_state.count = 0;
   alloc_state.foreign_frees = 0;
   alloc_state.failures = 0;
   alloc_state.last_request = 0;
   alloc_state.fail_size = fail_size;
   alloc_state.fail_nth = 0;
   alloc_state.requests = 0;
   alloc_state.thread = GetCurrentThreadId();
}

void menu_test_alloc_scope::fail_request(size_t n)
{
   // Turned into an absolute request number: after 5 requests, n = 2 stores 7, so request 6
   // succeeds and request 7 fails.
   alloc_state.fail_nth = n ? alloc_state.requests + n : 0;
}

menu_test_alloc_scope::~menu_test_alloc_scope()
{
   alloc_state.thread = 0;
}

size_t menu_test_alloc_scope::live(void) const
{
   return alloc_state.count;
}

size_t menu_test_alloc_scope::foreign_frees(void) const
{
   return alloc_state.foreign_frees;
}

size_t menu_test_alloc_scope::failures(void) const
{
   return alloc_state.failures;
}

size_t menu_test_alloc_scope::last_request(void) const
{
   return alloc_state.last_request;
}
