// The behaviour registry: a type name belongs to one type.
#include "platform/core/behaviour.hpp"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace snack {
namespace {

struct First : BehaviourOf<First> {};
struct Second : BehaviourOf<Second> {};

std::string messageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::logic_error& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST(BehaviourRegistry, ATypeNameRegisteredTwiceIsAnErrorNamingItAndTheFirstTypeStays) {
  BehaviourRegistry r;
  r.add<First>("Probe");
  const std::string twice = "the behaviour type \"Probe\" is registered twice";
  EXPECT_EQ(messageOf([&] { r.add<Second>("Probe"); }), twice);
  EXPECT_EQ(messageOf([&] { r.add<Second>("Probe", [] { return std::make_shared<Second>(); }); }), twice);
  auto made = r.create("Probe");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<First*>(made.get()), nullptr);
  // Other names are still free.
  r.add<Second>("Other");
  EXPECT_NE(dynamic_cast<Second*>(r.create("Other").get()), nullptr);
}

}  // namespace
}  // namespace snack
