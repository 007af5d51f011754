// The command line: the input is the argument vector, words separated by
// zero bytes, parsed as start-up parses it (the fatal start-up error of a
// bad option armed). Vectors that would end the process on purpose (help,
// version, features) or detach it from its console are passed over.
#include <string.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "fuzz/fuzz_targets.h"
#include "kelora-common/log/log.h"
#include "runloop.h"

// The words of the vector the fuzzer builds at most; the scanner itself
// takes any count.
static const size_t fuzz_command_line_words = 64;

static bool fuzz_command_line_word_is_passed_over(const std::string &word)
{
   if (word == "--help" || word == "--version" || word == "--features")
      return true;
   // A cluster of short options: "-h" ends the process, "-D" detaches it.
   return word.size() > 1 && word[0] == '-' && word[1] != '-' && word.find_first_of("hD") != std::string::npos;
}

struct fuzz_command_line_vector
{
   std::vector<std::string> words;
   std::vector<char *> argv;
};

static bool fuzz_command_line_parse(void *data)
{
   fuzz_command_line_vector *vector = (fuzz_command_line_vector *)data;
   runloop_set_error_on_init(true);
   vantoro_parse_input((int)vector->argv.size() - 1, vector->argv.data());
   runloop_set_error_on_init(false);
   return true;
}

int fuzz_command_line(const uint8_t *data, size_t size)
{
   fuzz_command_line_vector vector;
   vector.words.push_back("vantoro");
   size_t at = 0;
   while (at < size && vector.words.size() < fuzz_command_line_words)
   {
      const uint8_t *zero = (const uint8_t *)memchr(data + at, 0, size - at);
      size_t end = zero ? (size_t)(zero - data) : size;
      vector.words.emplace_back((const char *)data + at, end - at);
      if (fuzz_command_line_word_is_passed_over(vector.words.back()))
         return 0;
      at = end + 1;
   }
   for (std::string &word : vector.words)
      vector.argv.push_back(word.data());
   vector.argv.push_back(NULL);
   bool verbose = *log_verbosity_flag();
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   if (!runloop_fatal_guard(fuzz_command_line_parse, &vector))
      runloop_set_error_on_init(false);
   runloop_ctl(RUNLOOP_CTL_DESTROY, NULL);
   // "-v" turns the log on for the process: every later input would log
   // as if it had asked.
   *log_verbosity_flag() = verbose;
   return 0;
}
