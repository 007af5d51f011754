// The HTTP response reader: any bytes as a server's answer, fed whole and
// again one byte per read, ended by the server's close. Both must end
// alike (the framing decides, not how the bytes arrived), and a finished
// body stays within its limit and is exactly the buffer's length.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fuzz/fuzz_targets.h"
#include "network/net_http.h"

// Small, so that inputs reach the body limit.
static const size_t fuzz_http_body_limit = 4096;

struct fuzz_http_end
{
   int8_t part;
   int status;
   std::string body;
};

static fuzz_http_end fuzz_http_read(const uint8_t *data, size_t size, size_t piece)
{
   struct http_transfer t = {};
   fuzz_http_end end = {HTTP_PART_ERROR, -1, ""};
   if (!http_transfer_init(&t, -1, fuzz_http_body_limit))
      return end;
   size_t offset = 0;
   bool ended = false;
   while (!ended)
   {
      char *at = NULL;
      size_t space = http_transfer_space(&t, &at);
      size_t n = size - offset < piece ? size - offset : piece;
      if (n > space)
         n = space;
      if (n)
         memcpy(at, data + offset, n);
      offset += n;
      bool closed = n == 0 && offset == size;
      ended = http_transfer_advance(&t, n, closed);
      fuzz_check(ended || !closed, "http: the server's close left the transfer running");
      fuzz_check(ended || n, "http: no room for the next read of a running transfer");
   }
   fuzz_check(t.part == HTTP_PART_DONE || t.part == HTTP_PART_ERROR, "http: ended in another part");
   fuzz_check(t.part == HTTP_PART_DONE || (t.error && t.status == -1), "http: a failure kept its status");
   if (t.part == HTTP_PART_DONE)
   {
      fuzz_check(t.len <= fuzz_http_body_limit && t.len <= t.size, "http: a body past its limit or its buffer");
      end.body.assign(t.data, t.len);
   }
   end.part = t.part;
   end.status = t.status;
   free(t.data);
   return end;
}

int fuzz_http_response(const uint8_t *data, size_t size)
{
   fuzz_http_end whole = fuzz_http_read(data, size, SIZE_MAX);
   fuzz_http_end bytes = fuzz_http_read(data, size, 1);
   fuzz_check(whole.part == bytes.part && whole.status == bytes.status && whole.body == bytes.body,
              "http: the same answer read whole and byte by byte ended differently");
   return 0;
}
