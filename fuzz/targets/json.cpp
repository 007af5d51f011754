// The two JSON readers: the one-pass parser of network answers and the
// streaming reader of playlists and other files.
#include <stdlib.h>
#include <string.h>

#include "fuzz/fuzz_targets.h"
#include "kelora-common/formats/json/json_reader.h"
#include "kelora-common/formats/json/json_sax.h"

struct json_sax_walk
{
   size_t depth, max_depth;
};

static int json_sax_open(void *data)
{
   json_sax_walk *walk = (json_sax_walk *)data;
   walk->depth++;
   if (walk->depth > walk->max_depth)
      walk->max_depth = walk->depth;
   return 0;
}

static int json_sax_close(void *data)
{
   json_sax_walk *walk = (json_sax_walk *)data;
   fuzz_check(walk->depth > 0, "json_sax: a close without an open");
   walk->depth--;
   return 0;
}

static int json_sax_text(void *data, const char *text, size_t length)
{
   (void)data;
   // The raw text lies inside the input: its ends are read, so that the
   // address sanitizer sees a text that does not.
   if (length)
   {
      volatile char first = text[0], last = text[length - 1];
      (void)first;
      (void)last;
   }
   return 0;
}

int fuzz_json_sax(const uint8_t *data, size_t size)
{
   char *text = (char *)malloc(size + 1);
   if (!text)
      return 0;
   memcpy(text, data, size);
   text[size] = '\0';
   json_handlers handlers = {};
   handlers.start_object = json_sax_open;
   handlers.start_array = json_sax_open;
   handlers.end_object = json_sax_close;
   handlers.end_array = json_sax_close;
   handlers.key = json_sax_text;
   handlers.string = json_sax_text;
   handlers.number = json_sax_text;
   json_sax_walk walk = {};
   json_parse(text, &handlers, &walk);
   fuzz_check(walk.max_depth <= JSON_SAX_MAX_DEPTH + 1, "json_sax: nesting beyond its bound");
   free(text);
   return 0;
}

static int json_reader_text(json_parser *parser, const char *text, size_t length, unsigned attributes)
{
   (void)parser;
   (void)attributes;
   // Every delivered text ends in a zero character after its length.
   fuzz_check(text != NULL, "json_reader: a text without bytes");
   volatile char last = text[length];
   (void)last;
   return 0;
}

int fuzz_json_reader(const uint8_t *data, size_t size)
{
   // The first two bytes choose the options and the chunk length; the rest
   // is the document, fed in chunks of that length.
   if (size < 2)
      return 0;
   unsigned options = data[0];
   size_t chunk = 1 + data[1] % 64;
   data += 2;
   size -= 2;
   json_parser *parser = json_parser_new();
   if (!parser)
      return 0;
   json_parser_set_options(parser, options);
   json_parser_handlers handlers = {};
   handlers.string = json_reader_text;
   handlers.number = json_reader_text;
   handlers.object_member = json_reader_text;
   json_parser_set_handlers(parser, &handlers);
   bool ok = true;
   size_t at = 0;
   while (ok && at < size)
   {
      size_t length = size - at < chunk ? size - at : chunk;
      ok = json_parser_parse(parser, data + at, length, false);
      at += length;
   }
   if (ok)
      ok = json_parser_parse(parser, NULL, 0, true);
   fuzz_check(ok == (json_parser_get_error(parser) == 0), "json_reader: a failure without an error code");
   json_parser_error_location(parser);
   fuzz_check(json_parser_free(parser), "json_reader: the parser could not be freed");
   return 0;
}
