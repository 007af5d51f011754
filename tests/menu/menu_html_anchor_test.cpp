/*
 * Checks the HTML anchor parser in three ways: a table of small pages, calls with missing or
 * oversized arguments, and folder pages from a live Python web server. All but the two calls with
 * a missing output go through parse, which presets both output buffers with filler so that an
 * untouched output shows up as a mismatch. In the server test a shell script starts the server and
 * has Python's own HTML parser write down the first anchor of three pages. The test then fetches
 * the same pages over a socket and expects the same link and text.
 */
#include "menu/menu_html_anchor.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "tests/support/test_support.h"

namespace
{
// Holds one call's outcome as strings, copied out of the stack buffers so that the checks can run
// after parse has returned.
struct anchor
{
   int result;
   std::string link;
   std::string name;
};

anchor parse(const char *text)
{
   char link[MENU_HTML_ANCHOR_SIZE];
   char name[MENU_HTML_ANCHOR_SIZE];
   // Left over from an earlier parse: cleared whatever happens.
   memset(link, 'x', sizeof(link));
   memset(name, 'x', sizeof(name));
   int result = menu_html_anchor_parse(text, link, name);
   // strnlen bounds both copies: an output left without a terminator comes back as a buffer full
   // of text and fails the comparison, where a plain string copy would read past the array.
   return {result, std::string(link, strnlen(link, sizeof(link))), std::string(name, strnlen(name, sizeof(name)))};
}

TEST(menu_html_anchor, a_table_of_pages)
{
   struct
   {
      const char *text;
      int result;
      const char *link;
      const char *name;
   } cases[] = {
      {"<a href=\"u\">t</a>", 0, "u", "t"},
      // Tag, attribute and closing tag in capitals or mixed case.
      {"<A HREF=\"u\">t</A>", 0, "u", "t"},
      {"<A hReF=\"dir/\">Dir</a>", 0, "dir/", "Dir"},
      // The first anchor of a page wins; what comes before it is skipped.
      {"<p>x</p><li><a href=\"a%20b.txt\">a b.txt</a></li><a href=\"c\">c</a>", 0, "a%20b.txt", "a b.txt"},
      {"<a href=\"\"></a>", 0, "", ""},
      // Nothing after the tag: success with nothing found.
      {"<a href=\"", 0, "", ""},
      {"", 1, "", ""},
      {"<p>no anchor</p>", 1, "", ""},
      {"<a name=\"x\">x</a>", 1, "", ""},
      // The link never closes.
      {"<a href=\"nolink", 1, "", ""},
      // No closing mark after the link: the link stays filled.
      {"<a href=\"link\" >text</a>", 1, "link", ""},
      {"<a href=\"link\">text", 1, "link", ""},
   };
   for (const auto &c : cases)
   {
      anchor got = parse(c.text);
      EXPECT_EQ(got.result, c.result) << c.text;
      EXPECT_EQ(got.link, c.link) << c.text;
      EXPECT_EQ(got.name, c.name) << c.text;
   }
}

TEST(menu_html_anchor, missing_outputs_and_long_texts)
{
   char buffer[MENU_HTML_ANCHOR_SIZE];
   // The page holds a complete anchor, so the result 1 comes from the missing output alone.
   EXPECT_EQ(menu_html_anchor_parse("<a href=\"u\">t</a>", NULL, buffer), 1);
   EXPECT_EQ(menu_html_anchor_parse("<a href=\"u\">t</a>", buffer, NULL), 1);
   EXPECT_EQ(parse(NULL).result, 1);

   // Each output keeps its first 1023 bytes.
   std::string long_link(3000, 'l');
   std::string long_name(2000, 'n');
   // The link is longer than its output, so the parser has to go on to the closing quote after the
   // output is full. Stopping at byte 1023 would take the rest of the link for the name.
   std::string page = "<a href=\"" + long_link + "\">" + long_name + "</a>";
   anchor got = parse(page.c_str());
   EXPECT_EQ(got.result, 0);
   EXPECT_EQ(got.link, long_link.substr(0, 1023));
   EXPECT_EQ(got.name, long_name.substr(0, 1023));
}

// The body of http://127.0.0.1:port/path over the test's own socket.
std::string http_get(unsigned port, const std::string &path)
{
   WSADATA wsa;
   // Winsock must be started before the first socket call. A failure gives an empty body, which
   // parses as 1 and so fails the caller's check for 0.
   if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
      return "";
   std::string body;
   SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_port = htons((u_short)port);
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   if (s != INVALID_SOCKET && connect(s, (sockaddr *)&address, sizeof(address)) == 0)
   {
      // With HTTP/1.0 and no keep-alive the server closes the connection after its answer. The
      // receive loop below relies on that: it has no length to count, and ends when recv gives 0
      // for the close or a negative value for an error.
      std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
      send(s, request.data(), (int)request.size(), 0);
      std::string answer;
      char chunk[4096];
      for (int n; (n = recv(s, chunk, sizeof(chunk), 0)) > 0;)
         answer.append(chunk, (size_t)n);
      // The first blank line ends the headers, and the body starts 4 bytes further, behind the two
      // line ends. An answer without it leaves the body empty.
      size_t head_end = answer.find("\r\n\r\n");
      if (head_end != std::string::npos)
         body = answer.substr(head_end + 4);
   }
   if (s != INVALID_SOCKET)
      closesocket(s);
   WSACleanup();
   return body;
}

// Folder pages of Python's own server, and a page written in capitals,
// each read by Python's HTML parser for the first anchor.
TEST(menu_html_anchor, the_first_anchor_of_pages_served_by_python)
{
   test_scratch_dir dir;
   std::string site = test_unix_path(dir.path) + "/site";
   std::string unix_dir = test_unix_path(dir.path);
   // Writes two lines for each page, link then text, in the order of its path list. The pages
   // table further down must keep that order, as the results carry no path. HTMLParser hands over
   // tag and attribute names in lower case, so the page in capitals needs no special handling.
   const char *reference = R"(
import html.parser, sys, urllib.request
class First(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.link = None
        self.name = None
        self.inside = False
    def handle_starttag(self, tag, attrs):
        if tag == "a" and self.link is None:
            self.link = dict(attrs).get("href", "")
            self.name = ""
            self.inside = True
    def handle_endtag(self, tag):
        if tag == "a":
            self.inside = False
    def handle_data(self, data):
        if self.inside:
            self.name += data
port, out = sys.argv[1], sys.argv[2]
with open(out, "w") as f:
    for path in ["/", "/deep/", "/Caps/"]:
        page = urllib.request.urlopen("http://127.0.0.1:%s%s" % (port, path)).read().decode()
        first = First()
        first.feed(page)
        f.write("%s\n%s\n" % (first.link, first.name))
)";
   ASSERT_TRUE(test_write_file(dir.file("first_anchor.py"), reference));
   // Port 0 lets the system pick a free port, and -u makes Python write its start message at once,
   // from which sed takes the number. The wait for that message lasts at most 200 times 0.05 s,
   // about 10 s. The doubled percent sign is for printf, which writes Game%20One.zip. With set -e
   // a failing step, the reference parser included, ends the script with an error.
   std::string script = "set -e\n"
                        "mkdir -p '" +
                        site + "/deep/Inner Folder' '" + site +
                        "/Caps'\n"
                        ": > '" +
                        site +
                        "/a b.txt'\n"
                        ": > '" +
                        site +
                        "/zeta.zip'\n"
                        ": > '" +
                        site +
                        "/deep/Inner Folder/x'\n"
                        "printf '<HTML><BODY><P>Files</P><A HREF=\"Game%%20One.zip\">Game One</A> "
                        "<A HREF=\"two.zip\">Two</A></BODY></HTML>' > '" +
                        site +
                        "/Caps/index.html'\n"
                        "cd '" +
                        site +
                        "'\n"
                        "setsid /usr/bin/python3 -u -m http.server --bind 127.0.0.1 0 </dev/null >'" +
                        unix_dir +
                        "/server.out' 2>/dev/null &\n"
                        "echo $! >'" +
                        unix_dir +
                        "/server.pid'\n"
                        "for i in $(seq 200); do grep -q ' port ' '" +
                        unix_dir +
                        "/server.out' && break; sleep 0.05; done\n"
                        "sed -n 's/.* port \\([0-9]*\\) .*/\\1/p' '" +
                        unix_dir + "/server.out' >'" + unix_dir +
                        "/port'\n"
                        "/usr/bin/python3 '" +
                        unix_dir + "/first_anchor.py' \"$(cat '" + unix_dir + "/port')\" '" + unix_dir + "/expected'\n";
   int started = test_shell_script(dir, "serve", script);
   // Read before the script's result is checked: a script that fails late may already have left a
   // server running, and its pid is needed to stop it.
   std::string pid = test_read_file(dir.file("server.pid"));
   while (!pid.empty() && pid.back() == '\n')
      pid.pop_back();
   ASSERT_FALSE(pid.empty()) << test_read_file(dir.file("serve.log"));
   // The server goes by its pid whatever the checks find, and is gone.
   struct server_stop
   {
      test_scratch_dir &dir;
      std::string pid;
      ~server_stop()
      {
         // Sends the kill, then polls up to 100 times 0.05 s until the pid no longer exists. gone
         // turns 0 once that happens, so a server that outlives the wait fails the test. As stop
         // is declared after dir, it is destroyed first and the folder is still there for this
         // script.
         EXPECT_EQ(test_shell_script(dir, "stop",
                                     "kill " + pid + "\ngone=1\nfor i in $(seq 100); do if ! kill -0 " + pid +
                                        " 2>/dev/null; then gone=0; break; fi; sleep 0.05; done\ntest $gone = 0"),
                   0);
      }
   } stop{dir, pid};
   // Checked after stop exists, so that leaving the test here still ends the server.
   ASSERT_EQ(started, 0) << test_read_file(dir.file("serve.log"));
   unsigned port = (unsigned)atoi(test_read_file(dir.file("port")).c_str());
   ASSERT_NE(port, 0u);

   std::string expected = test_read_file(dir.file("expected"));
   size_t at = 0;
   // What a browser shows first on each page, so that the reference
   // itself is checked too.
   const struct
   {
      const char *path;
      const char *link;
      const char *name;
   } pages[] = {
      {"/", "a%20b.txt", "a b.txt"},
      {"/deep/", "Inner%20Folder/", "Inner Folder/"},
      {"/Caps/", "Game%20One.zip", "Game One"},
   };
   for (const auto &p : pages)
   {
      const char *path = p.path;
      size_t end = expected.find('\n', at);
      ASSERT_NE(end, std::string::npos) << expected;
      size_t end2 = expected.find('\n', end + 1);
      ASSERT_NE(end2, std::string::npos) << expected;
      // For "a%20b.txt\na b.txt\n" at is 0, end is 9 and end2 is 17: the link is the first 9
      // bytes, the name the 7 bytes from 10, and the next page starts at 18.
      std::string link = expected.substr(at, end - at);
      std::string name = expected.substr(end + 1, end2 - end - 1);
      at = end2 + 1;
      EXPECT_EQ(link, p.link);
      EXPECT_EQ(name, p.name);

      std::string page = http_get(port, path);
      anchor got = parse(page.c_str());
      EXPECT_EQ(got.result, 0) << path << "\n" << page;
      EXPECT_EQ(got.link, link) << path;
      EXPECT_EQ(got.name, name) << path;
   }
}
} // namespace
