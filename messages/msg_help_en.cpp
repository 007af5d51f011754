/*
 * Holds the English help texts and hands them to the table-driven lookup that msg_help_en calls.
 * Plain texts sit in a list of number and text pairs, which is turned into a dense form at compile
 * time. Texts that vary with a driver, and pages that quote menu names, are kept apart from that
 * list. One table object gathers all these pieces by pointer, and msg_help_en passes it on
 * together with the caller's message number and buffer.
 */
#include "messages/msg_hash.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Help by message number, mostly the label identifier of the entry it explains: 975 is the refresh
// rate entry, whose display name is 977. The rows stand in ascending order, no number appears
// twice, and the last one, 3468, lies below MSG_ENUM_COUNT (3590); a new row must stay below it
// too. Line breaks are part of the text, since adjacent literals join with nothing between them.
// The service name and address in row 1468 join the same way, so those macros must expand to
// string literals. A row holding one blank is still a text, unlike a number with no row.
static constexpr msg_row msg_help_en_list[] = {
   {312, "Toggles menu."},
   {386, "Toggles between fast-forwarding and \n"
         "normal speed."},
   {387, "Hold for fast-forward. \n"
         " \n"
         "Releasing button disables fast-forward."},
   {388, "Toggles slowmotion."},
   {389, "Hold for slowmotion."},
   {390, "Loads state."},
   {391, "Saves state."},
   {392, "Toggles fullscreen."},
   {393, "Key to exit Vantoro cleanly. \n"
         " \n"
         "Killing it in any hard way (SIGKILL, etc.) will \n"
         "terminate Vantoro without saving RAM, etc."},
   {394, "State slots. \n"
         " \n"
         "With slot set to 0, save state name is \n"
         "*.state (or whatever defined on commandline). \n"
         " \n"
         "When slot is not 0, path will be <path><d>, \n"
         "where <d> is slot number."},
   {395, "State slots. \n"
         " \n"
         "With slot set to 0, save state name is \n"
         "*.state (or whatever defined on commandline). \n"
         " \n"
         "When slot is not 0, path will be <path><d>, \n"
         "where <d> is slot number."},
   {396, "Hold button down to rewind. \n"
         " \n"
         "Rewinding must be enabled."},
   {397, "Toggle between recording and not."},
   {398, "Toggle between paused and non-paused state."},
   {399, "Frame advance when content is paused."},
   {400, "Reset the content."},
   {401, "Applies next shader in directory."},
   {402, "Applies previous shader in directory."},
   {403, "Cheats."},
   {404, "Cheats."},
   {405, "Cheats."},
   {406, "Take screenshot."},
   {407, "Mute/unmute audio."},
   {408, "Toggles onscreen keyboard."},
   {409, "Toggles frames per second counter."},
   {410, "Netplay toggle play/spectate mode."},
   {411, "Enable other hotkeys. \n"
         " \n"
         "If this hotkey is bound to either\n"
         "a keyboard, joybutton or joyaxis, \n"
         "all other hotkeys will be enabled only \n"
         "if this one is held at the same time. \n"
         " \n"
         "Alternatively, all hotkeys for keyboard \n"
         "could be disabled by the user."},
   {412, "Increases audio volume."},
   {413, "Decreases audio volume."},
   {414, "Switches to next overlay. Wraps around."},
   {415, "Toggles eject for disks. \n"
         " \n"
         "Used for multiple-disk content. "},
   {416, "Cycles through disk images. Use after ejecting. \n"
         " \n"
         "Complete by toggling eject again."},
   {417, "Cycles through disk images. Use after ejecting. \n"
         " \n"
         "Complete by toggling eject again."},
   {418, "Toggles mouse grab. \n"
         " \n"
         "When mouse is grabbed, Vantoro hides the \n"
         "mouse, and keeps the mouse pointer inside \n"
         "the window to allow relative mouse input to \n"
         "work better."},
   {419, "Toggles game focus.\n"
         " \n"
         "When a game has focus, Vantoro will both disable \n"
         "hotkeys and keep/warp the mouse pointer inside the window."},
   {421, "Toggles menu."},
   {607, "Turbo period.\n"
         " \n"
         "Describes the period of which turbo-enabled\n"
         "buttons toggle.\n"
         " \n"
         "Numbers are described in frames."},
   {615, "Input Device Type. \n"
         " \n"
         "Picks which device type to use. This is \n"
         "relevant for the kelora core itself."},
   {735, "Maximum amount of users supported by \n"
         "Vantoro."},
   {741, "Duty cycle.\n"
         " \n"
         "Describes how long the period of a turbo-enabled\n"
         "should be.\n"
         " \n"
         "Numbers are described in frames."},
   {744, "Enable input auto-detection.\n"
         " \n"
         "Will attempt to auto-configure \n"
         "joypads, Plug-and-Play style."},
   {747, "Show the input descriptors set by the core \n"
         "instead of the default ones."},
   {750, "Hide input descriptors that were not set \n"
         "by the core."},
   {753, "Defines axis threshold.\n"
         " \n"
         "How far an axis must be tilted to result\n"
         "in a button press.\n"
         " Possible values are [0.0, 1.0]."},
   {756, "Input bind timer timeout (in seconds). \n"
         "Amount of seconds to wait until proceeding \n"
         "to the next bind."},
   {759, "Input bind hold time (in seconds). \n"
         "Amount of seconds to hold an input to bind it."},
   {762, "if enabled, overrides the input binds \n"
         "with the remapped binds set for the \n"
         "current core."},
   {768, "Enable or disable the current overlay."},
   {774, "Gamepad button combination to toggle menu. \n"
         " \n"
         "0 - None \n"
         "1 - Press L + R + Y + D-Pad Down \n"
         "simultaneously. \n"
         "2 - Press L3 + R3 simultaneously. \n"
         "3 - Press Start + Select simultaneously."},
   {777, "Hide the current overlay from appearing \n"
         "inside the menu."},
   {780, "Show keyboard/controller button presses on \n"
         "the onscreen overlay."},
   {783, "Select the port to listen for controller input \n"
         "to display on the onscreen overlay."},
   {792, "Enable touch support."},
   {795, "Use front instead of back touch."},
   {801, "Allows any user to control the menu. \n"
         " \n"
         "When disabled, only user 1 can control the menu."},
   {804, "Influence how input polling is done inside \n"
         "Vantoro. \n"
         " \n"
         "Early  - Input polling is performed before \n"
         "the frame is processed. \n"
         "Normal - Input polling is performed when \n"
         "polling is requested. \n"
         "Late   - Input polling is performed on \n"
         "first input state request per frame.\n"
         " \n"
         "Setting it to 'Early' or 'Late' can result \n"
         "in less latency, \n"
         "depending on your configuration.\n"
         "\n"
         "Will be ignored when using netplay."},
   {810, "SET CRT"},
   {813, "SET CRT SUPER"},
   {825, "Show and/or hide onscreen messages."},
   {828, "Change the font that is used \n"
         "for the Onscreen Display text."},
   {831, "Font size for on-screen messages."},
   {834, "Offset for where messages will be placed \n"
         "onscreen. Values are in range [0.0, 1.0]."},
   {837, "Offset for where messages will be placed \n"
         "onscreen. Values are in range [0.0, 1.0]."},
   {842, "Sets the red value of the OSD text color. Valid values are between 0 and 255."},
   {845, "Sets the green value of the OSD text color. Valid values are between 0 and 255."},
   {848, "Sets the blue value of the OSD text color. Valid values are between 0 and 255."},
   {851, "Enables a background color for the OSD."},
   {854, "Sets the red value of the OSD background color. Valid values are between 0 and 255."},
   {857, "Sets the green value of the OSD background color. Valid values are between 0 and 255."},
   {860, "Sets the blue value of the OSD background color. Valid values are between 0 and 255."},
   {863, "Sets the opacity of the OSD background color. Valid values are between 0.0 and 1.0."},
   {870, "Maximum amount of swapchain images. This \n"
         "can tell the video driver to use a specific \n"
         "video buffering mode. \n"
         " \n"
         "Single buffering - 1\n"
         "Double buffering - 2\n"
         "Triple buffering - 3\n"
         " \n"
         "Setting the right buffering mode can have \n"
         "a big impact on latency."},
   {873, "Screenshots output of GPU shaded \n"
         "material if available."},
   {876, "Inserts a black frame inbetween \n"
         "frames.\n"
         " \n"
         "Useful for 120 Hz monitors who want to \n"
         "play 60 Hz material with eliminated \n"
         "ghosting.\n"
         " \n"
         "Video refresh rate should still be \n"
         "configured as if it is a 60 Hz monitor \n"
         "(divide refresh rate by 2)."},
   {879, "Sets how many milliseconds to delay\n"
         "after VSync before running the core.\n"
         "\n"
         "Can reduce latency at the cost of\n"
         "higher risk of stuttering.\n"
         " \n"
         "Maximum is 15."},
   {882, "Video V-Sync.\n"},
   {888, "Attempts to hard-synchronize \n"
         "CPU and GPU.\n"
         " \n"
         "Can reduce latency at the cost of \n"
         "performance."},
   {891, "Sets how many frames CPU can \n"
         "run ahead of GPU when using 'GPU \n"
         "Hard Sync'.\n"
         " \n"
         "Maximum is 3.\n"
         " \n"
         " 0: Syncs to GPU immediately.\n"
         " 1: Syncs to previous frame.\n"
         " 2: Etc ..."},
   {894, "To use windowed mode or not when going \n"
         "fullscreen."},
   {912, "Forcibly disable sRGB FBO support. Some Intel \n"
         "OpenGL drivers on Windows have video problems \n"
         "with sRGB FBO support enabled."},
   {915, "Forces a certain rotation \n"
         "of the screen.\n"
         " \n"
         "The rotation is added to rotations which\n"
         "the kelora core sets (see Video Allow\n"
         "Rotate)."},
   {921, "Fullscreen resolution.\n"
         " \n"
         "Resolution of 0 uses the \n"
         "resolution of the environment.\n"},
   {927, "Smoothens picture with bilinear filtering. \n"
         "Should be disabled if using shaders."},
   {930, "Forces cropping of overscanned \n"
         "frames.\n"
         " \n"
         "Exact behavior of this option is \n"
         "core-implementation specific."},
   {933, "Only scales video in integer \n"
         "steps.\n"
         " \n"
         "The base size depends on system-reported \n"
         "geometry and aspect ratio.\n"
         " \n"
         "If Force Aspect is not set, X/Y will be \n"
         "integer scaled independently."},
   {951, "Allow cores to set rotation. If false, \n"
         "rotation requests are honored, but ignored.\n"
         "\n"
         "Used for setups where one manually rotates \n"
         "the monitor."},
   {954, "Set to true if hardware-rendered cores \n"
         "should get their private context. \n"
         "Avoids having to assume hardware state changes \n"
         "inbetween frames."},
   {957, "Use threaded video driver.\n"
         " \n"
         "Using this might improve performance at the \n"
         "possible cost of latency and more video \n"
         "stuttering."},
   {960, "VSync Swap Interval.\n"
         " \n"
         "Uses a custom swap interval for VSync. Set this \n"
         "to effectively halve monitor refresh rate."},
   {963, "Toggles fullscreen."},
   {966, "Which monitor to prefer.\n"
         " \n"
         "0 (default) means no particular monitor \n"
         "is preferred, 1 and up (1 being first \n"
         "monitor), suggests Vantoro to use that \n"
         "particular monitor."},
   {972, "Video refresh rate of your monitor. \n"
         "Used to calculate a suitable audio input rate."},
   {975, "Refresh Rate Auto.\n"
         " \n"
         "The accurate refresh rate of our monitor (Hz).\n"
         "This is used to calculate audio input rate with \n"
         "the formula: \n"
         " \n"
         "audio_input_rate = game input rate * display \n"
         "refresh rate / game refresh rate\n"
         " \n"
         "If the implementation does not report any \n"
         "values, NTSC defaults will be assumed for \n"
         "compatibility.\n"
         " \n"
         "This value should stay close to 60Hz to avoid \n"
         "large pitch changes. If your monitor does \n"
         "not run at 60Hz, or something close to it, \n"
         "disable VSync, and leave this at its default."},
   {978, "Set Polled Refresh Rate\n"
         " \n"
         "Sets the refresh rate to the actual value\n"
         "polled from the display driver."},
   {981, "Go back to the parent directory."},
   {984, "Open Windows permission settings to enable \n"
         "the broadFileSystemAccess capability."},
   {987, "Open the system file picker to access \n"
         "additional directories."},
   {1033, "Start the content."},
   {1036, "Path to an image to set as the background."},
   {1039, "Dynamically load a new background \n"
          "depending on context."},
   {1042, "Pause gameplay when window focus \n"
          "is lost."},
   {1045, "Enable mouse input inside the menu."},
   {1048, "Enable touch input inside the menu."},
   {1072, "Wrap-around to beginning and/or end \n"
          "if boundary of list is reached \n"
          "horizontally and/or vertically."},
   {1165, "Shows current date and/or time inside menu."},
   {1168, "Style to show the current date and/or time in."},
   {1171, "Shows current battery level inside menu."},
   {1257, "Forcibly disable composition.\n"
          "Only valid on Windows Vista/7 for now."},
   {1263, "Start User Interface companion driver \n"
          "on boot (if available)."},
   {1278, "Configuration file."},
   {1279, "Compressed archive file."},
   {1280, "Configuration file."},
   {1281, "Recording configuration file."},
   {1282, "Database cursor file."},
   {1283, "Directory. \n"
          " \n"
          "Select it to open this directory."},
   {1284, "Plain file."},
   {1285, "Shader preset file."},
   {1286, "Shader file."},
   {1287, "Remap controls file."},
   {1288, "Kelora core. \n"
          " \n"
          "Select this file to have Vantoro load this core."},
   {1290, "Overlay file."},
   {1291, "Cheat file."},
   {1292, "TrueType font file."},
   {1293, "Database file."},
   {1294, "Kelora core. \n"
          " \n"
          "Selecting this will associate this core \n"
          "to the game."},
   {1297, "Image file."},
   {1298, "Image. \n"
          " \n"
          "Select it to open this file with the \n"
          "image viewer."},
   {1299, "Video. \n"
          " \n"
          "Select it to open this file with the \n"
          "video player."},
   {1300, "Music. \n"
          " \n"
          "Select it to open this file with the \n"
          "music player."},
   {1301, "Filter files being shown by \n"
          "supported extensions."},
   {1304, "If enabled, every content loaded \n"
          "in Vantoro will be automatically \n"
          "added to the recent history list."},
   {1307, "Number of entries that will be kept in \n"
          "content history playlist."},
   {1328, "Add the entry to your Favorites."},
   {1410, "Search for and connect to netplay hosts on the local network."},
   {1414, "TODO/FIXME - Fill in message here."},
   {1427, "Username for your Achievements account."},
   {1430, "Password for your Achievements account."},
   {1468, "Login details for your \n" MSG_ACHIEVEMENTS_SERVICE_NAME " account. \n"
          " \n"
          "Visit " MSG_ACHIEVEMENTS_SERVICE_ADDRESS " and sign up \n"
          "for a free account. \n"
          " \n"
          "After you are done registering, you need \n"
          "to input the username and password into \n"
          "Vantoro."},
   {1481, "You can use the following controls below \n"
          "on either your gamepad or keyboard in order\n"
          "to control the menu: \n"
          " \n"},
   {1497, "Welcome to Vantoro\n"
          "\n"
          "Extracting assets, please wait.\n"
          "This might take a while...\n"},
   {1498, "Welcome to Vantoro\n"},
   {1609, "Select this to scan the current directory \n"
          "for content."},
   {1676, "Show additional metadata information \n"
          "about the content."},
   {1688, "Setting related to Netplay."},
   {1694, "Load Content. \n"
          "Browse for content. \n"
          " \n"
          "To load content, you need a \n"
          "'Core' to use, and a content file. \n"
          " \n"
          "To control where the menu starts \n"
          "to browse for content, set  \n"
          "'File Browser Directory'. \n"
          "If not set, it will start in root. \n"
          " \n"
          "The browser will filter out \n"
          "extensions for the last core set \n"
          "in 'Load Core', and use that core \n"
          "when content is loaded."},
   {1715, "Shows current core inside menu."},
   {1718, "Enables Netplay in host (server) mode."},
   {1724, "Enables Netplay in client mode."},
   {1727, "Disconnects an active Netplay connection."},
   {1736, "Reset the content.\n"},
   {1737, "Hold for slowmotion."},
   {1738, "Hold for fast-forward. Releasing button \n"
          "disables fast-forward."},
   {1739, "Toggle cheat index.\n"},
   {1740, "Toggle between paused and non-paused state."},
   {1741, "If disabled, the game will keep \n"
          "running in the background when we are in the \n"
          "menu."},
   {1765, "Select this to set this as the directory."},
   {1780, "Enable audio output."},
   {1786, "Maximum audio timing skew.\n"
          " \n"
          "Defines the maximum change in input rate.\n"
          "You may want to increase this to enable\n"
          "very large changes in timing, for example\n"
          "running PAL cores on NTSC displays, at the\n"
          "cost of inaccurate audio pitch.\n"
          " \n"
          " Input rate is defined as: \n"
          " input rate * (1.0 +/- (max timing skew))"},
   {1789, "Audio output samplerate."},
   {1792, "Override the default audio device \n"
          "the audio driver uses.\n"
          "This is driver dependent. E.g.\n"},
   {1798, "Audio DSP plugin.\n"
          " Processes audio before it's sent to \n"
          "the driver."},
   {1801, "Mute/unmute audio."},
   {1807, "Synchronize audio (recommended)."},
   {1810, "Audio volume, expressed in dB.\n"
          " \n"
          " 0 dB is normal volume. No gain will be applied.\n"
          "Gain can be controlled in runtime with Input\n"
          "Volume Up / Input Volume Down."},
   {1816, "Audio rate control.\n"
          " \n"
          "Setting this to 0 disables rate control.\n"
          "Any other value controls audio rate control \n"
          "delta.\n"
          " \n"
          "Defines how much input rate can be adjusted \n"
          "dynamically.\n"
          " \n"
          " Input rate is defined as: \n"
          " input rate * (1.0 +/- (rate control delta))"},
   {1819, "Desired audio latency in milliseconds. \n"
          "Might not be honored if the audio driver \n"
          "can't provide given latency."},
   {1834, "Saves state."},
   {1837, "Loads state."},
   {1840, "If a state was loaded, content will \n"
          "go back to the state prior to loading."},
   {1843, "If a state was overwritten, it will \n"
          "roll back to the previous save state."},
   {1846, "Netplay toggle play/spectate mode."},
   {1849, "Decrement cheat index.\n"},
   {1852, "Increment cheat index.\n"},
   {1855, "Applies next shader in directory."},
   {1858, "Applies previous shader in directory."},
   {1861, "Frame advance when content is paused."},
   {1864, "Enables displaying the current frames \n"
          "per second."},
   {1867, "Includes displaying the current memory \n"
          "usage/total with FPS/Frames."},
   {1876, "Toggle between recording and not."},
   {1879, "Axis for analog stick (DualShock-esque).\n"
          " \n"
          "Bound as usual, however, if a real analog \n"
          "axis is bound, it can be read as a true analog.\n"
          " \n"
          "Positive X axis is right. \n"
          "Positive Y axis is down."},
   {1880, "Axis for analog stick (DualShock-esque).\n"
          " \n"
          "Bound as usual, however, if a real analog \n"
          "axis is bound, it can be read as a true analog.\n"
          " \n"
          "Positive X axis is right. \n"
          "Positive Y axis is down."},
   {1881, "Axis for analog stick (DualShock-esque).\n"
          " \n"
          "Bound as usual, however, if a real analog \n"
          "axis is bound, it can be read as a true analog.\n"
          " \n"
          "Positive X axis is right. \n"
          "Positive Y axis is down."},
   {1882, "Axis for analog stick (DualShock-esque).\n"
          " \n"
          "Bound as usual, however, if a real analog \n"
          "axis is bound, it can be read as a true analog.\n"
          " \n"
          "Positive X axis is right. \n"
          "Positive Y axis is down."},
   {1883, "Axis for analog stick (DualShock-esque).\n"
          " \n"
          "Bound as usual, however, if a real analog \n"
          "axis is bound, it can be read as a true analog.\n"
          " \n"
          "Positive X axis is right. \n"
          "Positive Y axis is down."},
   {1884, "Axis for analog stick (DualShock-esque).\n"
          " \n"
          "Bound as usual, however, if a real analog \n"
          "axis is bound, it can be read as a true analog.\n"
          " \n"
          "Positive X axis is right. \n"
          "Positive Y axis is down."},
   {1885, "Axis for analog stick (DualShock-esque).\n"
          " \n"
          "Bound as usual, however, if a real analog \n"
          "axis is bound, it can be read as a true analog.\n"
          " \n"
          "Positive X axis is right. \n"
          "Positive Y axis is down."},
   {1886, "Axis for analog stick (DualShock-esque).\n"
          " \n"
          "Bound as usual, however, if a real analog \n"
          "axis is bound, it can be read as a true analog.\n"
          " \n"
          "Positive X axis is right. \n"
          "Positive Y axis is down."},
   {1887, "Block SRAM from being overwritten \n"
          "when loading save states.\n"
          " \n"
          "Might potentially lead to buggy games."},
   {1890, "Automatically load content-specific core options."},
   {1899, "Automatically load override configurations."},
   {1902, "Automatically load input remapping files."},
   {1908, "Show startup screen in menu.\n"
          "Is automatically set to false when seen\n"
          "for the first time.\n"
          " \n"
          "This is only updated in config if\n"
          "'Save Configuration on Exit' is enabled.\n"},
   {1911, "Take screenshot."},
   {1914, "Hold button down to rewind.\n"
          " \n"
          "Rewind must be enabled."},
   {1917, "Rewind granularity.\n"
          " \n"
          " When rewinding defined number of \n"
          "frames, you can rewind several frames \n"
          "at a time, increasing the rewinding \n"
          "speed."},
   {1920, "Rewind buffer size (MB).\n"
          " \n"
          " The amount of memory in MB to reserve \n"
          "for rewinding.  Increasing this value \n"
          "increases the rewind history length.\n"},
   {1923, "Rewind buffer size step (MB).\n"
          " \n"
          " Each time you increase or decrease \n"
          "the rewind buffer size value via this \n"
          "UI it will change by this amount.\n"},
   {1935, "Index position in list.\n"},
   {1962, "Address bitmask when Memory Search Size < 8-bit.\n"},
   {1965, "The number of times the cheat will be applied.\n"
          "Use with the other two Iteration options to affect large areas of memory."},
   {1968, "After each 'Number of Iterations' the Value will be increased by this amount."},
   {1971,
    "After each 'Number of Iterations' the Memory Address will be increased by this number times the 'Memory Search Size'."},
   {2010, "Scan memory to create new cheats"},
   {2013, "Left/Right to change bit-size\n"},
   {2016, "Left/Right to change value\n"},
   {2019, " "},
   {2022, " "},
   {2031, " "},
   {2034, " "},
   {2037, "Left/Right to change value\n"},
   {2040, "Left/Right to change value\n"},
   {2043, " "},
   {2046, " "},
   {2049, " "},
   {2052, " "},
   {2055, " "},
   {2058, " "},
   {2061, " "},
   {2064, "Big endian    : 258 = 0x0102\n"
          "Little endian : 258 = 0x0201"},
   {2067, "Select the match to view."},
   {2085, "Automatically increment slot index on each save, \n"
          "generating multiple savestate files. \n"
          "When the content is loaded, state slot will be \n"
          "set to the highest existing value (last savestate)."},
   {2088, "Automatically saves a savestate at the \n"
          "end of Vantoro's lifetime.\n"
          " \n"
          "Vantoro will automatically load any savestate\n"
          "with this path on startup if 'Auto Load State\n"
          "is enabled."},
   {2091, "Automatically saves a savestate at the \n"
          "end of Vantoro's lifetime.\n"
          " \n"
          "Vantoro will automatically load any savestate\n"
          "with this path on startup if 'Auto Load State\n"
          "is enabled."},
   {2097, "Suspends the screensaver. Is a hint that \n"
          "does not necessarily have to be \n"
          "honored by the video driver."},
   {2106, "Increases audio volume."},
   {2107, "Decreases audio volume."},
   {2108, "Enable or disable verbosity level \n"
          "of frontend."},
   {2111, "Toggles to next overlay.\n"
          " \n"
          "Wraps around."},
   {2124, "The amount of delay frames to use for netplay. \n"
          " \n"
          "Increasing this value will increase \n"
          "performance, but introduce more latency."},
   {2127, "Whether to announce netplay games publicly. \n"
          " \n"
          "If set to false, clients must manually connect \n"
          "rather than using the public lobby."},
   {2130, "Whether to start netplay in spectator mode. \n"
          " \n"
          "If set to true, netplay will be in spectator mode \n"
          "on start. It's always possible to change mode \n"
          "later."},
   {2133, "Whether to allow connections in slave mode. \n"
          " \n"
          "Slave-mode clients require very little processing \n"
          "power on either side, but will suffer \n"
          "significantly from network latency."},
   {2136, "Whether to disallow connections not in slave mode. \n"
          " \n"
          "Not recommended except for very fast networks \n"
          "with very weak machines. \n"},
   {2139, "Whether to run netplay in a mode not requiring\n"
          "save states. \n"
          " \n"
          "If set to true, a very fast network is required,\n"
          "but no rewinding is performed, so there will be\n"
          "no netplay jitter.\n"},
   {2142, "The frequency in frames with which netplay \n"
          "will verify that the host and client are in \n"
          "sync. \n"
          " \n"
          "With most cores, this value will have no \n"
          "visible effect and can be ignored. With \n"
          "nondeterminstic cores, this value determines \n"
          "how often the netplay peers will be brought \n"
          "into sync. With buggy cores, setting this \n"
          "to any non-zero value will cause severe \n"
          "performance issues. Set to zero to perform \n"
          "no checks. This value is only used on the \n"
          "netplay host. \n"},
   {2145, "The number of frames of input latency for \n"
          "netplay to use to hide network latency. \n"
          " \n"
          "When in netplay, this option delays local \n"
          "input, so that the frame being run is \n"
          "closer to the frames being received from \n"
          "the network. This reduces jitter and makes \n"
          "netplay less CPU-intensive, but at the \n"
          "price of noticeable input lag. \n"},
   {2148, "The range of frames of input latency that \n"
          "may be used by netplay to hide network \n"
          "latency. \n"
          "\n"
          "If set, netplay will adjust the number of \n"
          "frames of input latency dynamically to \n"
          "balance CPU time, input latency and \n"
          "network latency. This reduces jitter and \n"
          "makes netplay less CPU-intensive, but at \n"
          "the price of unpredictable input lag. \n"},
   {2151, "Enable or disable spectator mode for \n"
          "the user during netplay."},
   {2154, "The port of the host IP address. \n"
          "Can be either a TCP or UDP port."},
   {2157, "When hosting, attempt to listen for\n"
          "connections from the public internet, using\n"
          "UPnP or similar technologies to escape LANs. \n"},
   {2193, "Sort save files in folders \n"
          "named after the kelora core used."},
   {2196, "Sort save states in folders \n"
          "named after the kelora core used."},
   {2211, "The address of the host to connect to."},
   {2214, "The password for connecting to the netplay \n"
          "host. Used only in host mode."},
   {2217, "The password for connecting to the netplay \n"
          "host with only spectator privileges. Used \n"
          "only in host mode."},
   {2220, "Netplay client mode for the current user. \n"
          "Will be 'Server' mode if disabled."},
   {2223, "Enable or disable frontend \n"
          "performance counters."},
   {2226, "Overlay scale."},
   {2229, "Path to input overlay."},
   {2232, "Overlay opacity."},
   {2235, "Fastforward ratio.\n"
          " \n"
          "The maximum rate at which content will\n"
          "be run when using fast forward.\n"
          " \n"
          " (E.g. 5.0 for 60 fps content => 300 fps \n"
          "cap).\n"
          " \n"
          "Vantoro will go to sleep to ensure that \n"
          "the maximum rate will not be exceeded.\n"
          "Do not rely on this cap to be perfectly \n"
          "accurate."},
   {2238, "Sync to Exact Content Framerate.\n"
          " \n"
          "This option is the equivalent of forcing x1 speed\n"
          "while still allowing fast forward.\n"
          "No deviation from the core requested refresh rate,\n"
          "no sound Dynamic Rate Control)."},
   {2241, "Enable rewinding.\n"
          " \n"
          "This will take a performance hit, \n"
          "so it is disabled by default."},
   {2244, "Apply cheat immediately after toggling."},
   {2247, "Auto-apply cheats when game loads."},
   {2250, "Enable other hotkeys.\n"
          " \n"
          " If this hotkey is bound to either keyboard, \n"
          "joybutton or joyaxis, all other hotkeys will \n"
          "be disabled unless this hotkey is also held \n"
          "at the same time. \n"
          " \n"
          "This is useful for KELO_KEYBOARD centric \n"
          "implementations which query a large area of \n"
          "the keyboard, where it is not desirable that \n"
          "hotkeys get in the way."},
   {2251, "Toggles eject for disks.\n"
          " \n"
          "Used for multiple-disk content."},
   {2252, "Cycles through disk images. Use after \n"
          "ejecting. \n"
          " \n"
          " Complete by toggling eject again."},
   {2253, "Toggles mouse grab.\n"
          " \n"
          "When mouse is grabbed, Vantoro hides the \n"
          "mouse, and keeps the mouse pointer inside \n"
          "the window to allow relative mouse input to \n"
          "work better."},
   {2254, "Toggles game focus.\n"
          " \n"
          "When a game has focus, Vantoro will both disable \n"
          "hotkeys and keep/warp the mouse pointer inside the window."},
   {2255, "State slots.\n"
          " \n"
          " With slot set to 0, save state name is *.state \n"
          " (or whatever defined on commandline).\n"
          "When slot is != 0, path will be (path)(d), \n"
          "where (d) is slot number."},
   {2258, "State slots.\n"
          " \n"
          " With slot set to 0, save state name is *.state \n"
          " (or whatever defined on commandline).\n"
          "When slot is != 0, path will be (path)(d), \n"
          "where (d) is slot number."},
   {2261, "Sets log level for kelora cores \n"
          "(GET_LOG_INTERFACE). \n"
          " \n"
          " If a log level issued by a kelora \n"
          " core is below kelora_log level, it \n"
          " is ignored.\n"
          " \n"
          " DEBUG logs are always ignored unless \n"
          " verbose mode is activated (--verbose).\n"
          " \n"
          " DEBUG = 0\n"
          " INFO  = 1\n"
          " WARN  = 2\n"
          " ERROR = 3"},
   {2264, "Autosaves the non-volatile SRAM \n"
          "at a regular interval.\n"
          " \n"
          "This is disabled by default unless set \n"
          "otherwise. The interval is measured in \n"
          "seconds. \n"
          " \n"
          "A value of 0 disables autosave."},
   {2267, "Saves config to disk on exit.\n"
          "Useful for menu as settings can be\n"
          "modified. Overwrites the config.\n"
          " \n"
          "#include's and comments are not \n"
          "preserved. \n"
          " \n"
          "By design, the config file is \n"
          "considered immutable as it is \n"
          "likely maintained by the user, \n"
          "and should not be overwritten \n"
          "behind the user's back."},
   {2273, "Are you sure you want to quit?"},
   {2276, "Show hidden files\n"
          "and folders."},
   {2285, "Menu driver to use."},
   {2309, "MIDI driver to use."},
   {2324, "Savefile Directory. \n"
          " \n"
          "Save all save files (*.srm) to this \n"
          "directory. This includes related files like \n"
          ".bsv, .rt, .psrm, etc...\n"
          " \n"
          "This will be overridden by explicit command line\n"
          "options."},
   {2327, "Savestate Directory. \n"
          " \n"
          "Save all save states (*.state) to this \n"
          "directory.\n"
          " \n"
          "This will be overridden by explicit command line\n"
          "options."},
   {2330, "Dynamic Wallpapers Directory. \n"
          " \n"
          " The place to store backgrounds that will \n"
          "be loaded dynamically by the menu depending \n"
          "on context."},
   {2333, "Thumbnails Directory. \n"
          " \n"
          "To store thumbnail files."},
   {2336, "Slowmotion ratio. \n"
          "When slowmotion, content will slow\n"
          "down by factor."},
   {2354, "Turbo enable.\n"
          " \n"
          "Holding the turbo while pressing another \n"
          "button will let the button enter a turbo \n"
          "mode where the button state is modulated \n"
          "with a periodic signal. \n"
          " \n"
          "The modulation stops when the button \n"
          "itself (not turbo button) is released."},
   {2357, "Allow or disallow camera access by \n"
          "cores."},
   {2363, "Allow or disallow location services \n"
          "access by cores."},
   {2457, "Hardware filter for this pass. \n"
          " \n"
          "If 'Don't Care' is set, 'Default \n"
          "Filter' will be used."},
   {2458, "Scale for this pass. \n"
          " \n"
          "The scale factor accumulates, i.e. 2x \n"
          "for first pass and 2x for second pass \n"
          "will give you a 4x total scale. \n"
          " \n"
          "If there is a scale factor for last \n"
          "pass, the result is stretched to \n"
          "screen with the filter specified in \n"
          "'Default Filter'. \n"
          " \n"
          "If 'Don't Care' is set, either 1x \n"
          "scale or stretch to fullscreen will \n"
          "be used depending if it's not the last \n"
          "pass or not."},
   {2459, "Shader Passes. \n"
          " \n"
          "Vantoro allows you to mix and match various \n"
          "shaders with arbitrary shader passes, with \n"
          "custom hardware filters and scale factors. \n"
          " \n"
          "This option specifies the number of shader \n"
          "passes to use. If you set this to 0, and use \n"
          "Apply Shader Changes, you use a 'blank' shader. \n"
          " \n"
          "The Default Filter option will affect the \n"
          "stretching filter."},
   {2555, "Enable stdin command interface."},
   {2584, "Some cores might have \n"
          "a shutdown feature. \n"
          " \n"
          "If this option is left disabled, \n"
          "selecting the shutdown procedure \n"
          "would trigger Vantoro being shut \n"
          "down. \n"
          " \n"
          "Enabling this option will load a \n"
          "dummy core instead so that we remain \n"
          "inside the menu and Vantoro won't \n"
          "shutdown."},
   {2587, "Some cores might need \n"
          "firmware or bios files. \n"
          " \n"
          "If this option is disabled, \n"
          "it will try to load even if such \n"
          "firmware is missing. \n"},
   {2605, "After downloading, automatically extract \n"
          "archives that the downloads are contained \n"
          "inside."},
   {2608, "URL to core updater directory on the \n"
          "Kelora buildbot."},
   {2611, "URL to assets updater directory on the \n"
          "Kelora buildbot."},
   {2617, "Closes the content and unloads it from \n"
          "memory."},
   {2641, "Load Core. \n"
          " \n"
          "Browse for a kelora core \n"
          "implementation. Where the browser \n"
          "starts depends on your Core Directory \n"
          "path. If blank, it will start in root. \n"
          " \n"
          "If Core Directory is a directory, the menu \n"
          "will use that as top folder. If Core \n"
          "Directory is a full path, it will start \n"
          "in the folder where the file is."},
   {2677, "Loading content from history. \n"
          " \n"
          "As content is loaded, content and kelora \n"
          "core combinations are saved to history. \n"
          " \n"
          "The history is saved to a file in the same \n"
          "directory as the Vantoro config file. If \n"
          "no config file was loaded in startup, history \n"
          "will not be saved or loaded, and will not exist \n"
          "in the main menu."},
   {2704, "Shader Parameters. \n"
          " \n"
          "Modifies current shader directly. Will not be \n"
          "saved to CGP/GLSLP preset file."},
   {2707, "Shader Preset Parameters. \n"
          " \n"
          "Modifies shader preset currently in menu."},
   {2737, "Path to shader. \n"
          " \n"
          "All shaders must be of the same \n"
          "type (i.e. CG, GLSL or HLSL). \n"
          " \n"
          "Set Shader Directory to set where \n"
          "the browser starts to look for \n"
          "shaders."},
   {2739, "Load Shader Preset. \n"
          " \n"
          " Load a shader preset directly. \n"
          "The menu shader menu is updated accordingly. \n"
          " \n"
          "If the CGP uses scaling methods which are not \n"
          "simple, (i.e. source scaling, same scaling \n"
          "factor for X/Y), the scaling factor displayed \n"
          "in the menu might not be correct."},
   {2774, "CPU-based video filter.\n"
          " \n"
          "Path to a dynamic library."},
   {2783, "File Browser Directory. \n"
          " \n"
          "Sets start directory for menu file browser."},
   {2786, "Content Database Directory. \n"
          " \n"
          "Path to content database \n"
          "directory."},
   {2789, "Playlist Directory. \n"
          " \n"
          "Save all playlist files to this \n"
          "directory."},
   {2795, "Screenshot Directory. \n"
          " \n"
          "Directory to dump screenshots to."},
   {2813, "Core Directory. \n"
          " \n"
          "A directory for where to search for \n"
          "kelora core implementations."},
   {2816, "Core Info Directory. \n"
          " \n"
          "A directory for where to search \n"
          "for kelora core information."},
   {2822, "Overlay Directory. \n"
          " \n"
          "Defines a directory where overlays are \n"
          "kept for easy access."},
   {2825, "System Directory. \n"
          " \n"
          "Sets the 'system' directory.\n"
          "Cores can query for this\n"
          "directory to load BIOSes, \n"
          "system-specific configs, etc."},
   {2828, "Assets Directory. \n"
          " \n"
          " This location is queried by default when \n"
          "menu interfaces try to look for loadable \n"
          "assets, etc."},
   {2831, "Cache Directory. \n"
          " \n"
          "Content decompressed by Vantoro will be \n"
          "temporarily extracted to this directory."},
   {2858, "Determines how configuration files \n"
          "are loaded and prioritized."},
   {2898, "Apply Shader Changes. \n"
          " \n"
          "After changing shader settings, use this to \n"
          "apply changes. \n"
          " \n"
          "Changing shader settings is a somewhat \n"
          "expensive operation so it has to be \n"
          "done explicitly. \n"
          " \n"
          "When you apply shaders, the menu shader \n"
          "settings are saved to a temporary file (either \n"
          "menu.cgp or menu.glslp) and loaded. The file \n"
          "persists after Vantoro exits. The file is \n"
          "saved to Shader Directory."},
   {2901, "Watch shader files for new changes. \n"
          " \n"
          "After saving changes to a shader on disk, \n"
          "it will automatically be recompiled \n"
          "and applied to the running content."},
   {2925, " "},
   {2941, "Key to exit Vantoro cleanly.\n"
          "Killing it in any hard way (SIGKILL, \n"
          "etc) will terminate without saving\n"
          "RAM, etc. On Unix-likes,\n"
          "SIGINT/SIGTERM allows\n"
          "a clean deinitialization."},
   {2942, "Enable/disable on-screen keyboard."},
   {2961, "Restarts the content from the beginning."},
   {2967, "Exits from the menu and returns back \n"
          "to the content."},
   {2982, "Create a screenshot. \n"
          " \n"
          "The screenshot will be stored inside the \n"
          "Screenshot Directory."},
   {2998, "Localizes the menu and all onscreen messages \n"
          "according to the language you have selected \n"
          "here. \n"
          " \n"
          "Requires a restart for the changes \n"
          "to take effect. \n"
          " \n"
          "Note: not all languages might be currently \n"
          "implemented. \n"
          " \n"
          "In case a language is not implemented, \n"
          "we fallback to English."},
   {3001, "The username of the person running Vantoro. \n"
          "This will be used for playing online games."},
   {3317, "When hosting a netplay session, relay connection through a \n"
          "man-in-the-middle server \n"
          "to get around firewalls or NAT/UPnP issues. \n"},
   {3320, "Specifies the man-in-the-middle server \n"
          "to use for netplay. A server that is \n"
          "located closer to you may have less latency. \n"},
   {3462, "Sets the input device (driver specific).\n"
          "When set to \"Off\", MIDI input will be disabled.\n"
          "Device name can also be typed in."},
   {3465, "Sets the output device (driver specific).\n"
          "When set to \"Off\", MIDI output will be disabled.\n"
          "Device name can also be typed in.\n"
          " \n"
          "When MIDI output is enabled and core and game/app support MIDI output,\n"
          "some or all sounds (depends on game/app) will be generated by MIDI device.\n"
          "In case of \"null\" MIDI driver this means that those sounds won't be audible."},
   {3468, "Sets the master volume of the output device."},
};

// Built by the compiler from the list above, so no start-up work is needed and a changed row needs
// no second edit here. The bounds 0 and MSG_ENUM_COUNT are repeated in the rows member of
// msg_help_en_table, and the two places must agree. It has to be a named object with static
// storage, because the table keeps a pointer to its data for the whole run.
static constexpr auto msg_help_en_dense = msg_rows_dense<0, MSG_ENUM_COUNT>(msg_help_en_list);

// Only these exact idents have a text of their own; every other driver
// (the Direct3D 11 one, say) keeps the generic line.
static const msg_help_video_text msg_help_en_video[] = {
   {"gl", "OpenGL Video driver. \n"
          " \n"
          "This driver allows kelora GL cores to  \n"
          "be used in addition to software-rendered \n"
          "core implementations.\n"
          " \n"
          "Performance for software-rendered and \n"
          "kelora GL core implementations is \n"
          "dependent on your graphics card's \n"
          "underlying GL driver)."},
   {"sdl2", "SDL 2 Video driver.\n"
            " \n"
            "This is an SDL 2 software-rendered video \n"
            "driver.\n"
            " \n"
            "Performance for software-rendered kelora \n"
            "core implementations is dependent \n"
            "on your platform SDL implementation."},
   {"sdl1", "SDL Video driver.\n"
            " \n"
            "This is an SDL 1.2 software-rendered video \n"
            "driver.\n"
            " \n"
            "Performance is considered to be suboptimal. \n"
            "Consider using it only as a last resort."},
   {"d3d", "Direct3D Video driver. \n"
           " \n"
           "Performance for software-rendered cores \n"
           "is dependent on your graphic card's \n"
           "underlying D3D driver)."},
   {"exynos", "Exynos-G2D Video Driver. \n"
              " \n"
              "This is a low-level Exynos video driver. \n"
              "Uses the G2D block in Samsung Exynos SoC \n"
              "for blit operations. \n"
              " \n"
              "Performance for software rendered cores \n"
              "should be optimal."},
   {"drm", "Plain DRM Video Driver. \n"
           " \n"
           "This is a low-level video driver using. \n"
           "libdrm for hardware scaling using \n"
           "GPU overlays."},
   {"sunxi", "Sunxi-G2D Video Driver. \n"
             " \n"
             "This is a low-level Sunxi video driver. \n"
             "Uses the G2D block in Allwinner SoCs."},
};

// The catalogue texts that fill each page's conversions, in order.
static const msg_enum msg_help_en_core_names[] = {2664, 2604, 2815};
// Fills the three conversions of gamepad_page: two names for the menu path, then the setting to
// switch off. That last one is 779, or 777 + 2: the display name of the entry that hides the
// overlay inside the menu, whose help is row 777. Using 777 itself would name the label identifier
// instead of the words the user sees.
static const msg_enum msg_help_en_gamepad_names[] = {2670, 2872, 779};
// Both choices, a) and b), begin with the same menu path, so 2670 and 2842 are listed twice: the
// conversions take the names in order, and a name used twice needs two places. The fifth, 977, is
// 975 + 2, the display name of the automatic refresh rate entry that choice b) tells the user to
// look at.
static const msg_enum msg_help_en_troubleshooting_names[] = {2670, 2842, 2670, 2842, 977};
// In the order the page uses them: 1629 is where to go, 1614 and 1617 are the two things to select
// there, and 1696 -> 2934 is the path to the finished collection. 1696 is 1694 + 2, the display
// name of the entry whose help is the "Load Content" row. Rewording the page so that its
// conversions change places means reordering this list as well.
static const msg_enum msg_help_en_scanning_names[] = {1629, 1614, 1617, 1696, 2934};

// All the English help in one constant object, fixed at compile time, so code that runs during
// static initialization can already read it. The members hold pointers to the arrays above, not
// their contents, and the initializers must follow the declaration order of msg_help_table. Each
// page's name count is written by hand and must match both its list and its %s conversions, for
// instance 3 for core_page and 5 for scanning_page; the video count follows its array through
// sizeof. The troubleshooting text comes in two parts, and only the second has conversions. The
// first ends in a line break, so choice a) can start a new line.
constinit const msg_help_table msg_help_en_table = {
   .rows = {0, MSG_ENUM_COUNT, msg_help_en_dense.data()},
   .hotkey_block = true,
   .resampler_sinc = "Windowed SINC implementation.",
   .resampler_cc = "Convoluted Cosine implementation.",
   .input_udev = "udev Input driver. \n"
                 " \n"
                 "It uses the recent evdev joypad API \n"
                 "for joystick support. It supports \n"
                 "hotplugging and force feedback. \n"
                 " \n"
                 "The driver reads evdev events for keyboard \n"
                 "support. It also supports keyboard callback, \n"
                 "mice and touchpads. \n"
                 " \n"
                 "By default in most distros, /dev/input nodes \n"
                 "are root-only (mode 600). You can set up a udev \n"
                 "rule which makes these accessible to non-root.",
   .input_linuxraw = "linuxraw Input driver. \n"
                     " \n"
                     "This driver requires an active TTY. Keyboard \n"
                     "events are read directly from the TTY which \n"
                     "makes it simpler, but not as flexible as udev. \n"
                     "Mice, etc, are not supported at all. \n"
                     " \n"
                     "This driver uses the older joystick API \n"
                     "(/dev/input/js*).",
   .input_generic = "Input driver.\n"
                    " \n"
                    "Depending on video driver, it might \n"
                    "force a different input driver.",
   .video = {"Current Video driver.", msg_help_en_video, sizeof(msg_help_en_video) / sizeof(msg_help_en_video[0])},
   .core_page = {"Vantoro by itself does nothing. \n"
                 " \n"
                 "To make it do things, you need to \n"
                 "load a program into it. \n"
                 "\n"
                 "We call such a program 'Kelora core', \n"
                 "or 'core' in short. \n"
                 " \n"
                 "To load a core, select one from\n"
                 "'Load Core'.\n"
                 " \n"
                 "You can obtain cores in several ways: \n"
                 "* Download them by going to\n"
                 "'%s' -> '%s'.\n"
                 "* Manually move them over to\n"
                 "'%s'.",
                 msg_help_en_core_names, 3},
   .gamepad_page = {"You can change the virtual gamepad overlay\n"
                    "by going to '%s' -> '%s'. \n"
                    "From there you can change the overlay,\n"
                    "change the size and opacity of the buttons, etc.\n"
                    " \n"
                    "NOTE: By default, virtual gamepad overlays are\n"
                    "hidden when in the menu.\n"
                    "If you'd like to change this behavior,\n"
                    "you can set '%s' to false.",
                    msg_help_en_gamepad_names, 3},
   .troubleshooting_intro = "Vantoro relies on an unique form of\n"
                            "audio/video synchronization where it needs to be\n"
                            "calibrated against the refresh rate of your\n"
                            "display for best performance results.\n"
                            " \n"
                            "If you experience any audio crackling or video\n"
                            "tearing, usually it means that you need to\n"
                            "calibrate the settings. Some choices below:\n"
                            " \n",
   .troubleshooting_list = {"a) Go to '%s' -> '%s', and enable\n"
                            "'Threaded Video'. Refresh rate will not matter\n"
                            "in this mode, framerate will be higher,\n"
                            "but video might be less smooth.\n"
                            "b) Go to '%s' -> '%s', and look at\n"
                            "'%s'. Let it run for\n"
                            "2048 frames, then press 'OK'.",
                            msg_help_en_troubleshooting_names, 5},
   .scanning_page = {"To scan for content, go to '%s' and\n"
                     "select either '%s' or %s'.\n"
                     " \n"
                     "Files will be compared to database entries.\n"
                     "If there is a match, it will add an entry\n"
                     "to a collection.\n"
                     " \n"
                     "You can then easily access this content by\n"
                     "going to '%s' ->\n"
                     "'%s'\n"
                     "instead of having to go through the\n"
                     "filebrowser everytime.\n"
                     " \n"
                     "NOTE: Content for some cores might still not be\n"
                     "scannable.",
                     msg_help_en_scanning_names, 5},
};

// The last stop of msg_help_get, which returns this result unchanged once the user's language has
// given no final answer. It can also be called directly for English help whatever the language
// setting. It keeps no state of its own: the texts come from the constant table, and the only
// buffer involved is the caller's.
int msg_help_en(msg_enum msg, char *s, size_t len)
{
   // The lookup gets the table as an argument, so the choice of English lies entirely in this
   // pointer; number, buffer and length go through as given, and so does the 0 or -1 that comes
   // back.
   return msg_help_from_table(&msg_help_en_table, msg, s, len);
}
