#ifndef VANTORO_TESTS_MENU_MENU_TEST_ALLOC_H
#define VANTORO_TESTS_MENU_MENU_TEST_ALLOC_H

#include <stddef.h>

// The menu tests link with malloc, calloc, realloc and free wrapped (see
// tests/CMakeLists.txt): while armed on the thread that armed it, the
// allocator fails requests of one size or the n-th request, and counts
// what is allocated and freed.
struct menu_test_alloc_scope
{
   // Requests of fail_size bytes fail (0: none).
   explicit menu_test_alloc_scope(size_t fail_size = 0);
   // The n-th request from now on fails (1: the next one; 0: none).
   void fail_request(size_t n);
   ~menu_test_alloc_scope();
   menu_test_alloc_scope(const menu_test_alloc_scope &) = delete;
   menu_test_alloc_scope &operator=(const menu_test_alloc_scope &) = delete;

   // Blocks allocated in the scope and not freed yet.
   size_t live(void) const;
   // Frees in the scope of blocks the scope did not see allocated (a
   // double free among them).
   size_t foreign_frees(void) const;
   // Requests the scope made fail.
   size_t failures(void) const;
   // The size in bytes of the last request in the scope.
   size_t last_request(void) const;
};

#endif
