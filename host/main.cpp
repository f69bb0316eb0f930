/*
 * Starts the application with the process arguments; run exits on failure.
 */
#include <memory>

#include "host/run.hpp"

int main(int argc, char** argv) {
  tabrin::host::run(std::make_shared<tabrin::platform::ArgvArguments>(argc, argv));
  return 0;
}
