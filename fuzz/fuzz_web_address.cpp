// libFuzzer entry for the web address target (fuzz/targets.cpp).
#include "fuzz/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return snack::fuzz::webAddress(data, size);
}
