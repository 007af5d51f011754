/*
 * Pulls the first link out of a page by plain text search, without parsing the markup: each mark
 * is looked for after the one before it, and the pieces in between are copied into two fixed-size
 * buffers.
 */
#include "menu/menu_html_anchor.h"

#include <string.h>

#include <algorithm>
#include <string_view>

namespace
{
// Folds ASCII letters only, so the result does not depend on the locale.
char lower(char c)
{
   return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// The position of the first mark in text, ignoring case; npos when absent.
size_t find_nocase(std::string_view text, std::string_view mark, size_t from = 0)
{
   auto equal = [](char a, char b) { return lower(a) == lower(b); };
   auto it =
      std::search(text.begin() + (ptrdiff_t)std::min(from, text.size()), text.end(), mark.begin(), mark.end(), equal);
   return it == text.end() ? std::string_view::npos : (size_t)(it - text.begin());
}

void copy_out(char *out, std::string_view piece)
{
   // Longer pieces are cut to leave room for the terminator.
   size_t n = std::min(piece.size(), (size_t)MENU_HTML_ANCHOR_SIZE - 1);
   memcpy(out, piece.data(), n);
   out[n] = '\0';
}
} // namespace

int menu_html_anchor_parse(const char *text, char *link, char *name)
{
   if (!link || !name)
      return 1;
   memset(link, 0, MENU_HTML_ANCHOR_SIZE);
   memset(name, 0, MENU_HTML_ANCHOR_SIZE);
   if (!text)
      return 1;

   std::string_view page(text);
   constexpr std::string_view open = "<a href=\"";
   size_t start = find_nocase(page, open);
   if (start == std::string_view::npos)
      return 1;
   size_t p = start + open.size();
   if (p == page.size())
      return 0;

   size_t quote = page.find('"', p);
   if (quote == std::string_view::npos)
      return 1;
   copy_out(link, page.substr(p, quote - p));

   // Starts at the link's own closing quote, so further quoted attributes are skipped: <a href="u"
   // class="c">N</a> gives the link u and the name N.
   size_t close = page.find("\">", quote);
   if (close == std::string_view::npos)
      return 1;
   size_t text_start = close + 2;
   size_t end = find_nocase(page, "</a>", text_start);
   if (end == std::string_view::npos)
      return 1;
   copy_out(name, page.substr(text_start, end - text_start));
   return 0;
}
