// Reading speed of the JSON readers on a 20 MB playlist-like document,
// beside RapidJSON reading the same bytes.
//   bench_json_read.exe [megabytes]

#include "bench/bench_row.h"
#include "content/playlist.h"
#include "kelora-common/formats/json/json_reader.h"
#include "kelora-common/formats/json/json_sax.h"

#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{

// Whole items are appended until the target is reached, so the result overshoots it slightly. A
// target of 0 still gives a valid document with an empty item list.
std::string make_document(size_t target_bytes)
{
   std::string doc = "{\n  \"version\": \"1.0\",\n  \"items\": [\n";
   unsigned n = 0;
   while (doc.size() < target_bytes)
   {
      char item[1024];
      // The escaped backslashes and quotes and the UTF-8 bytes give the readers decoding work. The
      // literal is split after \x89 because the "d" that follows would otherwise be read as
      // another hex digit. The separator goes before every item but the first, which avoids a
      // trailing comma. The checksum product wraps at 32 bits: item 1 gets 9E3779B1.
      snprintf(item, sizeof(item),
               "%s    {\n"
               "      \"path\": \"C:\\\\Games\\\\Nintendo - Super Nintendo\\\\Game %05u (Europe) "
               "(En,Fr,De).sfc\",\n"
               "      \"label\": \"Game %05u \\\"Special\\\" \xC3\x89"
               "dition \xE2\x80\x93 "
               "Part %u\",\n"
               "      \"core_path\": \"C:\\\\Vantoro\\\\cores\\\\snes9x_kelora.dll\",\n"
               "      \"core_name\": \"Nintendo - SNES / SFC (Snes9x)\",\n"
               "      \"crc32\": \"%08X|crc\",\n"
               "      \"db_name\": \"Nintendo - Super Nintendo Entertainment System.kedb\"\n"
               "    }",
               n ? ",\n" : "", n, n, n % 7, n * 2654435761u);
      doc += item;
      n++;
   }
   doc += "\n  ]\n}\n";
   return doc;
}

// Best of several runs, in MB/s.
double measure(size_t bytes, int runs, const std::function<void()> &work)
{
   // Starts above any real duration, so the first run always replaces it.
   double best = 1e30;
   for (int i = 0; i < runs; i++)
   {
      auto start = std::chrono::steady_clock::now();
      work();
      std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (took.count() < best)
         best = took.count();
   }
   // Megabytes are decimal: 20,000,000 bytes in 0.05 s gives 400 MB/s.
   return bytes / 1e6 / best;
}

struct counts
{
   size_t strings = 0;
   size_t string_bytes = 0;
};

// Installed for both string values and member names, so the totals cover the two together.
int count_string(json_parser *p, const char *, size_t length, unsigned)
{
   counts *c = (counts *)json_parser_get_user_data(p);
   c->strings++;
   c->string_bytes += length;
   return 0;
}

// Feeds the document in pieces of chunk bytes, which must not be 0 or the loop would not advance.
// A 10,000-byte text in 4096-byte chunks goes in as 4096, 4096 and 1808 bytes. On a parse error
// the message is printed and the counts gathered so far are returned.
counts read_streaming(const std::string &doc, size_t chunk)
{
   counts c;
   json_parser_handlers h = {};
   h.string = count_string;
   h.object_member = count_string;
   json_parser *p = json_parser_new();
   json_parser_set_handlers(p, &h);
   json_parser_set_user_data(p, &c);
   bool ok = true;
   for (size_t i = 0; ok && i < doc.size(); i += chunk)
      ok = json_parser_parse(p, doc.data() + i, std::min(chunk, doc.size() - i), false);
   // The empty call with the final flag ends the input, so a document cut short can be reported.
   // It is skipped after an earlier failure, and the error is read before the parser is freed.
   if (!ok || !json_parser_parse(p, nullptr, 0, true))
      fprintf(stderr, "json_parser failed: %s\n", json_parser_error_string(json_parser_get_error(p)));
   json_parser_free(p);
   return c;
}

// The base class accepts the events not handled here. Key forwards to String so that names and
// values are counted together, as count_string does, and returning true keeps the reader going.
struct rapid_counter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, rapid_counter>
{
   counts c;
   bool String(const char *, rapidjson::SizeType length, bool)
   {
      c.strings++;
      c.string_bytes += length;
      return true;
   }
   bool Key(const char *text, rapidjson::SizeType length, bool copy)
   {
      return String(text, length, copy);
   }
};

counts read_rapidjson_sax(const std::string &doc)
{
   rapidjson::Reader reader;
   rapidjson::StringStream stream(doc.c_str());
   rapid_counter handler;
   if (!reader.Parse(stream, handler))
      fprintf(stderr, "RapidJSON failed\n");
   return handler.c;
}

} // namespace

int main(int argc, char **argv)
{
   // Text that is not a number becomes 0, which leaves only the document's frame.
   size_t megabytes = argc > 1 ? (size_t)atoi(argv[1]) : 20;
   const std::string doc = make_document(megabytes * 1000 * 1000);
   const size_t bytes = doc.size();
   const int runs = 9; // best of: the machine may be shared
   // The item text holds no other braces, so the count of "{" less the root object is the number
   // of items.
   printf("document: %.1f MB, playlist-like (%zu items)\n", bytes / 1e6,
          (size_t)std::count(doc.begin(), doc.end(), '{') - 1);

   counts ours = read_streaming(doc, 4096);
   counts theirs = read_rapidjson_sax(doc);
   // Checks that both readers do the same work. Byte totals match only if both decode escapes
   // alike, since an escaped backslash is two bytes raw and one decoded. A mismatch only warns,
   // and the timing goes on.
   if (ours.strings != theirs.strings || ours.string_bytes != theirs.string_bytes)
      printf("warning: the readers disagree (%zu/%zu strings, %zu/%zu bytes)\n", ours.strings, theirs.strings,
             ours.string_bytes, theirs.string_bytes);

   double chunked = measure(bytes, runs, [&] { read_streaming(doc, 4096); });
   printf("%-52s %8.1f MB/s\n", "json_parser, 4096-byte chunks (the playlist reader's)", chunked);
   printf("%-52s %8.1f MB/s\n", "json_parser, one chunk",
          measure(bytes, runs, [&] { read_streaming(doc, doc.size()); }));
   printf("%-52s %8.1f MB/s\n", "json_parse (one-pass, raw texts)", measure(bytes, runs, [&] {
             // With no handlers set, this times the parser without any callback work.
             json_handlers none = {};
             json_parse(doc.c_str(), &none, nullptr);
          }));
   double sax = measure(bytes, runs, [&] { read_rapidjson_sax(doc); });
   printf("%-52s %8.1f MB/s\n", "RapidJSON Reader (SAX, strings decoded)", sax);
   bench_row("JSON read, 4096-byte chunks", chunked, "RapidJSON Reader (SAX)", sax, "MB/s", "");
   printf("%-52s %8.1f MB/s\n", "RapidJSON Document (DOM)", measure(bytes, runs, [&] {
             // A new Document for each run puts building and releasing the tree inside the
             // measured time.
             rapidjson::Document d;
             d.Parse(doc.c_str());
          }));

   // The whole playlist path: file, reader, handlers and copies.
   char folder[MAX_PATH], path[MAX_PATH];
   // The returned folder already ends in a backslash, so the file name is appended directly.
   GetTempPathA(sizeof(folder), folder);
   snprintf(path, sizeof(path), "%sbench_json_read.lpl", folder);
   FILE *f = fopen(path, "wb");
   // The result of fclose counts too, because buffered bytes may fail to reach the disk only at
   // that point.
   if (f && fwrite(doc.data(), 1, bytes, f) == bytes && fclose(f) == 0)
   {
      unsigned entries = 0;
      printf("%-52s %8.1f MB/s\n", "playlist_init (file, 100000 entries)", measure(bytes, runs, [&] {
                playlist *p = playlist_init(path, 100000);
                // The size is copied out before the playlist is freed, and the last run's value is
                // the one printed.
                entries = p ? p->size : 0;
                playlist_free(p);
             }));
      printf("(%u entries read)\n", entries);
   }
   remove(path);
   return 0;
}
