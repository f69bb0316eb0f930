#pragma once

#include <string>
#include <vector>

namespace tabrin::platform {

// The process arguments in order, the program path first, each as the system gave it.
class ProcessArguments {
 public:
  virtual ~ProcessArguments() = default;
  virtual std::vector<std::string> list() const = 0;
};

// The arguments that the entry function received; argv outlives the program's run.
class ArgvArguments : public ProcessArguments {
 public:
  ArgvArguments(int argc, char** argv) : argc_(argc), argv_(argv) {}
  std::vector<std::string> list() const override {
    std::vector<std::string> args;
    for (int i = 0; i < argc_; ++i) args.emplace_back(argv_[i] ? argv_[i] : "");
    return args;
  }

 private:
  int argc_;
  char** argv_;
};

}  // namespace tabrin::platform
