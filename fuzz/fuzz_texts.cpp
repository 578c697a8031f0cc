// libFuzzer entry for the language-table target (fuzz/targets.cpp).
#include "fuzz/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return snack::fuzz::languageTable(data, size);
}
