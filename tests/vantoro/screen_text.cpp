#include "tests/vantoro/screen_text.h"

#include "tests/support/test_support.h"

#include <windows.h>

std::string screen_text_read(program_keys_run *run, const test_scratch_dir &dir, const std::string &language,
                             std::string *error)
{
   std::string why;
   std::string text;
   RECT client = {};
   POINT at = {0, 0};
   if (!program_keys_focus(run) || !GetClientRect(run->window, &client) || !ClientToScreen(run->window, &at))
      why = "the window cannot be found on the screen: " + run->error;
   else
   {
      std::string screen = test_unix_path(dir.file("ocr-screen.png"));
      std::string shot = test_unix_path(dir.file("ocr.png"));
      std::string out = test_unix_path(dir.file("ocr"));
      std::string area = std::to_string(client.right) + "x" + std::to_string(client.bottom) + "+" +
                         std::to_string(at.x) + "+" + std::to_string(at.y);
      int status = test_shell_script(dir, "ocr",
                                     "import -window root '" + screen + "' && convert '" + screen + "' -crop " + area +
                                        " +repage -resize 200% '" + shot + "' && tesseract '" + shot + "' '" + out +
                                        "' -l " + language);
      text = status == 0 ? test_read_file(dir.file("ocr.txt")) : "";
      if (text.empty())
         why = "tesseract read nothing (status " + std::to_string(status) + "): " + test_read_file(dir.file("ocr.log"));
   }
   if (error)
      *error = why;
   return text;
}
