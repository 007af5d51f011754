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
// Windows):
// the running program shows the message of a saved state in the user's
// language; the window, captured with ImageMagick's import, is compared
// glyph by glyph with the same text drawn by HarfBuzz's hb-view from the
// same font at the same size (tests/support/onscreen_text.py). A language
// joins by a row of the table below.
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
   // The face of a font collection, for hb-view (the program takes the first).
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
};

const char dejavu[] = "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char dejavu_unix[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A collection with CFF outlines, whose first face is Japanese.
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
   {"Korean", MSG_LANGUAGE_KOREAN, true, noto_cjk, noto_cjk_unix, 0, 36, MSG_LANGUAGE_JAPANESE},
   // Each Chinese script must not pass for the other's message.
   {"SimplifiedChinese", MSG_LANGUAGE_CHINESE_SIMPLIFIED, false, noto_cjk, noto_cjk_unix, 0, 36,
    MSG_LANGUAGE_CHINESE_TRADITIONAL},
   {"TraditionalChinese", MSG_LANGUAGE_CHINESE_TRADITIONAL, true, noto_cjk, noto_cjk_unix, 0, 36,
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

// The message as the program formats it for slot 0 in a language.
std::string state_message(uint32_t language, bool loaded)
{
   uint32_t saved = *msg_language_ptr();
   *msg_language_ptr() = language;
   char text[256];
   snprintf(text, sizeof(text), msg_text_get(loaded ? MSG_LOADED_STATE_FROM_SLOT : MSG_SAVED_STATE_TO_SLOT), 0);
   *msg_language_ptr() = saved;
   return text;
}

class language_end_to_end : public ::testing::TestWithParam<language_case>
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      const language_case &c = GetParam();
      std::string setting = "user_language = \"" + std::to_string(c.language) + "\"\n";
      std::string config = dir.file("language.cfg");
      ASSERT_TRUE(test_write_file(config, program_keys_config() + "savestate_directory = \"" + dir.file("") +
                                             "\"\n"
                                             "video_scale = \"3.000000\"\n"
                                             "video_font_path = \"" +
                                             c.font + "\"\nvideo_font_size = \"" + std::to_string(c.font_size) +
                                             ".000000\"\n"
                                             "video_message_pos_x = \"0.010000\"\n" +
                                             (c.appended ? "" : setting)));
      std::vector<std::string> args = {"-c", config};
      if (c.appended)
      {
         std::string more = dir.file("language-more.cfg");
         ASSERT_TRUE(test_write_file(more, setting));
         args.insert(args.end(), {"--appendconfig", more});
      }
      std::string content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "content"));
      args.insert(args.end(), {"-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content});
      // The program inherits the Windows UI language of this run.
      ASSERT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()), c.ui_language)
         << "this case runs under another Windows UI language (LANG)";
      ASSERT_TRUE(program_keys_start(&run, args, {{"TEST_CORE_BLACK", "1"}}, dir.file("core.log"))) << run.error;
   }

   void TearDown() override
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

   // The checker's answer: 0 when one of the screenshots shows text (the
   // first that does is named on report's first line), 1 when none does;
   // its words go to report.
   int check(const std::vector<std::string> &shots, const std::string &text, std::string *report)
   {
      const language_case &c = GetParam();
      std::string text_file = dir.file("text.txt"), out = dir.file("check.txt");
      if (!test_write_file(text_file, text))
         return -1;
      std::string script = "/usr/bin/python3 '" + test_unix_path(checker()) + "' --face-index " +
                           std::to_string(c.face) + " '" + c.font_unix + "' " + std::to_string(c.font_size) +
                           " \"$(cat '" + test_unix_path(text_file) + "')\"";
      for (const std::string &shot : shots)
         script += " '" + test_unix_path(shot) + "'";
      int code = test_shell_script(dir, "check", script + " >'" + test_unix_path(out) + "' 2>&1");
      *report = test_read_file(out);
      return code;
   }

   static std::string checker()
   {
      return test_fixture_path("../support/onscreen_text.py");
   }

   test_scratch_dir dir;
   program_keys_run run;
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

// The window menu is the one Windows picks for its UI language, whatever
// the catalogue's language.
TEST_P(language_end_to_end, the_window_menu_follows_the_windows_ui_language)
{
   const language_case &c = GetParam();
   EXPECT_EQ(running_menu_caption(run.window), c.menu) << c.name;
}

// The save-state key saves slot 0; while its message shows, the window
// reads as the language's row 238, neither as English's nor as another
// language's. Where the
// case loads, the load-state key then loads slot 0 back, and the window
// reads as row 230.
TEST_P(language_end_to_end, the_state_message_shows_in_the_users_language)
{
   const language_case &c = GetParam();
   // The finished task's title, as the task queue shows it.
   const std::string expected = "100%: " + state_message(c.language, c.loads),
                     english = "100%: " + state_message(MSG_LANGUAGE_ENGLISH, c.loads);
   std::vector<std::string> others = {"100%: " + state_message(c.other, c.loads)};
   // English too, unless the language's row is English's (Esperanto's is).
   if (c.other != MSG_LANGUAGE_ENGLISH && expected != english)
      others.push_back(english);
   for (const std::string &other : others)
      ASSERT_NE(expected, other);
   if (c.loads)
   {
      ASSERT_TRUE(program_keys_send(&run, "keydown F2") && frames_pass(3) && program_keys_send(&run, "keyup F2"))
         << run.error;
      ASSERT_TRUE(wait_for_file(dir.file("game.state")));
      // The save's message is gone before the load's is looked for.
      ASSERT_TRUE(frames_pass(120)) << run.error;
   }

   // The message shows for a second (60 frames): the window is captured
   // over and over, from just before the key until seconds after it.
   const int shots = 50;
   std::string capture = "w=$(xdotool search --onlyvisible --name ^Vantoro | head -n 1)\n"
                         "for i in $(seq 1 " +
                         std::to_string(shots) + "); do import -window \"$w\" '" + test_unix_path(dir.file("shot")) +
                         "'$i.png; sleep 0.05; done";
   test_shell_run capturing;
   ASSERT_TRUE(test_shell_start(dir, "capture", capture, &capturing));
   const char *key = c.loads ? "F4" : "F2";
   ASSERT_TRUE(program_keys_send(&run, std::string("keydown ") + key) && frames_pass(3) &&
               program_keys_send(&run, std::string("keyup ") + key))
      << run.error;
   if (!c.loads)
   {
      ASSERT_TRUE(wait_for_file(dir.file("game.state")));
   }
   ASSERT_EQ(test_shell_wait(capturing), 0) << test_read_file(dir.file("capture.log"));

   std::vector<std::string> files;
   for (int i = 1; i <= shots; i++)
      files.push_back(dir.file("shot" + std::to_string(i) + ".png"));
   std::string report;
   int code = check(files, expected, &report);
   ASSERT_NE(code, 2) << report;
   if (code != 0)
   {
      // Kept for a look at what the window showed.
      for (size_t i = 0; i < files.size(); i += 5)
         CopyFileA(
            files[i].c_str(),
            (std::string(VANTORO_TEST_BINARY_DIR) + "/language-screen/" + c.name + std::to_string(i + 1) + ".png")
               .c_str(),
            FALSE);
      report += "(some screenshots are kept in " + std::string(VANTORO_TEST_BINARY_DIR) + "/language-screen)";
   }
   ASSERT_EQ(code, 0) << c.name << ": " << report;
   // The shot that shows the message does not pass for another language's.
   size_t at = (size_t)atoi(report.c_str() + report.find('#') + 1) - 1;
   ASSERT_LT(at, files.size()) << report;
   for (const std::string &other : others)
      EXPECT_EQ(check({files[at]}, other, &report), 1) << c.name << " passes for \"" << other << "\": " << report;
}

static std::string case_name(const ::testing::TestParamInfo<language_case> &info)
{
   return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(languages, language_end_to_end, ::testing::ValuesIn(cases), case_name);
INSTANTIATE_TEST_SUITE_P(japanese_windows, language_end_to_end, ::testing::ValuesIn(japanese_windows_cases), case_name);
