/*
 * Runs a probe on the context thread and checks three things once the call has returned: it ran on
 * another thread, it got at least the requested stack, and it carried the fixed name.
 */
#include "host/context_thread.hpp"

#include <pthread.h>

#include <gtest/gtest.h>

namespace tabrin::host {
namespace {

TEST(ContextThread, RunsOnItsOwnNamedThreadWithAnEightMebibyteStackAndJoins) {
  std::size_t stack = 0;
  std::string name;
  pthread_t self{};
  const auto error = run_on_context_thread([&] {
    self = pthread_self();
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    // Sixteen bytes hold the 15-byte name plus its terminator.
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
  });
  EXPECT_FALSE(error.has_value());
  EXPECT_FALSE(pthread_equal(self, pthread_self()));
  EXPECT_GE(stack, context_thread_stack);
  EXPECT_EQ(name, context_thread_name);
}

}  // namespace
}  // namespace tabrin::host
