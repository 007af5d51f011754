/*
 * Checks how the program reads its command line, from two sides. The first group starts the built
 * program through program_run and compares its exit code, standard output and standard error with
 * the texts held here. The second group calls vantoro_parse_input inside the test process and then
 * reads back the settings, override marks, paths and core type that the parse left behind. That
 * state is shared by the whole process, so the fixture brings the run loop up before a test and
 * destroys it after. A parse that fails at start-up is turned into a plain false by
 * runloop_fatal_guard.
 */
#include "command_line.h"

#include "config/configuration.h"
#include "kelora-common/log/log.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Stands above and below the version line in the help output. The newline belongs to the string,
// so the expected text can be built by joining the parts with nothing between them.
const char rule[] = "===================================================================\n";

// The help lines exactly as the program prints them after the version.
const char help_lines[] =
   "Usage: vantoro [OPTIONS]... [FILE]\n"
   "  -h, --help            Show this help message.\n"
   "  -v, --verbose         Verbose logging.\n"
   "      --log-file FILE   Log messages to FILE.\n"
   "      --version         Show version.\n"
   "      --features        Prints available features compiled into program.\n"
   "      --menu            Do not require content or kelora core to be loaded,\n"
   "                        starts directly in menu. If no arguments are passed to\n"
   "                        the program, it is equivalent to using --menu as only argument.\n"
   "  -s, --save=PATH       Path for save files (*.srm).\n"
   "  -S, --savestate=PATH  Path for the save state files (*.state).\n"
   "  -f, --fullscreen      Start the program in fullscreen regardless of config settings.\n"
   "  -c, --config=FILE     Path for config file.\n"
   "\t\tDefaults to vantoro.cfg in same directory as vantoro.exe.\n"
   "\t\tIf a default config is not found, the program will attempt tocreate one.\n"
   "      --appendconfig=FILE\n"
   "                        Extra config files are loaded in, and take priority over\n"
   "                        config selected in -c (or default). Multiple configs are\n"
   "                        delimited by '|'.\n"
   "  -L, --kelora=FILE     Path to kelora implementation. Overrides any config setting.\n"
   "      --subsystem=NAME  Use a subsystem of the kelora core. Multiple content\n"
   "                        files are loaded as multiple arguments. If a content\n"
   "                        file is skipped, use a blank (\"\") command line argument.\n"
   "                        Content must be loaded in an order which depends on the\n"
   "                        particular subsystem used. See verbose log output to learn\n"
   "                        how a particular subsystem wants content to be loaded.\n"
   "  -N, --nodevice=PORT\n"
   "                        Disconnects controller device connected to PORT (1 to 16).\n"
   "  -A, --dualanalog=PORT\n"
   "                        Connect a DualAnalog controller to PORT (1 to 16).\n"
   "  -d, --device=PORT:ID\n"
   "                        Connect a generic device into PORT of the device (1 to 16).\n"
   "                        Format is PORT:ID, where ID is a number corresponding to the particular device.\n"
   "  -P, --bsvplay=FILE    Playback a BSV movie file.\n"
   "  -R, --bsvrecord=FILE  Start recording a BSV movie file from the beginning.\n"
   "      --eof-exit        Exit upon reaching the end of the BSV movie file.\n"
   "  -M, --sram-mode=MODE  SRAM handling mode. MODE can be 'noload-nosave',\n"
   "                        'noload-save', 'load-nosave' or 'load-save'.\n"
   "                        Note: 'noload-save' implies that save files *WILL BE OVERWRITTEN*.\n"
   "  -H, --host            Host netplay as user 1.\n"
   "  -C, --connect=HOST    Connect to netplay server as user 2.\n"
   "      --port=PORT       Port used to netplay. Default is 55435.\n"
   "      --stateless       Use \"stateless\" mode for netplay\n"
   "                        (requires a very fast network).\n"
   "      --check-frames=NUMBER\n"
   "                        Check frames when using netplay.\n"
   "      --command         Sends a command over UDP to an already running program process.\n"
   "      Available commands are listed if command is invalid.\n"
   "      --nick=NICK       Picks a username (for use with netplay). Not mandatory.\n"
   "  -r, --record=FILE     Path to record video file.\n"
   "        Using .mkv extension is recommended.\n"
   "      --recordconfig    Path to settings used during recording.\n"
   "      --size=WIDTHxHEIGHT\n"
   "                        Overrides output video size when recording.\n"
   "  -U, --ups=FILE        Specifies path for UPS patch that will be applied to content.\n"
   "      --bps=FILE        Specifies path for BPS patch that will be applied to content.\n"
   "      --ips=FILE        Specifies path for IPS patch that will be applied to content.\n"
   "      --no-patch        Disables all forms of content patching.\n"
   "  -D, --detach          Detach program from the running console. Not relevant for all platforms.\n"
   "      --max-frames=NUMBER\n"
   "                        Runs for the specified number of frames, then exits.\n"
   "      --max-frames-ss\n"
   "                        Takes a screenshot at the end of max-frames.\n"
   "      --max-frames-ss-path=FILE\n"
   "                        Path to save the screenshot to at the end of max-frames.\n";

// Compared with the whole of standard error, so there must be no newline at its end: the program
// writes none after the version there.
const char version_err[] = "Vantoro: Frontend for kelora -- v1.7.6";

// The compiler line names the compiler that built this test, which is the
// one that built the program.
std::string version_out()
{
   // Roomy for three version numbers and the eleven characters of the date, about 60 characters in
   // all. snprintf would cut a longer text short, not write past the end.
   char line[128];
   // The text runs straight from "64-bit" into "Built:" with no line break, and the match is
   // exact. __DATE__ is filled in when this file is compiled, so the program has to be compiled on
   // the same day for the two texts to agree.
   snprintf(line, sizeof(line), "Compiler: mingw-w64 GCC (%d.%d.%d) 64-bitBuilt: %s\n", __GNUC__, __GNUC_MINOR__,
            __GNUC_PATCHLEVEL__, __DATE__);
   return line;
}

TEST(command_line_texts, help_prints_the_usage_and_exits_0)
{
   // The help goes to standard output and the version name to standard error, so the two streams
   // are compared apart. Equality on the whole output also pins the order: rule, version, rule,
   // options.
   program_run_result run = program_run({"--help"});
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u);
   EXPECT_EQ(run.out, std::string(rule) + version_out() + rule + help_lines);
   EXPECT_EQ(run.err, version_err);
}

TEST(command_line_texts, version_prints_the_version_and_exits_0)
{
   // The same two version texts as in the help, but without the rules, so a change to the version
   // wording has to be made in one place only.
   program_run_result run = program_run({"--version"});
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u);
   EXPECT_EQ(run.out, version_out());
   EXPECT_EQ(run.err, version_err);
}

TEST(command_line_texts, features_lists_the_fifty_features)
{
   program_run_result run = program_run({"--features"});
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u);
   // rfind with position 0 can only match at the very start, so this is a "starts with" check. The
   // tests below use the same form.
   ASSERT_EQ(run.out.rfind("Features:\n", 0), 0u);
   size_t rows = 0;
   // A feature name sits on a line indented by two spaces, its description on a line indented by
   // two tabs, so only names are counted. "Features:\n  ALSA:\n\t\tAudio driver: no\n  XAudio2:\n"
   // gives 2. The search goes on from at + 1, which lets the newline that ends one line open the
   // next match.
   for (size_t at = run.out.find("\n  "); at != std::string::npos; at = run.out.find("\n  ", at + 1))
      rows++;
   EXPECT_EQ(rows, 50u);
   // Descriptions, not feature names, since the answer "yes" or "no" is printed after the
   // description.
   const char *present[] = {"KeloraDB support",
                            "Command interface support",
                            "Network Command interface support",
                            "Threading support",
                            "7zip extraction support",
                            ".zip extraction support",
                            "External filter and plugin support",
                            "PNG image loading/encoding",
                            "JPEG image loading",
                            "Dynamic run-time loading of kelora library",
                            "Peer-to-peer netplay"};
   // The two leading tabs tie the match to the start of the description. Without them "Command
   // interface support: yes" would also be found inside "Network Command interface support: yes",
   // and the shorter feature could go missing unnoticed.
   for (const char *text : present)
      EXPECT_NE(run.out.find(std::string("\t\t") + text + ": yes\n"), std::string::npos) << text;
   // Several audio features share the description "Audio driver", so here the name and its answer
   // are matched together across the line break.
   EXPECT_NE(run.out.find("  DirectSound:\n\t\tAudio driver: yes\n"), std::string::npos);
   EXPECT_NE(run.out.find("  XAudio2:\n\t\tAudio driver: yes\n"), std::string::npos);
   EXPECT_NE(run.out.find("  ALSA:\n\t\tAudio driver: no\n"), std::string::npos);
   // Only the presence of the name is checked; its answer is left open.
   EXPECT_NE(run.out.find("  Video4Linux2:\n"), std::string::npos);
   size_t yes = 0;
   for (size_t at = run.out.find(": yes\n"); at != std::string::npos; at = run.out.find(": yes\n", at + 1))
      yes++;
   // The eleven descriptions and the two audio drivers above make 13, so one more "yes" belongs to
   // a feature not named in this test. Switching a feature on or off in the build changes this
   // number.
   EXPECT_EQ(yes, 14u);
}

// One start that has to fail, with what it should leave in the log and on standard output.
struct bad_option_case
{
   // Needs at least two entries, because the second one names the case in failure messages.
   std::vector<std::string> args;
   const char *error; // logged before the fatal error
   bool usage;        // the usage is printed too
};

TEST(command_line_texts, bad_options_log_their_error_and_fail_the_start)
{
   // Rows that expect a log line put -v ahead of the faulty option. The values sit just outside
   // what is accepted: "12" has no "x" and height, "2" has no ":ID", and 17 and 0 are the nearest
   // numbers outside ports 1 to 16. Two of the rows fail without the usage being printed.
   const bad_option_case cases[] = {
      {{"-v", "--size", "12"}, "[ERROR] Wrong format for --size.\n", true},
      {{"-v", "--sram-mode", "x"}, "[ERROR] Invalid argument in --sram-mode.\n", true},
      {{"--no-such-option", "-v"}, nullptr, true},
      {{"-v", "-F", "foo"}, "[ERROR] Error parsing arguments.\n", false},
      {{"-v", "-d", "2"}, "[ERROR] Connect device from a valid port.\n", true},
      {{"-v", "-N", "17"}, "[ERROR] disconnect_device_from_a_valid_port\n", true},
      {{"-v", "-A", "0"}, "[ERROR] Connect dualanalog to a valid port.\n", true},
      {{"-v", "--menu", "game.bin"}, "[ERROR] --menu was used, but content file was passed as well.\n", false},
   };
   // A configuration of the test's own, so that no default file is made
   // beside the program.
   test_scratch_dir dir;
   // An empty file is enough: it only has to exist so that -c has something to open.
   std::string config = dir.file("empty.cfg");
   ASSERT_TRUE(test_write_file(config, ""));
   for (const auto &c : cases)
   {
      std::vector<std::string> args = c.args;
      // Works on a copy, so the row stays as written. {"-v", "--size", "12"} becomes {"-c",
      // config, "-v", "--size", "12"}, which puts the configuration ahead of the option that stops
      // the parse.
      args.insert(args.begin(), {"-c", config});
      program_run_result run = program_run(args);
      ASSERT_TRUE(run.started);
      // Taken from the row, not from the extended list, where index 1 is the configuration path.
      // For the unknown option this gives "-v".
      std::string name = c.args[1];
      EXPECT_NE(run.exit_code, 0u) << name;
      // A row with a null error checks only the exit code and the usage.
      if (c.error)
      {
         // Searched for, not compared whole, since verbose logging may write other lines around
         // it.
         EXPECT_NE(run.err.find(c.error), std::string::npos) << name << "\n" << run.err;
         EXPECT_NE(run.err.find("[ERROR] Fatal error received in: \"vantoro_parse_input()\"\n"), std::string::npos)
            << name;
      }
      // Compares two booleans, so the check works both ways: a row with usage set to false fails
      // when the usage does appear.
      EXPECT_EQ(run.out.find("Usage: vantoro [OPTIONS]... [FILE]\n") != std::string::npos, c.usage) << name;
   }
}

// The option the program does not take is named in one line before the
// usage.
TEST(command_line_texts, a_refused_option_is_named_before_the_usage)
{
   // A refused long option is quoted whole, with its "=" and value, while a short one is named by
   // its letter alone. In "-fx" the "f" is a known flag, so only the "x" is reported.
   const struct
   {
      std::vector<std::string> args;
      const char *line;
   } cases[] = {
      {{"--no-such-option"}, "vantoro: unrecognized option '--no-such-option'\n"},
      {{"--config=a.cfg"}, "vantoro: unrecognized option '--config=a.cfg'\n"},
      {{"--log-file"}, "vantoro: option '--log-file' requires an argument\n"},
      {{"-fx"}, "vantoro: invalid option -- 'x'\n"},
      {{"-L"}, "vantoro: option requires an argument -- 'L'\n"},
   };
   for (const auto &c : cases)
   {
      // Adds the first argument to any failure message from this round of the loop, including
      // those of the checks that give no text of their own.
      SCOPED_TRACE(c.args[0]);
      program_run_result run = program_run(c.args);
      ASSERT_TRUE(run.started);
      EXPECT_NE(run.exit_code, 0u);
      // The line has to be the first thing on standard error; whatever follows it is not checked.
      EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << run.err;
      EXPECT_NE(run.out.find("Usage: vantoro [OPTIONS]... [FILE]\n"), std::string::npos);
   }
}

// "--log-file FILE" sends the log to the file, from the start to the end
// of the run, and adds to what the file held.
TEST(command_line_texts, log_file_sends_the_log_to_the_file)
{
   test_scratch_dir dir;
   std::string config = dir.file("null.cfg");
   // Names the null driver for video, audio, input and menu. Both runs below use this file.
   ASSERT_TRUE(test_write_file(config, "video_driver = \"null\"\naudio_driver = \"null\"\ninput_driver = \"null\"\n"
                                       "menu_driver = \"null\"\nconfig_save_on_exit = \"false\"\n"));
   std::string log = dir.file("run.log");
   // Gives the log file some content before the run. Without it, a log that is appended to and one
   // that is emptied first would look the same.
   ASSERT_TRUE(test_write_file(log, "an earlier line\n"));
   // --max-frames ends the run by itself after three frames; without a limit the test would wait
   // on a program that keeps running.
   program_run_result run = program_run({"--log-file", log, "-v", "-c", config, "--max-frames", "3"});
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
   EXPECT_EQ(run.out.find("Usage:"), std::string::npos) << run.out;
   // With the log going to the file, nothing at all may be left on standard error, even under -v.
   EXPECT_EQ(run.err, "");
   std::string text = test_read_file(log);
   EXPECT_EQ(text.rfind("an earlier line\n", 0), 0u) << text;
   // The build header comes from the start of the run and the core unloading line from its end, so
   // the pair shows that the file stayed in use throughout. Here "Built:" opens a line of its own,
   // unlike in the --version output.
   EXPECT_NE(text.find("[INFO] === Build ===="), std::string::npos) << text;
   EXPECT_NE(text.find("\nBuilt: "), std::string::npos) << text;
   EXPECT_NE(text.find("[INFO] Unloading core..\n"), std::string::npos) << text;

   // A file that cannot be made: said on standard error, the run goes on.
   std::string nowhere = dir.file("missing\\run.log");
   // The folder "missing" does not exist, so the log file cannot be created in it. There is no -v
   // this time, which keeps ordinary log lines away and lets standard error be compared whole.
   run = program_run({"--log-file", nowhere, "-c", config, "--max-frames", "3"});
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u);
   EXPECT_EQ(run.err, "[ERROR] Could not open the log file \"" + nowhere + "\"; logging to standard error.\n");
}

// Parsing inside a start-up of this process, with a configuration file of
// its own so that no default file is looked for.
class command_line_parse : public ::testing::Test
{
protected:
   // A failed assertion here skips the test body, but TearDown still runs. The port 4000 is
   // written to the file so that a test can tell a value from the command line from one that was
   // read from the configuration.
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      config = dir.file("test.cfg");
      ASSERT_TRUE(test_write_file(config, "netplay_ip_port = \"4000\"\n"));
   }
   // The verbosity flag lives outside the fixture, so it is put back by hand; otherwise a test
   // that turned logging on would pass that on to the next one.
   void TearDown() override
   {
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
      *log_verbosity_flag() = false;
   }

   // False when the parse raised the fatal start-up error.
   bool parse(std::vector<std::string> args)
   {
      // Puts the fixture's configuration in front of args, so the parser sees "vantoro -c
      // <config>" and then the test's own options. It may be called several times in one test.
      vector.set(config, args);
      // The callback captures nothing and gets the fixture through its void pointer. It can only
      // return true, so a false result comes from the guard, when the parse did not run to its
      // end.
      return runloop_fatal_guard(
         [](void *self) {
            auto *test = static_cast<command_line_parse *>(self);
            runloop_set_error_on_init(true);
            vantoro_parse_input(test->vector.argc(), test->vector.argv.data());
            runloop_set_error_on_init(false);
            return true;
         },
         this);
   }

   // Holds the configuration file and the paths that the tests hand to the parser.
   test_scratch_dir dir;
   std::string config;
   // A member because the callback in parse reaches the arguments through the fixture pointer.
   argument_vector vector;
};

TEST_F(command_line_parse, options_after_the_configuration_win_and_keep_their_marks)
{
   // Numbers are read with their base taken from the prefix: "0x10" is 16 and "012" is 10. Ports
   // count from 1 on the command line and from 0 in the settings, so "-d 2:5" sets index 1 to
   // device 5, "-A 3" sets index 2 to 5, and "-N 4" sets index 3 to 0.
   ASSERT_TRUE(parse(
      {"--port", "0x10", "--stateless", "--check-frames", "012", "--nick", "pat", "-d", "2:5", "-A", "3", "-N", "4"}));
   const struct settings *s = config_get_ptr();
   EXPECT_EQ(s->uints.netplay_ip_port, 16u) << "base detection, over the file's 4000";
   // The mark records that the value came from the command line, separately from the value itself.
   EXPECT_TRUE(runloop_override_setting_is_set(OVERRIDE_NETPLAY_IP_PORT));
   EXPECT_TRUE(s->bools.netplay_stateless_mode);
   EXPECT_TRUE(runloop_override_setting_is_set(OVERRIDE_NETPLAY_STATELESS_MODE));
   EXPECT_EQ(s->ints.netplay_check_frames, 10) << "leading 0 is octal";
   EXPECT_STREQ(s->paths.netplay_nickname, "pat");
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_USERNAME_GIVEN, nullptr));
   EXPECT_EQ(s->uints.input_kelora_device[1], 5u);
   EXPECT_EQ(s->uints.input_kelora_device[2], 5u) << "dual analog";
   EXPECT_EQ(s->uints.input_kelora_device[3], 0u) << "no device";
   EXPECT_TRUE(runloop_override_port_is_set(1));
   EXPECT_TRUE(runloop_override_port_is_set(2));
   EXPECT_TRUE(runloop_override_port_is_set(3));
   // Port 1 was not named by any option, so index 0 must stay unmarked.
   EXPECT_FALSE(runloop_override_port_is_set(0));
   // The arguments are kept as one line joined by single spaces, with the program name first and
   // the -c pair that parse added after it.
   EXPECT_STREQ(
      command_line_state_ptr()->launch_arguments,
      ("vantoro -c " + config + " --port 0x10 --stateless --check-frames 012 --nick pat -d 2:5 -A 3 -N 4").c_str());
}

TEST_F(command_line_parse, content_and_core_type)
{
   ASSERT_TRUE(parse({}));
   EXPECT_EQ(runloop_get_current_core_type(), CORE_TYPE_DUMMY) << "no content: the dummy core";

   // Neither content file is written to disk: the parse takes the path as given and picks the core
   // type from its presence.
   std::string first = dir.file("first.bin");
   ASSERT_TRUE(parse({first, dir.file("second.bin")}));
   EXPECT_EQ(runloop_get_current_core_type(), CORE_TYPE_PLAIN);
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CONTENT), first.c_str()) << "only the first file is used";

   // Follows a parse that had content, so this also shows that the core type goes back to the
   // dummy core.
   ASSERT_TRUE(parse({"--menu"}));
   EXPECT_EQ(runloop_get_current_core_type(), CORE_TYPE_DUMMY);
}

TEST_F(command_line_parse, the_last_config_wins_and_save_paths_name_directories_or_files)
{
   std::string other = dir.file("other.cfg");
   ASSERT_TRUE(test_write_file(other, ""));
   std::string saves = dir.file("saves");
   // The directory has to exist before the parse, since that is what makes "-s" mean a directory.
   // game.state is never created, so "-S" takes it as a file name.
   ASSERT_TRUE(CreateDirectoryA(saves.c_str(), NULL));
   std::string state = dir.file("game.state");
   // The parser sees two -c options, the fixture's test.cfg and then other.cfg, and the later one
   // is kept.
   ASSERT_TRUE(parse({"-c", other, "-s", saves, "-S", state}));
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CONFIG), other.c_str());
   EXPECT_STREQ(frontend_dir_get(0), saves.c_str()) << "-s naming a directory sets the save directory";
   EXPECT_STREQ(runloop_global_ptr()->name.savestate, state.c_str()) << "-S naming a file stays a name";
   EXPECT_TRUE(runloop_override_setting_is_set(OVERRIDE_SAVE_PATH));
   EXPECT_TRUE(runloop_override_setting_is_set(OVERRIDE_STATE_PATH));
}

TEST_F(command_line_parse, run_options)
{
   // "640x480" is split at the "x" into width and height, and "noload-save" sets the no-load flag
   // but not the no-save flag.
   ASSERT_TRUE(parse({"--max-frames", "60", "--max-frames-ss", "--max-frames-ss-path", "shot.png", "-f", "--size",
                      "640x480", "-M", "noload-save", "--ups", "a.ups", "--no-patch", "-r", "out.mkv"}));
   const struct command_line_state *state = command_line_state_ptr();
   EXPECT_EQ(runloop_max_frames, 60u);
   EXPECT_TRUE(state->max_frames_screenshot);
   EXPECT_STREQ(state->max_frames_screenshot_path, "shot.png");
   EXPECT_TRUE(state->force_fullscreen);
   EXPECT_EQ(state->record_width, 640u);
   EXPECT_EQ(state->record_height, 480u);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_SRAM_NO_LOAD, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_SRAM_NO_SAVE, nullptr));
   EXPECT_STREQ(runloop_global_ptr()->name.ups, "a.ups");
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_PREFER_UPS, nullptr));
   // Blocking patches does not drop the patch already named: the path and the UPS preference are
   // still set beside it.
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_PATCH_BLOCKED, nullptr));
   EXPECT_STREQ(runloop_global_ptr()->record.path, "out.mkv");

   // A second parse starts from cleared marks and patch paths.
   ASSERT_TRUE(parse({}));
   EXPECT_EQ(runloop_global_ptr()->name.ups[0], '\0');
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_PREFER_UPS, nullptr));
}
} // namespace
