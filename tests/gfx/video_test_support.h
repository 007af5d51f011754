#ifndef VANTORO_TESTS_GFX_VIDEO_TEST_SUPPORT_H
#define VANTORO_TESTS_GFX_VIDEO_TEST_SUPPORT_H

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <string>

#include "tests/support/test_support.h"

// Standard error sent to a file for the life of the record.
struct video_stderr_capture
{
   explicit video_stderr_capture(const std::string &path) : path(path)
   {
      fflush(stderr);
      saved = _dup(_fileno(stderr));
      int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
      _dup2(fd, _fileno(stderr));
      _close(fd);
   }
   std::string finish()
   {
      if (saved < 0)
         return test_read_file(path);
      fflush(stderr);
      _dup2(saved, _fileno(stderr));
      _close(saved);
      saved = -1;
      return test_read_file(path);
   }
   ~video_stderr_capture()
   {
      finish();
   }
   std::string path;
   int saved;
};

// A settings record with the values the video front reads set to what a
// fresh configuration holds, a 320x240 core and the message queue.
void video_test_setup(void);
void video_test_teardown(void);

#endif
