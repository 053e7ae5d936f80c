// A group of scenarios run one after another; each failure is reported with
// the scenario's name and the check that failed, and the rest still run.
#pragma once

#include <functional>
#include <string>

struct Suite {
  std::wstring exe;  // the program under test, as a Windows path
  int passed = 0;
  int failed = 0;

  void Run(const std::string& name, const std::function<void()>& body);
};
