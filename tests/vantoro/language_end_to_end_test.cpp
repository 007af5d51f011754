#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

// These run under an X server of their own (vantoro.language_on_screen):
// the running program shows a message in the user's language, from a key
// (a saved state, the sound muted) or from the core; the window, captured
// with ImageMagick's import, is compared glyph by glyph with the same text
// drawn by HarfBuzz's hb-view from the same font at the same size
// (tests/support/onscreen_text.py). A language joins by a row of a table
// below.
namespace
{
const char dejavu[] = "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char dejavu_unix[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The size the messages are drawn at, in pixels.
const unsigned message_size = 36;

// The key that saves the state (slot 0), and the one that mutes the sound.
const char save_state_key[] = "F2";
const char mute_key[] = "F9";

struct language_case
{
   const char *name;
   uint32_t language;
   // Set in the configuration file, or in a file given with --appendconfig.
   bool appended;
   // The key pressed, and the message it shows.
   const char *key;
   msg_enum message;
   // A language whose message the screen must not pass for.
   uint32_t other;
};

const language_case cases[] = {
   {"German", MSG_LANGUAGE_GERMAN, false, save_state_key, MSG_SAVED_STATE_TO_SLOT, MSG_LANGUAGE_ENGLISH},
   {"French", MSG_LANGUAGE_FRENCH, true, save_state_key, MSG_SAVED_STATE_TO_SLOT, MSG_LANGUAGE_ENGLISH},
   // Esperanto's row is the English one.
   {"Esperanto", MSG_LANGUAGE_ESPERANTO, false, save_state_key, MSG_SAVED_STATE_TO_SLOT, MSG_LANGUAGE_GERMAN},
   {"Russian", MSG_LANGUAGE_RUSSIAN, false, save_state_key, MSG_SAVED_STATE_TO_SLOT, MSG_LANGUAGE_ENGLISH},
   {"Polish", MSG_LANGUAGE_POLISH, true, save_state_key, MSG_SAVED_STATE_TO_SLOT, MSG_LANGUAGE_ENGLISH},
   {"Greek", MSG_LANGUAGE_GREEK, false, mute_key, MSG_AUDIO_MUTED, MSG_LANGUAGE_ENGLISH},
   {"Vietnamese", MSG_LANGUAGE_VIETNAMESE, false, mute_key, MSG_AUDIO_MUTED, MSG_LANGUAGE_ENGLISH},
};

// Arabic texts that the core shows (the program has no Arabic message of
// its own to show without the menu): the font front must join their
// letters and lay them out from right to left.
struct core_message_case
{
   const char *name;
   uint32_t language;
   msg_enum message;
   // Larger than the others where the letters' dots stand close to the
   // letters' bodies.
   unsigned font_size;
};

const core_message_case core_cases[] = {
   {"ArabicQuickMenu", MSG_LANGUAGE_ARABIC, 1370, 48},
   {"ArabicDriversDescription", MSG_LANGUAGE_ARABIC, 2838, message_size},
};

// The test core's name and version, as the window title shows them.
const char test_core_title[] = "test core 1.0";

// A message number's text in a language, formatted as the program does
// for slot 0.
std::string message_text(uint32_t language, msg_enum msg)
{
   uint32_t saved = *msg_language_ptr();
   *msg_language_ptr() = language;
   char text[512];
   snprintf(text, sizeof(text), msg_text_get(msg), 0);
   *msg_language_ptr() = saved;
   return text;
}

// The message a key shows: a saved state shows as its finished task's
// title.
std::string key_message(const language_case &c, uint32_t language)
{
   std::string text = message_text(language, c.message);
   return c.message == MSG_SAVED_STATE_TO_SLOT ? "100%: " + text : text;
}

// The same letters with a zero-width non-joiner after each one but the
// last: drawn apart, each in its isolated form.
std::string unjoined(const std::string &text)
{
   std::string out;
   for (size_t i = 0; i < text.size(); i++)
   {
      out += text[i];
      bool last_byte = i + 1 == text.size() || ((unsigned char)text[i + 1] & 0xC0) != 0x80;
      if (last_byte && i + 1 < text.size() && text[i] != ' ' && text[i + 1] != ' ')
         out += "\xE2\x80\x8C";
   }
   return out;
}

// The Linux path of a file, through Wine's own conversion.
std::string unix_path(const std::string &path)
{
   typedef char *(CDECL * unix_name_fn)(const WCHAR *);
   static unix_name_fn unix_name =
      (unix_name_fn)(void *)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
   if (!unix_name)
      return "";
   std::wstring wide(path.begin(), path.end());
   char *name = unix_name(wide.c_str());
   if (!name)
      return "";
   std::string out = name;
   HeapFree(GetProcessHeap(), 0, name);
   return out;
}

// A shell script run on the Linux side: written into a folder as NAME.sh,
// started, and its exit status read back from NAME.status, which it
// writes last (Wine's start.exe neither waits for a Linux program nor
// hands its status back).
struct shell_run
{
   std::string status;
};

bool shell_start(const test_scratch_dir &folder, const std::string &name, const std::string &script, shell_run *run)
{
   std::string file = folder.file(name + ".sh");
   run->status = folder.file(name + ".status");
   DeleteFileA(run->status.c_str());
   if (!test_write_file(file, "exec 2>'" + unix_path(folder.file(name + ".log")) + "'\n" + script + "\necho $? >'" +
                                 unix_path(run->status) + "'\n"))
      return false;
   std::string command = "start.exe /unix /bin/sh \"" + unix_path(file) + "\"";
   STARTUPINFOA startup = {};
   startup.cb = sizeof(startup);
   PROCESS_INFORMATION process = {};
   if (!CreateProcessA(NULL, command.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
      return false;
   WaitForSingleObject(process.hProcess, 60000);
   CloseHandle(process.hThread);
   CloseHandle(process.hProcess);
   return true;
}

// The script's exit status, or -1 when it did not end within two minutes.
int shell_wait(const shell_run &run)
{
   for (int i = 0; i < 2400; i++)
   {
      std::string code = test_read_file(run.status);
      if (!code.empty() && code.back() == '\n')
         return atoi(code.c_str());
      Sleep(50);
   }
   return -1;
}

int shell_run_script(const test_scratch_dir &folder, const std::string &name, const std::string &script)
{
   shell_run run;
   return shell_start(folder, name, script, &run) ? shell_wait(run) : -1;
}

// The program running on its own display in a language, showing the test
// core's black picture (and with core_message set, that text on screen).
class language_run
{
public:
   const char *unavailable() const
   {
      return program_keys_unavailable();
   }

   // Starts the program; false (with the reason in error) when it did not
   // come up.
   bool start(uint32_t language, bool appended, unsigned size, const std::string &core_message, std::string *error)
   {
      font_size = size;
      std::string setting = "user_language = \"" + std::to_string(language) + "\"\n";
      std::string config = dir.file("language.cfg");
      if (!test_write_file(config, program_keys_config() + "savestate_directory = \"" + dir.file("") +
                                      "\"\n"
                                      "video_scale = \"3.000000\"\n"
                                      "video_font_path = \"" +
                                      dejavu + "\"\nvideo_font_size = \"" + std::to_string(font_size) +
                                      ".000000\"\n"
                                      "video_message_pos_x = \"0.010000\"\n" +
                                      (appended ? "" : setting)))
      {
         *error = "cannot write the configuration";
         return false;
      }
      std::vector<std::string> args = {"-c", config};
      if (appended)
      {
         std::string more = dir.file("language-more.cfg");
         if (!test_write_file(more, setting))
         {
            *error = "cannot write the appended configuration";
            return false;
         }
         args.insert(args.end(), {"--appendconfig", more});
      }
      std::string content = dir.file("game.bin");
      if (!test_write_file(content, "content"))
      {
         *error = "cannot write the content";
         return false;
      }
      args.insert(args.end(), {"-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content});
      std::vector<std::pair<std::string, std::string>> env = {{"TEST_CORE_BLACK", "1"}};
      if (!core_message.empty())
         env.emplace_back("TEST_CORE_MESSAGE", core_message);
      if (!program_keys_start(&run, args, env, dir.file("core.log")))
      {
         *error = run.error;
         return false;
      }
      return true;
   }

   ~language_run()
   {
      if (run.thread.joinable())
         program_keys_finish(&run);
   }

   bool frames_pass(unsigned count)
   {
      for (unsigned i = 0; i < count; i++)
         if (!program_keys_wait_log(&run, [](const std::string &l) { return l.rfind("kelo_run ", 0) == 0; }))
            return false;
      return true;
   }

   bool wait_for_file(const std::string &path)
   {
      for (int i = 0; i < 1200; i++)
      {
         if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
         Sleep(50);
      }
      return false;
   }

   // Starts capturing the window count times, 50 ms apart, on the Linux
   // side; shell_wait tells when it is done.
   bool capture_start(int count, shell_run *capturing)
   {
      std::string capture = "w=$(" + window_search() +
                            ")\n"
                            "for i in $(seq 1 " +
                            std::to_string(count) + "); do import -window \"$w\" '" + unix_path(dir.file("shot")) +
                            "'$i.png; sleep 0.05; done";
      return shell_start(dir, "capture", capture, capturing);
   }

   std::vector<std::string> shots(int count) const
   {
      std::vector<std::string> files;
      for (int i = 1; i <= count; i++)
         files.push_back(dir.file("shot" + std::to_string(i) + ".png"));
      return files;
   }

   // The checker's answer: 0 when one of the screenshots shows text (the
   // first that does is named on report's first line), 1 when none does;
   // its words go to report. direction is hb-view's ("" lets it choose).
   int check(const std::vector<std::string> &shots, const std::string &text, std::string *report,
             const std::string &direction = "")
   {
      std::string text_file = dir.file("text.txt"), out = dir.file("check.txt");
      if (!test_write_file(text_file, text))
         return -1;
      std::string script = "/usr/bin/python3 '" + unix_path(checker()) + "' " +
                           (direction.empty() ? "" : "--direction " + direction + " ") + "'" + dejavu_unix + "' " +
                           std::to_string(font_size) + " \"$(cat '" + unix_path(text_file) + "')\"";
      for (const std::string &shot : shots)
         script += " '" + unix_path(shot) + "'";
      int code = shell_run_script(dir, "check", script + " >'" + unix_path(out) + "' 2>&1");
      *report = test_read_file(out);
      return code;
   }

   // The shot that the checker's report names first.
   static size_t shown_at(const std::string &report)
   {
      size_t hash = report.find('#');
      return hash == std::string::npos ? (size_t)-1 : (size_t)atoi(report.c_str() + hash + 1) - 1;
   }

   // Keeps some of the shots for a look at what the window showed, and
   // says where.
   std::string keep(const std::vector<std::string> &files, const std::string &name)
   {
      std::string kept = std::string(VANTORO_TEST_BINARY_DIR) + "/language-screen";
      CreateDirectoryA(kept.c_str(), NULL);
      for (size_t i = 0; i < files.size(); i += 5)
         CopyFileA(files[i].c_str(), (kept + "/" + name + std::to_string(i + 1) + ".png").c_str(), FALSE);
      return "(some screenshots are kept in " + kept + ")";
   }

   // The title of the program's window, as the X server holds it.
   std::string window_name()
   {
      std::string out = dir.file("name.txt");
      if (shell_run_script(dir, "name",
                           "xdotool getwindowname \"$(" + window_search() + ")\" >'" + unix_path(out) + "'") != 0)
         return "(no window)";
      std::string name = test_read_file(out);
      if (!name.empty() && name.back() == '\n')
         name.pop_back();
      return name;
   }

   static std::string checker()
   {
      return test_fixture_path("../support/onscreen_text.py");
   }

   // The program's main window on the X server, whatever its title's script.
   static std::string window_search()
   {
      return "xdotool search --onlyvisible --classname '^vantoro\\.exe$' | head -n 1";
   }

   test_scratch_dir dir;
   program_keys_run run;
   unsigned font_size = message_size;
};

class language_end_to_end : public ::testing::TestWithParam<language_case>
{
protected:
   void SetUp() override
   {
      if (const char *why = program.unavailable())
         GTEST_SKIP() << why;
      const language_case &c = GetParam();
      std::string error;
      ASSERT_TRUE(program.start(c.language, c.appended, message_size, "", &error)) << error;
   }

   language_run program;
};

class core_message_end_to_end : public ::testing::TestWithParam<core_message_case>
{
protected:
   void SetUp() override
   {
      if (const char *why = program.unavailable())
         GTEST_SKIP() << why;
      const core_message_case &c = GetParam();
      std::string error;
      ASSERT_TRUE(program.start(c.language, false, c.font_size, message_text(c.language, c.message), &error)) << error;
   }

   language_run program;
};
} // namespace

// The key shows its message; while it shows, the window reads as the
// language's row and not as another language's.
TEST_P(language_end_to_end, the_key_message_shows_in_the_users_language)
{
   const language_case &c = GetParam();
   const std::string expected = key_message(c, c.language), other = key_message(c, c.other);
   ASSERT_NE(expected, other);

   // The message shows for a second or more: the window is captured over
   // and over, from just before the key until seconds after it.
   const int count = 50;
   shell_run capturing;
   ASSERT_TRUE(program.capture_start(count, &capturing));
   ASSERT_TRUE(program_keys_send(&program.run, std::string("keydown ") + c.key) && program.frames_pass(3) &&
               program_keys_send(&program.run, std::string("keyup ") + c.key))
      << program.run.error;
   if (c.message == MSG_SAVED_STATE_TO_SLOT)
   {
      ASSERT_TRUE(program.wait_for_file(program.dir.file("game.state")));
   }
   ASSERT_EQ(shell_wait(capturing), 0) << test_read_file(program.dir.file("capture.log"));

   std::vector<std::string> files = program.shots(count);
   std::string report;
   int code = program.check(files, expected, &report);
   ASSERT_NE(code, 2) << report;
   if (code != 0)
      report += program.keep(files, c.name);
   ASSERT_EQ(code, 0) << c.name << ": " << report;
   // The shot that shows the message does not pass for another language's.
   size_t at = language_run::shown_at(report);
   ASSERT_LT(at, files.size()) << report;
   EXPECT_EQ(program.check({files[at]}, other, &report), 1) << c.name << " passes for \"" << other << "\": " << report;
}

// The core's message in Arabic is drawn with its letters joined, from right
// to left, as HarfBuzz shapes the same logical text; the same letters apart,
// or joined but from left to right, do not pass. The window's title is the
// program's name in Arabic letters, then the core's.
TEST_P(core_message_end_to_end, is_drawn_joined_from_right_to_left_under_its_title)
{
   const core_message_case &c = GetParam();
   const std::string text = message_text(c.language, c.message);
   ASSERT_NE(text, message_text(MSG_LANGUAGE_ENGLISH, c.message));

   EXPECT_EQ(program.window_name(), message_text(c.language, MSG_PROGRAM) + " " + test_core_title);

   // The core sends its message again every second: any shot shows it.
   const int count = 10;
   shell_run capturing;
   ASSERT_TRUE(program.frames_pass(3) && program.capture_start(count, &capturing)) << program.run.error;
   ASSERT_EQ(shell_wait(capturing), 0) << test_read_file(program.dir.file("capture.log"));
   std::vector<std::string> files = program.shots(count);
   std::string report;
   int code = program.check(files, text, &report);
   ASSERT_NE(code, 2) << report;
   if (code != 0)
      report += program.keep(files, c.name);
   ASSERT_EQ(code, 0) << c.name << ": " << report;

   size_t at = language_run::shown_at(report);
   ASSERT_LT(at, files.size()) << report;
   EXPECT_EQ(program.check({files[at]}, unjoined(text), &report), 1) << c.name << " passes unjoined: " << report;
   EXPECT_EQ(program.check({files[at]}, text, &report, "ltr"), 1) << c.name << " passes left to right: " << report;
}

INSTANTIATE_TEST_SUITE_P(languages, language_end_to_end, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<language_case> &info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(languages, core_message_end_to_end, ::testing::ValuesIn(core_cases),
                         [](const ::testing::TestParamInfo<core_message_case> &info) { return info.param.name; });
