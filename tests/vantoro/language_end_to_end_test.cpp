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

// These run under an X server of their own (vantoro.language_on_screen,
// and vantoro.language_on_japanese_windows for the cases of a Japanese
// Windows): the running program shows a message in the user's language,
// from a key (a saved or loaded state, the sound muted) or from the core;
// the window, captured with ImageMagick's import, is compared glyph by
// glyph with the same text drawn by HarfBuzz's hb-view from the same font
// at the same size (tests/support/onscreen_text.py). A language joins by a
// row of a table below.
namespace
{
struct language_case
{
   const char *name;
   uint32_t language;
   // Set in the configuration file, or in a file given with --appendconfig.
   bool appended;
   // The font, as the program opens it and as hb-view does.
   const char *font;
   const char *font_unix;
   // The face of a font collection, for hb-view (the program takes the one
   // that names itself in the user's language).
   unsigned face;
   unsigned font_size;
   // A language whose message the screen must not pass for.
   uint32_t other;
   // Whether the state is loaded again after the save, so that the window
   // shows the load's message in place of the save's.
   bool loads = false;
   // The Windows UI language the run is under (Wine takes it from the
   // locale it starts in), and the first caption of the window menu that
   // Windows then picks.
   LANGID ui_language = LANG_ENGLISH;
   const wchar_t *menu = L"File";
   // Whether the mute key is pressed in place of the save-state key, so
   // that the window shows the sound muted.
   bool mutes = false;
};

const char dejavu[] = "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char dejavu_unix[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A collection with CFF outlines: faces for Japanese, Korean, Simplified
// and Traditional Chinese, in that order.
const char noto_cjk[] = "Z:/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char noto_cjk_unix[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

const language_case cases[] = {
   {"German", MSG_LANGUAGE_GERMAN, false, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH},
   {"French", MSG_LANGUAGE_FRENCH, true, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH},
   // Esperanto's row is the English one.
   {"Esperanto", MSG_LANGUAGE_ESPERANTO, false, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_GERMAN},
   {"Spanish", MSG_LANGUAGE_SPANISH, false, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH},
   {"Italian", MSG_LANGUAGE_ITALIAN, false, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH, true},
   {"Japanese", MSG_LANGUAGE_JAPANESE, false, noto_cjk, noto_cjk_unix, 0, 36, MSG_LANGUAGE_KOREAN},
   {"BrazilianPortuguese", MSG_LANGUAGE_PORTUGUESE_BRAZIL, false, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH},
   {"EuropeanPortuguese", MSG_LANGUAGE_PORTUGUESE_PORTUGAL, false, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH},
   {"Dutch", MSG_LANGUAGE_DUTCH, false, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH, true},
   {"Korean", MSG_LANGUAGE_KOREAN, true, noto_cjk, noto_cjk_unix, 1, 36, MSG_LANGUAGE_JAPANESE},
   {"Russian", MSG_LANGUAGE_RUSSIAN, false, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH},
   {"Polish", MSG_LANGUAGE_POLISH, true, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH},
   {"Greek", MSG_LANGUAGE_GREEK, false, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH, false, LANG_ENGLISH, L"File",
    true},
   {"Vietnamese", MSG_LANGUAGE_VIETNAMESE, false, dejavu, dejavu_unix, 0, 36, MSG_LANGUAGE_ENGLISH, false, LANG_ENGLISH,
    L"File", true},
   // Each Chinese script must not pass for the other's message.
   {"SimplifiedChinese", MSG_LANGUAGE_CHINESE_SIMPLIFIED, false, noto_cjk, noto_cjk_unix, 2, 36,
    MSG_LANGUAGE_CHINESE_TRADITIONAL},
   {"TraditionalChinese", MSG_LANGUAGE_CHINESE_TRADITIONAL, true, noto_cjk, noto_cjk_unix, 3, 36,
    MSG_LANGUAGE_CHINESE_SIMPLIFIED},
};

// Under a Japanese Windows (vantoro.language_on_japanese_windows): the
// menu is Japanese, the catalogue follows "user_language" alone.
const wchar_t menu_file_ja[] = L"\u30d5\u30a1\u30a4\u30eb"; // "ファイル"

const language_case japanese_windows_cases[] = {
   {"English", MSG_LANGUAGE_ENGLISH, false, noto_cjk, noto_cjk_unix, 0, 36, MSG_LANGUAGE_JAPANESE, false, LANG_JAPANESE,
    menu_file_ja},
   {"Japanese", MSG_LANGUAGE_JAPANESE, false, noto_cjk, noto_cjk_unix, 0, 36, MSG_LANGUAGE_ENGLISH, false,
    LANG_JAPANESE, menu_file_ja},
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
   {"ArabicDriversDescription", MSG_LANGUAGE_ARABIC, 2838, 36},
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

// The message a case's key shows in a language: a saved or loaded state
// shows as its finished task's title.
std::string key_message(const language_case &c, uint32_t language)
{
   if (c.mutes)
      return message_text(language, MSG_AUDIO_MUTED);
   return "100%: " + message_text(language, c.loads ? MSG_LOADED_STATE_FROM_SLOT : MSG_SAVED_STATE_TO_SLOT);
}

// The same letters with a zero-width non-joiner between each two: drawn
// apart, each in its isolated form.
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

// The program's main window on the X server, whatever its title's script.
const char window_search[] = "xdotool search --onlyvisible --classname '^vantoro\\.exe$' | head -n 1";

// Writes the configuration of a run in a language with a font and returns
// the program's arguments; false when a file could not be written.
bool language_run_args(const test_scratch_dir &dir, uint32_t language, bool appended, const char *font,
                       unsigned font_size, std::vector<std::string> *args)
{
   std::string setting = "user_language = \"" + std::to_string(language) + "\"\n";
   std::string config = dir.file("language.cfg"), content = dir.file("game.bin");
   if (!test_write_file(config, program_keys_config() + "savestate_directory = \"" + dir.file("") +
                                   "\"\n"
                                   "video_scale = \"3.000000\"\n"
                                   "video_font_path = \"" +
                                   font + "\"\nvideo_font_size = \"" + std::to_string(font_size) +
                                   ".000000\"\n"
                                   "video_message_pos_x = \"0.010000\"\n"
                                   // The core's own pace: without sound to wait
                                   // on, a message of 60 frames would flash by.
                                   "fastforward_ratio = \"1.000000\"\n" +
                                   (appended ? "" : setting)) ||
       !test_write_file(content, "content"))
      return false;
   *args = {"-c", config};
   if (appended)
   {
      std::string more = dir.file("language-more.cfg");
      if (!test_write_file(more, setting))
         return false;
      args->insert(args->end(), {"--appendconfig", more});
   }
   args->insert(args->end(), {"-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content});
   return true;
}

bool frames_pass(program_keys_run *run, unsigned count)
{
   for (unsigned i = 0; i < count; i++)
      if (!program_keys_wait_log(run, [](const std::string &l) { return l.rfind("kelo_run ", 0) == 0; }))
         return false;
   return true;
}

// The checker's answer: 0 when one of the screenshots shows text (the
// first that does is named on report's first line), 1 when none does; its
// words go to report. direction is hb-view's ("" lets it choose).
int screen_check(const test_scratch_dir &dir, const char *font_unix, unsigned face, unsigned font_size,
                 const std::vector<std::string> &shots, const std::string &text, std::string *report,
                 const std::string &direction = "")
{
   std::string text_file = dir.file("text.txt"), out = dir.file("check.txt");
   if (!test_write_file(text_file, text))
      return -1;
   std::string script = "/usr/bin/python3 '" + test_unix_path(test_fixture_path("../support/onscreen_text.py")) +
                        "' --face-index " + std::to_string(face) +
                        (direction.empty() ? "" : " --direction " + direction) + " '" + font_unix + "' " +
                        std::to_string(font_size) + " \"$(cat '" + test_unix_path(text_file) + "')\"";
   for (const std::string &shot : shots)
      script += " '" + test_unix_path(shot) + "'";
   int code = test_shell_script(dir, "check", script + " >'" + test_unix_path(out) + "' 2>&1");
   *report = test_read_file(out);
   return code;
}

// Captures the window into dir, shot after shot, until one shows text
// (the first that does is kept in *shot) or count shots did not; the
// checker's answer for the last shot, its words in report.
int shot_until_shown(const test_scratch_dir &dir, const char *font_unix, unsigned face, unsigned font_size,
                     const std::string &text, int count, std::string *shot, std::string *report)
{
   int code = 1;
   for (int i = 1; i <= count && code == 1; i++)
   {
      *shot = dir.file("shot" + std::to_string(i) + ".png");
      std::string capture = std::string("import -window \"$(") + window_search + ")\" '" + test_unix_path(*shot) + "'";
      if (test_shell_script(dir, "capture", capture) != 0)
      {
         *report = "no capture: " + test_read_file(dir.file("capture.log"));
         return 2;
      }
      code = screen_check(dir, font_unix, face, font_size, {*shot}, text, report);
   }
   return code;
}

// Shots of the window from before a key until end(): the program's process
// is stopped while each shot is taken and runs for about 100 ms (six frames
// at its pace) between two, so a message that shows for a second is in
// several shots however slowly the machine takes them.
class sliced_capture
{
public:
   explicit sliced_capture(const test_scratch_dir &dir) : dir(dir)
   {
      std::string folder = test_unix_path(dir.file(""));
      std::string script = std::string("cd '") + folder + "' || exit 3\n" + "w=$(" + window_search +
                           ")\n"
                           "pid=$(xdotool getwindowpid \"$w\") || exit 3\n"
                           "trap 'kill -CONT \"$pid\"' EXIT\n"
                           "n=0\n"
                           "while [ ! -e capture.stop ] && [ \"$n\" -lt 400 ]; do\n"
                           "   n=$((n + 1))\n"
                           "   kill -STOP \"$pid\" || exit 3\n"
                           "   import -window \"$w\" \"slice$n.png\" || exit 3\n"
                           "   kill -CONT \"$pid\"\n"
                           "   sleep 0.1\n"
                           "done\n"
                           "echo \"$n\" >capture.count\n";
      started = test_shell_start(dir, "capture", script, &shell);
   }
   ~sliced_capture()
   {
      end();
   }

   // Stops capturing and lets the program run on; the shots in the order
   // taken, none when the capture failed (why is in capture.log).
   std::vector<std::string> end()
   {
      if (started)
      {
         started = false;
         test_write_file(dir.file("capture.stop"), "");
         status = test_shell_wait(shell);
      }
      std::vector<std::string> shots;
      int count = status == 0 ? atoi(test_read_file(dir.file("capture.count")).c_str()) : 0;
      for (int i = 1; i <= count; i++)
         shots.push_back(dir.file("slice" + std::to_string(i) + ".png"));
      return shots;
   }

private:
   const test_scratch_dir &dir;
   test_shell_run shell;
   bool started = false;
   int status = -1;
};

// The shot the checker's report names first ("#N ..."), of shots.
std::string shot_named(const std::vector<std::string> &shots, const std::string &report)
{
   int number = report.size() > 1 && report[0] == '#' ? atoi(report.c_str() + 1) : 0;
   return number >= 1 && number <= (int)shots.size() ? shots[number - 1] : shots.back();
}

// Keeps a shot for a look at what the window showed, and says where.
std::string keep_shot(const std::string &shot, const std::string &name)
{
   std::string kept = std::string(VANTORO_TEST_BINARY_DIR) + "/language-screen";
   CreateDirectoryA(kept.c_str(), NULL);
   CopyFileA(shot.c_str(), (kept + "/" + name + ".png").c_str(), FALSE);
   return "(the last screenshot is kept in " + kept + ")";
}

// The program on the display, started by a fixture's SetUp, ended after
// each test.
template <typename Case> class program_on_screen : public ::testing::TestWithParam<Case>
{
protected:
   void TearDown() override
   {
      if (run.thread.joinable())
         program_keys_finish(&run);
   }

   test_scratch_dir dir;
   program_keys_run run;
};

class language_end_to_end : public program_on_screen<language_case>
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      const language_case &c = GetParam();
      std::vector<std::string> args;
      ASSERT_TRUE(language_run_args(dir, c.language, c.appended, c.font, c.font_size, &args));
      // The program inherits the Windows UI language of this run.
      ASSERT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()), c.ui_language)
         << "this case runs under another Windows UI language (LANG)";
      ASSERT_TRUE(program_keys_start(&run, args, {{"TEST_CORE_BLACK", "1"}}, dir.file("core.log"))) << run.error;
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

   int check(const std::vector<std::string> &shots, const std::string &text, std::string *report)
   {
      const language_case &c = GetParam();
      return screen_check(dir, c.font_unix, c.face, c.font_size, shots, text, report);
   }
};

class core_message_end_to_end : public program_on_screen<core_message_case>
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      const core_message_case &c = GetParam();
      std::vector<std::string> args;
      ASSERT_TRUE(language_run_args(dir, c.language, false, dejavu, c.font_size, &args));
      ASSERT_TRUE(program_keys_start(
         &run, args, {{"TEST_CORE_BLACK", "1"}, {"TEST_CORE_MESSAGE", message_text(c.language, c.message)}},
         dir.file("core.log")))
         << run.error;
   }

   // The title of the program's window, as the X server holds it.
   std::string window_name()
   {
      std::string out = dir.file("name.txt");
      if (test_shell_script(dir, "name",
                            std::string("xdotool getwindowname \"$(") + window_search + ")\" >'" + test_unix_path(out) +
                               "'") != 0)
         return "(no window)";
      std::string name = test_read_file(out);
      if (!name.empty() && name.back() == '\n')
         name.pop_back();
      return name;
   }
};
} // namespace

// The caption of the first item of the running window's menu. Wine keeps
// a menu in the process that owns it, so a hook library
// (tests/menu_caption_hook) reads it there, called through a window
// message, and writes it into shared memory.
static std::wstring running_menu_caption(HWND window)
{
   const size_t chars = 64;
   HANDLE memory = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, chars * sizeof(wchar_t),
                                      L"vantoro_test_menu_caption");
   HMODULE library = LoadLibraryA(test_core_library_path("menu_caption_hook.dll").c_str());
   HOOKPROC hook = library ? (HOOKPROC)(void *)GetProcAddress(library, "menu_caption_hook") : NULL;
   HHOOK set = hook ? SetWindowsHookExW(WH_CALLWNDPROC, hook, library, GetWindowThreadProcessId(window, NULL)) : NULL;
   wchar_t *caption = memory ? (wchar_t *)MapViewOfFile(memory, FILE_MAP_ALL_ACCESS, 0, 0, 0) : NULL;
   std::wstring out = L"(not read)";
   if (set && caption)
   {
      caption[0] = 0;
      DWORD_PTR answer = 0;
      SendMessageTimeoutW(window, RegisterWindowMessageW(L"vantoro_test_menu_caption"), 0, 0, SMTO_ABORTIFHUNG, 10000,
                          &answer);
      out = std::wstring(caption, wcsnlen(caption, chars));
   }
   if (caption)
      UnmapViewOfFile(caption);
   if (set)
      UnhookWindowsHookEx(set);
   if (library)
      FreeLibrary(library);
   if (memory)
      CloseHandle(memory);
   return out;
}

// Each case starts the program once. The window menu is the one Windows
// picks for its UI language, whatever the catalogue's language. The key
// shows its message: the save-state key saves slot 0 (row 238), the
// load-state key loads it back where the case loads (row 230), the mute
// key mutes the sound where the case mutes (row 245). While the message
// shows, the window reads as the language's row, neither as English's nor
// as another language's.
TEST_P(language_end_to_end, the_key_message_shows_in_the_users_language_under_the_windows_menu)
{
   const language_case &c = GetParam();
   EXPECT_EQ(running_menu_caption(run.window), c.menu) << c.name;

   const std::string expected = key_message(c, c.language), english = key_message(c, MSG_LANGUAGE_ENGLISH);
   std::vector<std::string> others = {key_message(c, c.other)};
   // English too, unless the language's row is English's (Esperanto's is).
   if (c.other != MSG_LANGUAGE_ENGLISH && expected != english)
      others.push_back(english);
   for (const std::string &other : others)
      ASSERT_NE(expected, other);
   if (c.loads)
   {
      ASSERT_TRUE(program_keys_send(&run, "keydown F2") && frames_pass(&run, 3) && program_keys_send(&run, "keyup F2"))
         << run.error;
      ASSERT_TRUE(wait_for_file(dir.file("game.state")));
      // The save's message is gone before the load's is looked for.
      ASSERT_TRUE(frames_pass(&run, 120)) << run.error;
   }

   const char *key = c.mutes ? "F9" : c.loads ? "F4" : "F2";
   sliced_capture capture(dir);
   ASSERT_TRUE(program_keys_send(&run, std::string("keydown ") + key) && frames_pass(&run, 3) &&
               program_keys_send(&run, std::string("keyup ") + key))
      << run.error;
   // A saved state's message shows once its task has written the file,
   // after the task's last progress message: each for 60 frames.
   if (!c.loads && !c.mutes)
   {
      ASSERT_TRUE(wait_for_file(dir.file("game.state")));
   }
   ASSERT_TRUE(frames_pass(&run, 180)) << run.error;
   std::vector<std::string> shots = capture.end();
   ASSERT_FALSE(shots.empty()) << "no capture: " << test_read_file(dir.file("capture.log"));
   std::string report;
   int code = check(shots, expected, &report);
   ASSERT_NE(code, 2) << report;
   std::string shot = shot_named(shots, report);
   if (code != 0)
      report = report.substr(report.rfind('\n', report.size() - 2) + 1) + keep_shot(shot, c.name);
   ASSERT_EQ(code, 0) << c.name << ": " << report;
   // The shot that shows the message does not pass for another language's.
   for (const std::string &other : others)
      EXPECT_EQ(check({shot}, other, &report), 1) << c.name << " passes for \"" << other << "\": " << report;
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

   EXPECT_EQ(window_name(), message_text(c.language, MSG_PROGRAM) + " " + test_core_title);

   // The core sends its message again every second.
   ASSERT_TRUE(frames_pass(&run, 3)) << run.error;
   std::string shot, report;
   int code = shot_until_shown(dir, dejavu_unix, 0, c.font_size, text, 10, &shot, &report);
   ASSERT_NE(code, 2) << report;
   if (code != 0)
      report += keep_shot(shot, c.name);
   ASSERT_EQ(code, 0) << c.name << ": " << report;

   EXPECT_EQ(screen_check(dir, dejavu_unix, 0, c.font_size, {shot}, unjoined(text), &report), 1)
      << c.name << " passes unjoined: " << report;
   EXPECT_EQ(screen_check(dir, dejavu_unix, 0, c.font_size, {shot}, text, &report, "ltr"), 1)
      << c.name << " passes left to right: " << report;
}

static std::string case_name(const ::testing::TestParamInfo<language_case> &info)
{
   return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(languages, language_end_to_end, ::testing::ValuesIn(cases), case_name);
INSTANTIATE_TEST_SUITE_P(japanese_windows, language_end_to_end, ::testing::ValuesIn(japanese_windows_cases), case_name);
INSTANTIATE_TEST_SUITE_P(languages, core_message_end_to_end, ::testing::ValuesIn(core_cases),
                         [](const ::testing::TestParamInfo<core_message_case> &info) { return info.param.name; });
