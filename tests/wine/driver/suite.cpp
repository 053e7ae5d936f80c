#include "suite.h"

#include <cstdio>
#include <exception>

#include "ui.h"

void Suite::Run(const std::string& name, const std::function<void()>& body) {
  std::printf("--- %s\n", name.c_str());
  std::fflush(stdout);
  try {
    body();
    ++passed;
    return;
  } catch (const ui::Failure& f) {
    std::printf("FAIL %s: %s\n", name.c_str(), f.what());
  } catch (const std::exception& e) {
    std::printf("FAIL %s: unexpected error: %s\n", name.c_str(), e.what());
  }
  std::fflush(stdout);
  ++failed;
}
