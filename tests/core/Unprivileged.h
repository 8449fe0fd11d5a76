// Runs part of a test as an ordinary user. Root writes into read-only folders and files, so a
// test of a refusal the system makes would prove nothing when the suite runs as root (as in
// CI): there the part runs in a forked child that gave up root for "nobody" (65534).
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace test_support {

// Who the child runs as; a test gives the files it wants that user to own to this id.
inline uid_t UnprivilegedUid() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }
inline gid_t UnprivilegedGid() { return ::geteuid() == 0 ? 65534 : ::getegid(); }

// Runs `body` in a forked child as UnprivilegedUid() and returns the text it returned. The child
// does not use GoogleTest: the caller checks the text.
inline std::string RunUnprivileged(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "(no pipe)";
  const pid_t child = ::fork();
  if (child < 0) return "(no fork)";
  if (child == 0) {
    ::close(channel[0]);
    std::string result;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedGid()) != 0 || ::setuid(UnprivilegedUid()) != 0))
      result = "(could not give up root)";
    else if (::geteuid() == 0) result = "(still root)";
    else result = body();
    for (std::size_t done = 0; done < result.size();) {
      const ssize_t n = ::write(channel[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(channel[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "(the child ended abnormally)";
  return text;
}

}  // namespace test_support
