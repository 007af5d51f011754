/*
 * Reads text from a part of the window by cropping it out of a screen capture with ImageMagick's
 * convert and passing the result to tesseract. Both public readers first take a capture, which
 * leaves screen.png in the scratch folder, and then share screen_text_of_capture, which works on
 * that file. So nothing may capture again between the two steps. On failure the text carries the
 * reason instead.
 */
#include "tests/vantoro/screen_text.h"

#include "tests/support/test_support.h"

#include <windows.h>

#include <stdint.h>

#include <vector>

// Reads the area of the capture of width x height still in screen.png.
static bool screen_text_of_capture(program_keys_run *run, const test_scratch_dir &dir, const char *lang,
                                   screen_text_area area, bool light_on_dark, unsigned width, unsigned height,
                                   std::string *text)
{
   // screen.png holds the whole screen, so the crop needs the client area's corner in screen
   // coordinates. With a client 640 wide, left 0.25 and right 0.75 give an offset of 160 from that
   // corner and a width of 320.
   POINT at = {0, 0};
   ClientToScreen(run->window, &at);
   int x = at.x + (int)(area.left * (float)width), y = at.y + (int)(area.top * (float)height);
   int w = (int)((area.right - area.left) * (float)width), h = (int)((area.bottom - area.top) * (float)height);
   std::string shot = test_unix_path(dir.file("screen.png")), picture = test_unix_path(dir.file("ocr.png"));
   std::string out = test_unix_path(dir.file("ocr"));
   // +repage drops the offset the crop leaves behind, && keeps tesseract from running on a picture
   // that convert failed to make, and --psm 6 treats the area as one block of text. Tesseract adds
   // .txt to the output name itself, hence ocr without an ending here and ocr.txt below.
   std::string script = "convert '" + shot + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                        std::to_string(x) + "+" + std::to_string(y) + " +repage -colorspace Gray" +
                        (light_on_dark ? " -negate" : "") + " -resize 200% '" + picture +
                        "' && OMP_THREAD_LIMIT=1 tesseract '" + picture + "' '" + out + "' -l " + lang + " --psm 6";
   if (test_shell_script(dir, "ocr", script) != 0)
   {
      *text = "(tesseract failed: " + test_read_file(dir.file("ocr.log")) + ")";
      return false;
   }
   *text = test_read_file(dir.file("ocr.txt"));
   return true;
}

bool screen_text_read_now(program_keys_run *run, const test_scratch_dir &dir, const char *lang, screen_text_area area,
                          bool light_on_dark, std::string *text)
{
   text->clear();
   unsigned width = 0, height = 0;
   if (program_keys_capture(run, dir, &width, &height, true).empty())
   {
      *text = "(no capture of the window)";
      return false;
   }
   return screen_text_of_capture(run, dir, lang, area, light_on_dark, width, height, text);
}

bool screen_text_read(program_keys_run *run, const test_scratch_dir &dir, const char *lang, screen_text_area area,
                      bool light_on_dark, std::string *text)
{
   text->clear();
   std::vector<uint32_t> last;
   unsigned width = 0, height = 0;
   bool settled = false;
   for (int attempt = 0; attempt < 40 && !settled; attempt++)
   {
      Sleep(250);
      std::vector<uint32_t> shot = program_keys_capture(run, dir, &width, &height);
      if (shot.empty())
      {
         *text = "(no capture of the whole window: is it larger than the screen?)";
         return false;
      }
      // Compare before last is replaced. The first capture meets an empty last and can't count as
      // settled, so at least two are taken.
      settled = shot == last;
      last = std::move(shot);
   }
   if (!settled)
   {
      *text = "(the window did not settle)";
      return false;
   }

   // The last capture, of the whole screen, is still in screen.png.
   return screen_text_of_capture(run, dir, lang, area, light_on_dark, width, height, text);
}

std::string screen_text_squeezed(const std::string &text)
{
   std::string out;
   // Only these four single-byte characters go; they never occur inside a UTF-8 sequence, so other
   // scripts stay whole, and so does a full-width space.
   for (char c : text)
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
         out += c;
   return out;
}
