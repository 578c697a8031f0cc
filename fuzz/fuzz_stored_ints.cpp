// libFuzzer entry for the stored ints target (fuzz/targets.cpp).
#include "fuzz/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return snack::fuzz::storedInts(data, size);
}
