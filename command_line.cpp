/*
 * Turns the program's command line into run-time state: paths, settings, override marks, netplay
 * and movie requests, and the type of core to start. vantoro_parse_input resets what an earlier
 * parse may have left, then scans argv twice with the configuration load in between. The first
 * scan picks up options that the load depends on or that must act before it, while the second
 * writes into the settings just loaded, so the command line wins over the file. Both scans share
 * one option table and the scanner's global optind, which has to be zeroed before each scan.
 * Arguments left after the second scan are taken as content. The usage, version and feature
 * printers can also be called on their own.
 */
#include "command_line.h"

#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "config/configuration_file.h"
#include "core/core.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/compat/compat_getopt.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/vfs/vfs.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "movie.h"
#include "network/net_command.h"
#include "network/netplay/netplay.h"
#include "run/paths.h"
#include "runloop.h"
#include "vantoro.h"

// Long options without a short letter take numbers from 256.
enum
{
   // 256 lies above every unsigned char value, so these numbers can share one switch with the
   // letter options without colliding: OPT_MENU is 256, OPT_RECORDCONFIG is 257, and so on.
   OPT_MENU = 256,
   OPT_RECORDCONFIG,
   OPT_SIZE,
   OPT_APPENDCONFIG,
   OPT_STATELESS,
   OPT_CHECK_FRAMES,
   OPT_PORT,
   OPT_COMMAND,
   OPT_NICK,
   OPT_BPS,
   OPT_IPS,
   OPT_NO_PATCH,
   OPT_FEATURES,
   OPT_SUBSYSTEM,
   OPT_MAX_FRAMES,
   OPT_MAX_FRAMES_SCREENSHOT,
   OPT_MAX_FRAMES_SCREENSHOT_PATH,
   OPT_EOF_EXIT,
   OPT_VERSION,
   OPT_LOG_FILE
};

// Columns are the long name, whether an argument follows (1) or not (0), a flag pointer, and the
// value to return. The NULL flag pointer makes getopt_long return that value, so a long option
// with a letter lands in the same case as its short form. Such a row must agree with
// command_line_short_options about taking an argument. The row with a NULL name ends the table for
// the scanner and for the search in command_line_name_bad_option.
static const struct option command_line_options[] = {
   {"kelora", 1, NULL, 'L'},
   {"menu", 0, NULL, OPT_MENU},
   {"help", 0, NULL, 'h'},
   {"save", 1, NULL, 's'},
   {"fullscreen", 0, NULL, 'f'},
   {"record", 1, NULL, 'r'},
   {"recordconfig", 1, NULL, OPT_RECORDCONFIG},
   {"size", 1, NULL, OPT_SIZE},
   {"verbose", 0, NULL, 'v'},
   {"config", 1, NULL, 'c'},
   {"appendconfig", 1, NULL, OPT_APPENDCONFIG},
   {"nodevice", 1, NULL, 'N'},
   {"dualanalog", 1, NULL, 'A'},
   {"device", 1, NULL, 'd'},
   {"savestate", 1, NULL, 'S'},
   {"bsvplay", 1, NULL, 'P'},
   {"bsvrecord", 1, NULL, 'R'},
   {"sram-mode", 1, NULL, 'M'},
   {"host", 0, NULL, 'H'},
   {"connect", 1, NULL, 'C'},
   {"stateless", 0, NULL, OPT_STATELESS},
   {"check-frames", 1, NULL, OPT_CHECK_FRAMES},
   {"port", 1, NULL, OPT_PORT},
   {"command", 1, NULL, OPT_COMMAND},
   {"nick", 1, NULL, OPT_NICK},
   {"ups", 1, NULL, 'U'},
   {"bps", 1, NULL, OPT_BPS},
   {"ips", 1, NULL, OPT_IPS},
   {"no-patch", 0, NULL, OPT_NO_PATCH},
   {"detach", 0, NULL, 'D'},
   {"features", 0, NULL, OPT_FEATURES},
   {"subsystem", 1, NULL, OPT_SUBSYSTEM},
   {"max-frames", 1, NULL, OPT_MAX_FRAMES},
   {"max-frames-ss", 0, NULL, OPT_MAX_FRAMES_SCREENSHOT},
   {"max-frames-ss-path", 1, NULL, OPT_MAX_FRAMES_SCREENSHOT_PATH},
   {"eof-exit", 0, NULL, OPT_EOF_EXIT},
   {"version", 0, NULL, OPT_VERSION},
   {"log-file", 1, NULL, OPT_LOG_FILE},
   {NULL, 0, NULL, 0},
};

// "-F" is accepted with an argument but has no handler: it fails in pass 2.
static const char command_line_short_options[] = "hs:fvS:A:c:U:DN:d:P:R:M:HC:F:L:r:";

// Bound once, at static initialisation, to the object that command_line_state_ptr returns, so
// writes here reach whoever else uses that pointer. The variable has the same name as its type and
// hides it, so naming the type after this line needs the struct keyword.
static struct command_line_state &command_line_state = *command_line_state_ptr();

// One help row: the option column is 24 wide; continuation lines start at
// column 24 unless the row gives its own indentation.
struct command_line_help
{
   char letter; // 0: long option only
   const char *option;
   bool own_line;     // the help starts on the next line
   const char *lines; // "\n" separates lines; a line starting with "\t" or
                      // " " keeps its own indentation
};

// Rows print in this order. The table is not linked to command_line_options: a new option needs a
// row in each, plus a case in command_line_pass_two, because an option without a case there ends
// the program.
static const struct command_line_help command_line_help_rows[] = {
   {'h', "--help", false, "Show this help message."},
   {'v', "--verbose", false, "Verbose logging."},
   {0, "--log-file FILE", false, "Log messages to FILE."},
   {0, "--version", false, "Show version."},
   {0, "--features", false, "Prints available features compiled into program."},
   {0, "--menu", false,
    "Do not require content or kelora core to be loaded,\n"
    "starts directly in menu. If no arguments are passed to\n"
    "the program, it is equivalent to using --menu as only argument."},
   {'s', "--save=PATH", false, "Path for save files (*.srm)."},
   {'S', "--savestate=PATH", false, "Path for the save state files (*.state)."},
   {'f', "--fullscreen", false, "Start the program in fullscreen regardless of config settings."},
   {'c', "--config=FILE", false,
    "Path for config file.\n"
    "\t\tDefaults to vantoro.cfg in same directory as vantoro.exe.\n"
    "\t\tIf a default config is not found, the program will attempt tocreate one."},
   {0, "--appendconfig=FILE", true,
    "Extra config files are loaded in, and take priority over\n"
    "config selected in -c (or default). Multiple configs are\n"
    "delimited by '|'."},
   {'L', "--kelora=FILE", false, "Path to kelora implementation. Overrides any config setting."},
   {0, "--subsystem=NAME", false,
    "Use a subsystem of the kelora core. Multiple content\n"
    "files are loaded as multiple arguments. If a content\n"
    "file is skipped, use a blank (\"\") command line argument.\n"
    "Content must be loaded in an order which depends on the\n"
    "particular subsystem used. See verbose log output to learn\n"
    "how a particular subsystem wants content to be loaded."},
   {'N', "--nodevice=PORT", true, "Disconnects controller device connected to PORT (1 to 16)."},
   {'A', "--dualanalog=PORT", true, "Connect a DualAnalog controller to PORT (1 to 16)."},
   {'d', "--device=PORT:ID", true,
    "Connect a generic device into PORT of the device (1 to 16).\n"
    "Format is PORT:ID, where ID is a number corresponding to the particular device."},
   {'P', "--bsvplay=FILE", false, "Playback a BSV movie file."},
   {'R', "--bsvrecord=FILE", false, "Start recording a BSV movie file from the beginning."},
   {0, "--eof-exit", false, "Exit upon reaching the end of the BSV movie file."},
   {'M', "--sram-mode=MODE", false,
    "SRAM handling mode. MODE can be 'noload-nosave',\n"
    "'noload-save', 'load-nosave' or 'load-save'.\n"
    "Note: 'noload-save' implies that save files *WILL BE OVERWRITTEN*."},
   {'H', "--host", false, "Host netplay as user 1."},
   {'C', "--connect=HOST", false, "Connect to netplay server as user 2."},
   {0, "--port=PORT", false, "Port used to netplay. Default is 55435."},
   {0, "--stateless", false, "Use \"stateless\" mode for netplay\n(requires a very fast network)."},
   {0, "--check-frames=NUMBER", true, "Check frames when using netplay."},
   {0, "--command", false,
    "Sends a command over UDP to an already running program process.\n"
    "      Available commands are listed if command is invalid."},
   {0, "--nick=NICK", false, "Picks a username (for use with netplay). Not mandatory."},
   {'r', "--record=FILE", false, "Path to record video file.\n        Using .mkv extension is recommended."},
   {0, "--recordconfig", false, "Path to settings used during recording."},
   {0, "--size=WIDTHxHEIGHT", true, "Overrides output video size when recording."},
   {'U', "--ups=FILE", false, "Specifies path for UPS patch that will be applied to content."},
   {0, "--bps=FILE", false, "Specifies path for BPS patch that will be applied to content."},
   {0, "--ips=FILE", false, "Specifies path for IPS patch that will be applied to content."},
   {0, "--no-patch", false, "Disables all forms of content patching."},
   {'D', "--detach", false, "Detach program from the running console. Not relevant for all platforms."},
   {0, "--max-frames=NUMBER", true, "Runs for the specified number of frames, then exits."},
   {0, "--max-frames-ss", true, "Takes a screenshot at the end of max-frames."},
   {0, "--max-frames-ss-path=FILE", true, "Path to save the screenshot to at the end of max-frames."},
};

enum
{
   // Must stay below the size of the head buffer in command_line_print_help_row, since the padding
   // is counted from the length of that text.
   HELP_COLUMN = 24
};

// Prints the option part first, then walks the help text line by line, tracking in used how many
// columns of the current output line are filled. For "--help" the option part is "  -h, --help",
// 12 characters, so 12 spaces follow before the text starts at column 24.
static void command_line_print_help_row(const struct command_line_help *row)
{
   char head[64];
   // Both forms put the option name at column 6: the six spaces of the second stand in for the two
   // leading spaces, the letter with its dash, the comma and the space of the first.
   if (row->letter)
      snprintf(head, sizeof(head), "  -%c, %s", row->letter, row->option);
   else
      snprintf(head, sizeof(head), "      %s", row->option);
   fputs(head, stdout);
   size_t used = strlen(head);
   // An option part that reaches the help column leaves no gap before the text, so it gets a line
   // to itself just as own_line rows do. Resetting used makes the first help line pad the full 24
   // columns.
   if (row->own_line || used >= HELP_COLUMN)
   {
      fputc('\n', stdout);
      used = 0;
   }

   const char *line = row->lines;
   bool first = true;
   while (*line)
   {
      const char *end = strchr(line, '\n');
      size_t length = end ? (size_t)(end - line) : strlen(line);
      // The first line is padded even if it starts with a blank; only later lines may bring their
      // own indentation. In the "--command" row the second line begins with six spaces and
      // therefore prints at column 6 instead of 24.
      bool own_indent = !first && (line[0] == '\t' || line[0] == ' ');
      if (!own_indent)
         for (; used < HELP_COLUMN; used++)
            fputc(' ', stdout);
      // The piece is not terminated at its end, as the rest of the row's text follows it, so it is
      // written by length.
      fwrite(line, 1, length, stdout);
      fputc('\n', stdout);
      used = 0;
      first = false;
      // Steps over the newline only when one was found. On the last piece the pointer lands on the
      // terminating zero, which ends the loop.
      line += length + (end ? 1 : 0);
   }
}

// Accepts a null program name and prints an empty one, since argv[0] can be null. It returns to
// the caller; ending the program is left to the option handlers.
void runloop_print_usage(const char *program)
{
   static const char rule[] = "===================================================================";
   puts(rule);
   runloop_print_version();
   puts(rule);
   printf("Usage: %s [OPTIONS]... [FILE]\n", program ? program : "");
   for (const auto &row : command_line_help_rows)
      command_line_print_help_row(&row);
   fflush(stdout);
}

// Writes only for kind 2 with a usable buffer and leaves the buffer untouched otherwise. The
// result is 0 in either case, so a caller cannot tell from it whether text was written and must
// prepare the buffer first.
int runloop_compiler_string(int kind, char *buffer, size_t size)
{
   if (kind != 2 || !buffer || !size)
      return 0;
   // The program is built by mingw-w64 GCC; the line names that compiler
   // and the pointer width the program really has.
   snprintf(buffer, size, "%s: mingw-w64 GCC (%d.%d.%d) %u-bit", msg_text_get(MSG_COMPILER), __GNUC__, __GNUC_MINOR__,
            __GNUC_PATCHLEVEL__, (unsigned)(sizeof(void *) * 8));
   return 0;
}

// Attaches the console before the first write, where the frontend offers that, so that the text
// has somewhere to appear. The program line goes to standard error while the compiler and build
// date go to standard output, so redirecting one stream captures only part of it.
void runloop_print_version(void)
{
   const struct frontend_driver *frontend = frontend_get_ptr();
   char compiler[255];
   if (frontend && frontend->attach_console)
      frontend->attach_console();
   fprintf(stderr, "%s: %s -- v%s", msg_text_get(MSG_PROGRAM), msg_text_get(MSG_FRONTEND_FOR_KELORA), VANTORO_VERSION);
   fflush(stderr);
   // Keeps the fputs below valid even if runloop_compiler_string declines to write, because its
   // return value would not reveal that.
   compiler[0] = '\0';
   runloop_compiler_string(2, compiler, sizeof(compiler));
   fputs(compiler, stdout);
   printf("Built: %s\n", __DATE__);
   fflush(stdout);
}

struct command_line_feature
{
   const char *name;
   const char *description;
   bool present;
};

// The present flags are constants typed in by hand, not taken from build macros. Adding or
// dropping a driver or library means editing its row, or "--features" will report the old state.
static const struct command_line_feature command_line_features[] = {
   {"KeloraDB", "KeloraDB support", true},
   {"Command", "Command interface support", true},
   {"Network Command", "Network Command interface support", true},
   {"SDL", "SDL input/audio/video drivers", false},
   {"SDL2", "SDL2 input/audio/video drivers", false},
   {"X11", "X11 input/video drivers", false},
   {"wayland", "Wayland input/video drivers", false},
   {"Threads", "Threading support", true},
   {"Vulkan", "Vulkan video driver", false},
   {"Metal", "Metal video driver", false},
   {"OpenGL", "OpenGL video driver support", false},
   {"OpenGL ES", "OpenGL ES video driver support", false},
   {"XVideo", "Video driver", false},
   {"UDEV", "UDEV/EVDEV input driver support", false},
   {"EGL", "Video context driver", false},
   {"KMS", "Video context driver", false},
   {"OpenVG", "Video context driver", false},
   {"CoreAudio", "Audio driver", false},
   {"CoreAudioV3", "Audio driver", false},
   {"ALSA", "Audio driver", false},
   {"OSS", "Audio driver", false},
   {"Jack", "Audio driver", false},
   {"RSound", "Audio driver", false},
   {"RoarAudio", "Audio driver", false},
   {"PulseAudio", "Audio driver", false},
   {"DirectSound", "Audio driver", true},
   {"WASAPI", "Audio driver", true},
   {"XAudio2", "Audio driver", true},
   {"OpenAL", "Audio driver", false},
   {"OpenSL", "Audio driver", false},
   {"7zip", "7zip extraction support", true},
   {"zlib", ".zip extraction support", true},
   {"External", "External filter and plugin support", true},
   {"Cg", "Fragment/vertex shader driver", false},
   {"GLSL", "Fragment/vertex shader driver", false},
   {"HLSL", "Fragment/vertex shader driver", false},
   {"libxml2", "XML parsing support", false},
   {"SDL_image", "SDL_image image loading", false},
   {"kpng", "PNG image loading/encoding", true},
   {"kjpeg", "JPEG image loading", true},
   {"Dynamic", "Dynamic run-time loading of kelora library", true},
   {"FFmpeg", "On-the-fly recording of gameplay with FFmpeg", false},
   {"FreeType", "TTF font rendering driver", false},
   {"CoreText", "TTF font rendering driver", false},
   {"Netplay", "Peer-to-peer netplay", true},
   {"Python", "Script support in shaders", false},
   {"Libusb", "Libusb support", false},
   {"Cocoa", "Cocoa UI companion support", false},
   {"Qt", "Qt UI companion support", false},
   {"Video4Linux2", "Camera driver", false},
};

void runloop_print_features(void)
{
   puts("Features:");
   for (const auto &feature : command_line_features)
      printf("  %s:\n\t\t%s: %s\n", feature.name, feature.description, feature.present ? "yes" : "no");
   fflush(stdout);
}

// Single exit for a command line that cannot be accepted. Callers rely on it not returning: they
// have no break or return after it and would otherwise go on with values they have just rejected.
[[noreturn]] static void command_line_fail(void)
{
   runloop_fatal_error("vantoro_parse_input()");
}

[[noreturn]] static void command_line_fail_with_usage(const char *program)
{
   runloop_print_usage(program);
   command_line_fail();
}

// Joins the arguments with single spaces into one fixed buffer. strlcat cuts off what does not fit
// and keeps the text terminated. Quoting is not kept, so an argument that contains a space looks
// like two in the result.
static void command_line_record_launch_arguments(int argc, char *argv[])
{
   char *text = command_line_state.launch_arguments;
   const size_t size = sizeof(command_line_state.launch_arguments);
   // strlcat appends to what is already there, so without this a second parse would add to the
   // text of the first.
   text[0] = '\0';
   for (int i = 0; i < argc; i++)
   {
      strlcat(text, argv[i] ? argv[i] : "", size);
      strlcat(text, " ", size);
   }
   size_t length = strlen(text);
   // Removes at least the separator added after the last argument. The unsigned char casts matter
   // because isspace is undefined for negative values, which bytes of non-ASCII paths would give
   // where char is signed.
   while (length && isspace((unsigned char)text[length - 1]))
      text[--length] = '\0';
   size_t start = 0;
   while (isspace((unsigned char)text[start]))
      start++;
   // The ranges overlap, hence memmove, and the extra byte carries the terminator along. With the
   // arguments " a" and "b" the trimmed text is " a b", length 4 and start 1, so 4 bytes move and
   // leave "a b".
   memmove(text, text + start, length - start + 1);
}

// A directory by the file system's stat, which reports what Windows'
// attributes of the UTF-16 form say.
static bool command_line_names_directory(const char *path)
{
   return !str_is_empty(path) && path_is_directory(path);
}

// Needs the valid flag as well as the absence of the directory flag: a path that cannot be found
// also lacks the directory flag and would otherwise pass as a file. An empty path is answered
// without asking the file system.
static bool command_line_names_file(const char *path)
{
   int flags = str_is_empty(path) ? 0 : vfs_stat(path, NULL);
   return (flags & KELO_VFS_STAT_VALID) && !(flags & KELO_VFS_STAT_DIRECTORY);
}

// Ports count from 1 on the command line; 0 when the text names no port.
static unsigned command_line_port(const char *text)
{
   char *end = NULL;
   // Base 0 lets the prefix choose the notation: "3" is port 3, "0x10" is port 16 and "010" is
   // port 8. When no digits are read, end stays at the start of the text, which tells "abc" apart
   // from a real number.
   long port = strtol(text, &end, 0);
   if (end == text || port < 1 || port > COMMAND_LINE_MAX_PORTS)
      return 0;
   return (unsigned)port;
}

// Takes a port counted from 1, already checked by command_line_port; a 0 would wrap around in the
// subtraction and index far outside the array.
static void command_line_set_port_device(unsigned port, unsigned device)
{
   struct settings *s = config_get_ptr();
   unsigned index = port - 1;
   if (s)
      s->uints.input_kelora_device[index] = device;
   // The override is kept per port, so the zero-based index goes along with it. It is marked even
   // when there are no settings to write to.
   runloop_override_setting_set(OVERRIDE_PORT_DEVICE, &index);
}

// Expects exactly two parts around the colon. "2:5" stores device 5 at index 1, whereas "2" alone
// leaves port at 0 and ends in the error branch with the usage text.
static void command_line_device(const char *program, const char *text)
{
   unsigned port = 0;
   unsigned id = 0;
   struct string_list *parts = string_split(text, ":");
   if (parts && parts->size == 2)
   {
      port = command_line_port(parts->elems[0].data);
      id = (unsigned)strtoul(parts->elems[1].data, NULL, 0);
   }
   string_list_free(parts);
   if (port == 0)
   {
      log_error("%s\n", msg_text_get(MSG_CONNECT_DEVICE_FROM_A_VALID_PORT));
      command_line_fail_with_usage(program);
   }
   command_line_set_port_device(port, id);
}

// Decides by what the path names on disk. A directory becomes the place to look for cores and
// clears any chosen core, a file becomes the core itself and sets the plain core type, and
// anything else only logs a warning so that start-up goes on.
static void command_line_core(const char *path)
{
   struct settings *s = config_get_ptr();
   if (command_line_names_directory(path))
   {
      frontend_path_clear(FRONTEND_PATH_CORE);
      if (s)
         strlcpy(s->paths.kelora_directory, path, sizeof(s->paths.kelora_directory));
      // Marks the core path too, although it was just cleared, so both the empty path and the new
      // directory count as given on the command line.
      runloop_override_setting_set(OVERRIDE_CORE_PATH, NULL);
      runloop_override_setting_set(OVERRIDE_CORE_DIRECTORY, NULL);
      log_warn("Using old --kelora behavior. Setting kelora_directory to \"%s\" instead.\n", path);
   }
   else if (command_line_names_file(path))
   {
      frontend_path_set(FRONTEND_PATH_CORE, path);
      runloop_override_setting_set(OVERRIDE_CORE_PATH, NULL);
      runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
   }
   else
      log_warn("--kelora argument \"%s\" is neither a file nor directory. Ignoring.\n", path);
}

// The two flags are negative: the first true means do not load, the second true means do not save.
// So "noload-save" becomes true, false. The match is exact, and any other word ends the program
// with the usage text.
static void command_line_sram_mode(const char *program, const char *mode)
{
   if (str_equal(mode, "noload-nosave"))
      runloop_set_sram_mode(true, true);
   else if (str_equal(mode, "noload-save"))
      runloop_set_sram_mode(true, false);
   else if (str_equal(mode, "load-nosave"))
      runloop_set_sram_mode(false, true);
   else if (str_equal(mode, "load-save"))
      runloop_set_sram_mode(false, false);
   else
   {
      log_error("Invalid argument in --sram-mode.\n");
      command_line_fail_with_usage(program);
   }
}

static void command_line_size(const char *program, const char *text)
{
   // Parsed into locals so the shared state changes only when both numbers were read. "1280x720"
   // converts two values and is accepted; "1280" converts one and is refused.
   unsigned width = 0;
   unsigned height = 0;
   if (sscanf(text, "%ux%u", &width, &height) != 2)
   {
      log_error("Wrong format for --size.\n");
      command_line_fail_with_usage(program);
   }
   command_line_state.record_width = width;
   command_line_state.record_height = height;
}

// Names the option the scanner refused, in one line before the usage.
static void command_line_name_bad_option(char *argv[])
{
   const char *program = argv[0] ? argv[0] : "";
   // A non-zero optopt means a short option was refused. If its letter is in the short option
   // string it is a known option lacking its argument, otherwise the letter is unknown.
   if (optopt)
   {
      const char *known = strchr(command_line_short_options, optopt);
      fprintf(stderr, known ? "%s: option requires an argument -- '%c'\n" : "%s: invalid option -- '%c'\n", program,
              optopt);
   }
   else
   {
      // For a long option the code depends on the scanner leaving optind at the refused element.
      // Adding 2 skips the leading dashes. An element that equals a table name in full was refused
      // for its missing argument; no match by the NULL row means the name is unknown.
      const char *element = argv[optind];
      const struct option *row = command_line_options;
      while (row->name && strcmp(row->name, element + 2) != 0)
         row++;
      // Both messages take the same arguments in the same order, which is what allows the format
      // to be chosen at run time. Keep that if either is reworded.
      fprintf(stderr, row->name ? "%s: option '%s' requires an argument\n" : "%s: unrecognized option '%s'\n", program,
              element);
   }
   fflush(stderr);
}

// Log lines go to the file from now on; a file that cannot be opened is
// said on standard error and the log stays there.
static void command_line_log_file(const char *path)
{
   if (!log_file_open(path))
      fprintf(stderr, "%s Could not open the log file \"%s\"; logging to standard error.\n",
              path_fixed_name(PATH_FIXED_LOG_ERROR), path);
}

// Handles the options that have to act before the configuration is loaded and passes over the
// rest, which command_line_pass_two deals with. It is also where malformed options are caught, so
// a bad command line stops the program before any configuration is read.
static void command_line_pass_one(int argc, char *argv[])
{
   struct runloop_global *global = runloop_global_ptr();
   for (;;)
   {
      int c = getopt_long(argc, argv, command_line_short_options, command_line_options);
      if (c == -1)
         break;
      switch (c)
      {
         case 'h':
            // Leaves with success at once, so asking for help neither loads a configuration nor
            // acts on the options that follow.
            runloop_print_usage(argv[0]);
            exit(0);
         case 'c':
            log_info("Set config file to : %s\n", optarg);
            // command_line_load_configuration reads this path between the two scans, so setting it
            // in the second would be too late.
            frontend_path_set(FRONTEND_PATH_CONFIG, optarg);
            break;
         case OPT_APPENDCONFIG:
            frontend_path_set(FRONTEND_PATH_CONFIG_APPEND, optarg);
            break;
         case 's':
            strlcpy(global->name.savefile, optarg, sizeof(global->name.savefile));
            runloop_override_setting_set(OVERRIDE_SAVE_PATH, NULL);
            break;
         case 'S':
            strlcpy(global->name.savestate, optarg, sizeof(global->name.savestate));
            runloop_override_setting_set(OVERRIDE_STATE_PATH, NULL);
            break;
         case OPT_LOG_FILE:
            // Opened during this scan so that the messages of the configuration load can already
            // go to the file.
            command_line_log_file(optarg);
            break;
         case '?':
            command_line_name_bad_option(argv);
            command_line_fail_with_usage(argv[0]);
         default:
            break;
      }
   }
}

// True when "--menu" was given.
static bool command_line_pass_two(int argc, char *argv[])
{
   struct settings *s = config_get_ptr();
   struct runloop_global *global = runloop_global_ptr();
   const struct frontend_driver *frontend = frontend_get_ptr();
   bool menu = false;
   // The first scan left optind at the end of the options; zeroing it makes the scanner start over
   // from the first argument.
   optind = 0;
   for (;;)
   {
      int c = getopt_long(argc, argv, command_line_short_options, command_line_options);
      if (c == -1)
         break;
      switch (c)
      {
         // Already handled by command_line_pass_one. They still need to be listed, because
         // otherwise the default case would treat them as errors and end the program.
         case 'h':
         case 'c':
         case 's':
         case 'S':
         case OPT_APPENDCONFIG:
         case OPT_LOG_FILE:
            break;
         case 'L':
            command_line_core(optarg);
            break;
         case OPT_MENU:
            menu = true;
            break;
         case 'f':
            command_line_state.force_fullscreen = true;
            break;
         case 'r':
            strlcpy(global->record.path, optarg, sizeof(global->record.path));
            break;
         case OPT_RECORDCONFIG:
            strlcpy(global->record.config, optarg, sizeof(global->record.config));
            break;
         case OPT_SIZE:
            command_line_size(argv[0], optarg);
            break;
         case 'v':
            *log_verbosity_flag() = true;
            if (frontend && frontend->attach_console)
               frontend->attach_console();
            runloop_override_setting_set(OVERRIDE_VERBOSITY, NULL);
            break;
         case 'N':
         // Both options need the same port check and differ in the message and in the device
         // assigned: analog for 'A', none for 'N'.
         case 'A':
         {
            unsigned port = command_line_port(optarg);
            if (port == 0)
            {
               if (c == 'A')
                  log_error("Connect dualanalog to a valid port.\n");
               else
                  log_error("%s\n", msg_text_get(MSG_DISCONNECT_DEVICE_FROM_A_VALID_PORT));
               command_line_fail_with_usage(argv[0]);
            }
            command_line_set_port_device(port, c == 'A' ? KELO_DEVICE_ANALOG : KELO_DEVICE_NONE);
            break;
         }
         case 'd':
            command_line_device(argv[0], optarg);
            break;
         // Playback and recording share one path buffer and exclude each other, so each sets its
         // own flag and clears the other. If both are given, the later one decides both path and
         // mode.
         case 'P':
         case 'R':
            strlcpy(movie_request_ptr()->movie_path, optarg, sizeof(movie_request_ptr()->movie_path));
            movie_ctl(c == 'P' ? MOVIE_CTL_SET_PLAYBACK : MOVIE_CTL_UNSET_PLAYBACK, NULL);
            movie_ctl(c == 'P' ? MOVIE_CTL_UNSET_RECORD : MOVIE_CTL_SET_RECORD, NULL);
            break;
         case 'M':
            command_line_sram_mode(argv[0], optarg);
            break;
         case 'H':
            runloop_override_setting_set(OVERRIDE_NETPLAY_MODE, NULL);
            netplay_driver_ctl(NETPLAY_CTL_ENABLE_SERVER, NULL);
            break;
         case 'C':
            runloop_override_setting_set(OVERRIDE_NETPLAY_MODE, NULL);
            runloop_override_setting_set(OVERRIDE_NETPLAY_IP_ADDRESS, NULL);
            netplay_driver_ctl(NETPLAY_CTL_ENABLE_CLIENT, NULL);
            // Runs after the configuration load, so the host given here replaces an address that
            // came from the file.
            if (s)
               strlcpy(s->paths.netplay_ip_address, optarg, sizeof(s->paths.netplay_ip_address));
            break;
         case OPT_STATELESS:
            if (s)
            {
               s->modified = true;
               s->bools.netplay_stateless_mode = true;
            }
            runloop_override_setting_set(OVERRIDE_NETPLAY_STATELESS_MODE, NULL);
            break;
         case OPT_CHECK_FRAMES:
            runloop_override_setting_set(OVERRIDE_NETPLAY_CHECK_FRAMES, NULL);
            if (s)
            {
               s->modified = true;
               // strtoul accepts a minus sign and wraps, and the cast brings the value back: "-5"
               // ends up as -5. Base 0 also allows hexadecimal.
               s->ints.netplay_check_frames = (int32_t)strtoul(optarg, NULL, 0);
            }
            break;
         case OPT_PORT:
            runloop_override_setting_set(OVERRIDE_NETPLAY_IP_PORT, NULL);
            if (s)
            {
               s->modified = true;
               s->uints.netplay_ip_port = (uint32_t)strtoul(optarg, NULL, 0);
            }
            break;
         case OPT_COMMAND:
            // This process only delivers the command to one that is already running, so it ends
            // either way: with success when the send worked, with a fatal error when not. Neither
            // branch reaches the next case.
            if (network_cmd_send(optarg))
               exit(0);
            runloop_fatal_error("network_cmd_send()");
         case OPT_NICK:
            runloop_set_username_given(true);
            if (s)
               strlcpy(s->paths.netplay_nickname, optarg, sizeof(s->paths.netplay_nickname));
            break;
         // The three patch options follow one pattern: store the path, prefer that format, mark
         // the override. vantoro_parse_input clears the paths and preferences beforehand, so none
         // survives from an earlier parse.
         case 'U':
            strlcpy(global->name.ups, optarg, sizeof(global->name.ups));
            runloop_set_prefer_patch(RUNLOOP_PATCH_UPS);
            runloop_override_setting_set(OVERRIDE_UPS_PREF, NULL);
            break;
         case OPT_BPS:
            strlcpy(global->name.bps, optarg, sizeof(global->name.bps));
            runloop_set_prefer_patch(RUNLOOP_PATCH_BPS);
            runloop_override_setting_set(OVERRIDE_BPS_PREF, NULL);
            break;
         case OPT_IPS:
            strlcpy(global->name.ips, optarg, sizeof(global->name.ips));
            runloop_set_prefer_patch(RUNLOOP_PATCH_IPS);
            runloop_override_setting_set(OVERRIDE_IPS_PREF, NULL);
            break;
         case OPT_NO_PATCH:
            runloop_set_patch_blocked(true);
            break;
         case 'D':
            if (frontend && frontend->detach_console)
               frontend->detach_console();
            break;
         case OPT_FEATURES:
            runloop_print_features();
            exit(0);
         case OPT_SUBSYSTEM:
            frontend_path_set(FRONTEND_PATH_SUBSYSTEM, optarg);
            break;
         case OPT_MAX_FRAMES:
            // Unlike the other numeric options this one reads decimal only, so "010" means 10
            // frames. Text without digits gives 0.
            runloop_max_frames = (unsigned)strtoul(optarg, NULL, 10);
            break;
         case OPT_MAX_FRAMES_SCREENSHOT:
            command_line_state.max_frames_screenshot = true;
            break;
         case OPT_MAX_FRAMES_SCREENSHOT_PATH:
            strlcpy(command_line_state.max_frames_screenshot_path, optarg,
                    sizeof(command_line_state.max_frames_screenshot_path));
            break;
         case OPT_EOF_EXIT:
            movie_ctl(MOVIE_CTL_SET_QUIT_AT_END, NULL);
            break;
         case OPT_VERSION:
            runloop_print_version();
            exit(0);
         default:
            log_error("%s\n", msg_text_get(MSG_ERROR_PARSING_ARGUMENTS));
            // Refused options have already ended the program in the first scan. What arrives here
            // is a value the scanner accepts but no case names, which also happens when a new
            // table row is added without its case.
            command_line_fail();
      }
   }
   return menu;
}

static void command_line_load_configuration(void)
{
   // Returns before the defaults are applied too, so when reading is blocked the settings keep
   // whatever values they hold now.
   if (runloop_get_block_config_read())
      return;
   // Defaults come first so that a setting the file does not mention has a known value and not one
   // left from an earlier load.
   runloop_settings_defaults();
   const char *path = frontend_path_get(FRONTEND_PATH_CONFIG);
   if (str_is_empty(path))
      log_info("[config] Loading default config.\n");
   log_info("[config] loading config from: %s.\n", path ? path : "");
   // An empty path is passed as NULL, which asks for the default configuration. A failed load is
   // logged and parsing continues.
   if (!config_load_file(str_is_empty(path) ? NULL : path, config_get_ptr()))
      log_error("[config] couldn't find config at path: \"%s\"\n", path ? path : "");
}

void vantoro_parse_input(int argc, char *argv[])
{
   struct runloop_global *global = runloop_global_ptr();
   // Taken before any option is acted on, so the text shows the command line as it was passed in.
   command_line_record_launch_arguments(argc, argv);

   runloop_set_current_core_type(CORE_TYPE_DUMMY, false);
   frontend_path_clear(FRONTEND_PATH_SUBSYSTEM);
   // Has to come before the first scan, which already marks the save and state path overrides;
   // clearing later would lose them.
   runloop_override_setting_free_all();
   runloop_set_username_given(false);
   runloop_clear_prefer_patch(RUNLOOP_PATCH_UPS);
   runloop_clear_prefer_patch(RUNLOOP_PATCH_IPS);
   runloop_clear_prefer_patch(RUNLOOP_PATCH_BPS);
   global->name.ups[0] = '\0';
   global->name.bps[0] = '\0';
   global->name.ips[0] = '\0';
   runloop_set_overrides_active(false);
   optind = 0;

   // With no arguments at all there is no argv[0] to name in messages, so this scan is skipped,
   // but the configuration below is still loaded.
   if (argc)
      command_line_pass_one(argc, argv);

   core_api_table_ptr()->descriptors_given = false;

   command_line_load_configuration();

   bool menu = command_line_pass_two(argc, argv);

   if (menu)
   {
      // After the second scan optind is the index of the first argument that is not an option. For
      // "vantoro --menu game" argc is 3 and optind is 2, so a content file is present and
      // contradicts the menu request.
      if (optind < argc)
      {
         log_error("--menu was used, but content file was passed as well.\n");
         command_line_fail();
      }
      // Repeated because a core file given in the same command line has switched the type to plain
      // during the second scan; the menu starts without a core.
      runloop_set_current_core_type(CORE_TYPE_DUMMY, false);
   }

   if (optind < argc)
   {
      runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
      // Without a subsystem only the first remaining argument is used as content. With one, the
      // rest of argv is handed over in order, blank entries included, since their position tells
      // the subsystem which file was skipped.
      if (frontend_path_is_empty(FRONTEND_PATH_SUBSYSTEM))
         frontend_path_set(FRONTEND_PATH_CONTENT_NAME, argv[optind]);
      else
         frontend_path_set_subsystem_contents(argv + optind, (size_t)(argc - optind));
   }

   // Only a path that names an existing directory replaces the save directory; any other path
   // stays in global->name alone. The override check comes first because the name could hold text
   // that this command line did not give. The state path below follows the same rule.
   if (runloop_override_setting_is_set(OVERRIDE_SAVE_PATH) && command_line_names_directory(global->name.savefile))
      strlcpy(frontend_dirs_ptr()->savefile, global->name.savefile, FRONTEND_DIR_MAX);
   if (runloop_override_setting_is_set(OVERRIDE_STATE_PATH) && command_line_names_directory(global->name.savestate))
      strlcpy(frontend_dirs_ptr()->savestate, global->name.savestate, FRONTEND_DIR_MAX);
}
