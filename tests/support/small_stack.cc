/*
 * Runs a callable on a new pthread with a chosen stack size and joins it before returning.
 */
#include "tests/support/small_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace quelbrim::testing {

void OnThreadWithStack(std::size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  // Without captures the lambda converts to the plain function pointer pthread_create takes;
  // `body` travels by address and outlives the thread because of the join.
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace quelbrim::testing
