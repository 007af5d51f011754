#include "kelora-common/compat/compat_getopt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A mutable argument vector ending in NULL, as main receives it.
struct args
{
   explicit args(std::vector<std::string> words) : storage(std::move(words))
   {
      for (std::string &w : storage)
         vector.push_back(w.data());
      vector.push_back(nullptr);
   }
   int count() const
   {
      return (int)storage.size();
   }
   std::vector<std::string> now() const
   {
      std::vector<std::string> out;
      for (int i = 0; i < count(); i++)
         out.push_back(vector[i]);
      return out;
   }
   std::vector<std::string> storage;
   std::vector<char *> vector;
};

int verbose_flag;

const struct option long_options[] = {
   {"verbose", 0, nullptr, 'v'},
   {"config", 1, nullptr, 'c'},
   {"flagged", 0, &verbose_flag, 7},
   {nullptr, 0, nullptr, 0},
};

const char short_options[] = "c:fvs:";

struct step
{
   int result;
   const char *optarg; // nullptr: no argument expected
};

void expect_steps(args &a, const std::vector<step> &steps)
{
   optind = 0;
   for (size_t i = 0; i < steps.size(); i++)
   {
      int got = getopt_long(a.count(), a.vector.data(), short_options, long_options);
      ASSERT_EQ(got, steps[i].result) << "call " << i;
      if (steps[i].optarg)
      {
         ASSERT_NE(optarg, nullptr) << "call " << i;
         EXPECT_STREQ(optarg, steps[i].optarg) << "call " << i;
      }
      ASSERT_LE(optind, a.count()) << "call " << i;
   }
}

} // namespace

TEST(compat_getopt, scans_options)
{
   struct row
   {
      std::vector<std::string> words;
      std::vector<step> steps;
   };
   const row rows[] = {
      {{"prog"}, {{-1, nullptr}}},
      {{"prog", "-f"}, {{'f', nullptr}, {-1, nullptr}}},
      // A cluster: f, then c takes the rest of the element as its argument.
      {{"prog", "-fcfile.cfg"}, {{'f', nullptr}, {'c', "file.cfg"}, {-1, nullptr}}},
      {{"prog", "-fv"}, {{'f', nullptr}, {'v', nullptr}, {-1, nullptr}}},
      {{"prog", "-c", "x.cfg", "-v"}, {{'c', "x.cfg"}, {'v', nullptr}, {-1, nullptr}}},
      // The separate argument is taken as it is, even when it looks like an option.
      {{"prog", "-c", "-v"}, {{'c', "-v"}, {-1, nullptr}}},
      {{"prog", "-x"}, {{'?', nullptr}}},
      {{"prog", "-:"}, {{'?', nullptr}}},
      {{"prog", "--verbose"}, {{'v', nullptr}, {-1, nullptr}}},
      {{"prog", "--config", "a.cfg"}, {{'c', "a.cfg"}, {-1, nullptr}}},
      // The value of a long option is never in the same element.
      {{"prog", "--verbose=1"}, {{'?', nullptr}}},
      {{"prog", "--"}, {{'?', nullptr}}},
      {{"prog", "--nothing"}, {{'?', nullptr}}},
      {{"prog", "--config"}, {{'?', nullptr}}},
   };
   for (const row &r : rows)
   {
      args a(r.words);
      SCOPED_TRACE(r.words.back());
      expect_steps(a, r.steps);
   }
}

TEST(compat_getopt, failures_leave_optind_where_the_option_is)
{
   args unknown({"prog", "--nothing"});
   expect_steps(unknown, {{'?', nullptr}});
   EXPECT_EQ(optind, 1);
   EXPECT_EQ(optopt, 0) << "a long option";
   args missing({"prog", "--config"});
   expect_steps(missing, {{'?', nullptr}});
   EXPECT_EQ(optind, 1);
   EXPECT_EQ(optopt, 0);
   // A short option names its letter.
   args letter({"prog", "-fx"});
   expect_steps(letter, {{'f', nullptr}, {'?', nullptr}});
   EXPECT_EQ(optopt, 'x');
   args short_missing({"prog", "-c"});
   expect_steps(short_missing, {{'?', nullptr}});
   EXPECT_EQ(optopt, 'c');
}

TEST(compat_getopt, missing_short_argument_stops_at_the_end_of_the_vector)
{
   args a({"prog", "-v", "-c"});
   expect_steps(a, {{'v', nullptr}, {'?', nullptr}});
   EXPECT_EQ(optind, 3);
   EXPECT_EQ(optarg, nullptr);
   // The next call must not look beyond the vector.
   EXPECT_EQ(getopt_long(a.count(), a.vector.data(), short_options, long_options), -1);
   EXPECT_EQ(optind, 3);
}

TEST(compat_getopt, lone_hyphen_reads_nothing_beyond_its_element)
{
   args a({"prog", "-", "-v"});
   expect_steps(a, {{'?', nullptr}, {'v', nullptr}, {-1, nullptr}});
}

TEST(compat_getopt, long_option_with_flag_stores_val)
{
   verbose_flag = 0;
   args a({"prog", "--flagged"});
   expect_steps(a, {{0, nullptr}, {-1, nullptr}});
   EXPECT_EQ(verbose_flag, 7);
}

TEST(compat_getopt, operands_move_behind_the_options)
{
   args a({"prog", "game.bin", "-c", "x.cfg", "extra", "--verbose", "last", "-f"});
   expect_steps(a, {{'c', "x.cfg"}, {'v', nullptr}, {'f', nullptr}, {-1, nullptr}});
   // Each block of operands before an option went to the end in its own
   // order; an option's separate argument travelled with it.
   EXPECT_EQ(a.now(),
             (std::vector<std::string>{"prog", "-c", "x.cfg", "--verbose", "-f", "game.bin", "extra", "last"}));
   EXPECT_EQ(optind, 5);
   EXPECT_EQ(a.vector[a.count()], nullptr);
}

TEST(compat_getopt, operands_after_an_argument_change_order)
{
   args a({"prog", "one", "-s", "size", "two", "-f", "three"});
   expect_steps(a, {{'s', "size"}, {'f', nullptr}, {-1, nullptr}});
   EXPECT_EQ(a.now(), (std::vector<std::string>{"prog", "-s", "size", "-f", "three", "one", "two"}));
   EXPECT_EQ(optind, 4);
}

TEST(compat_getopt, setting_optind_to_zero_restarts)
{
   args a({"prog", "-fv"});
   optind = 0;
   EXPECT_EQ(getopt_long(a.count(), a.vector.data(), short_options, long_options), 'f');
   // Restarting in the middle of a cluster begins the element again.
   optind = 0;
   EXPECT_EQ(getopt_long(a.count(), a.vector.data(), short_options, long_options), 'f');
   EXPECT_EQ(getopt_long(a.count(), a.vector.data(), short_options, long_options), 'v');
   EXPECT_EQ(getopt_long(a.count(), a.vector.data(), short_options, long_options), -1);
}
