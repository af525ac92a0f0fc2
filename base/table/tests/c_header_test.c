/* table.h from C: the exports link and behave for a C caller. Compiled as
   strict C11, so a C++-only construct in the header fails the build. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/table/table.h"

/* Failures are counted rather than fatal, so one run can report several of them; main turns any
   non-zero count into exit status 1. */
static int failures = 0;

static void expect(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "c_header_test: %s\n", what);
    ++failures;
  }
}

int main(void) {
  table_t* t = table_create("code:8c;price:d;name:s", 2, "quotes");
  expect(t != NULL, "table_create");
  expect(table_rows(t) == 2 && table_cols(t) == 3, "shape");
  table_set_double(t, 1, 1, 12.5);
  table_set_str(t, 1, 2, "abc", 1);
  table_set_buff(t, 0, 0, "600000", 6, 0);
  bool is_null = table_col_isnull(t, 0, 1);
  expect(!is_null, "null map not in use");

  int size = table_size(t);
  void* bytes = malloc((size_t)size);
  table_tobuff(t, bytes);
  table_t* back = table_frombuff(bytes, size);
  /* The buffer is released before back is read, so the checks that follow also require
     table_frombuff to keep no pointer into those bytes. */
  free(bytes);
  expect(back != NULL, "table_frombuff");
  expect(table_get_double(back, 1, 1) == 12.5, "double cell");
  expect(strcmp(table_get_str(back, 1, 2), "abc") == 0, "string cell");
  expect(memcmp(table_get_buff(back, 0, 0), "600000", 6) == 0, "fixed text cell");
  expect(strcmp(table_name(back), "quotes") == 0, "name");

  table_cond_t cond = {"price", NULL};
  double wanted = 12.5;
  cond.value = &wanted;
  /* Only row 1 was given the price 12.5, so exactly one row has to come back. */
  table_t* rows = table_filter(back, 4, &cond);
  expect(rows != NULL && table_rows(rows) == 1, "table_filter");
  /* The filter result is destroyed separately from back, the table it was drawn from. */
  table_destory(rows);
  table_destory(back);
  table_destory(t);
  /* Destroying null has to be harmless; the check is simply that the program reaches its return. */
  table_destory(NULL);
  return failures == 0 ? 0 : 1;
}
