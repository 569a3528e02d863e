// The resistance evaluation and the solvers run up to 5000 times per solve
// and once per time step of a transient run: they must not allocate. This
// test counts every operator new of the test program around the calls.
// Under AddressSanitizer the allocator belongs to the sanitizer, so the
// counter is not installed and the test is skipped.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "physics/drivetrain.h"
#include "physics/physics_constants.h"
#include "physics/solvers.h"
#include "physics_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELKORA_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELKORA_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef VELKORA_COUNT_ALLOCATIONS
#define VELKORA_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

#if VELKORA_COUNT_ALLOCATIONS
// The replacements pair malloc with free on purpose; once inlined, the
// compiler sees only free() on the result of operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace velkora {
namespace {

using testing::PhysicsTest;

TEST_F(PhysicsTest, SolversAndChainAllocateNothing) {
  if (!VELKORA_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocator owned by the sanitizer";
  profile().motorLocation = MotorHub;
  profile().assistRangeType[0] = AssistRangeConstant;
  const long before = g_allocations.load();
  double value = 0.0;
  double v = 0.0;
  prepareSlopeForces();
  resistancePowerAtWheel(9.0, value);
  powerForVelocity(PowerBasePedaling, 9.0, value);
  powerForVelocityAssisted(PowerBasePedaling, 6.0, value);
  velocityForPower(PowerBaseCrank, v, 250.0);
  velocityForPowerAssisted(PowerBasePedaling, v, 150.0);
  velocityForPowerAssisted(PowerBasePedaling, v, 1e9);  // runs all 5000 iterations
  state().pedalingPower = 300;
  powerChainFromPedalsAssisted(GearState{90, 3.0, 51, 17}, 8.0);
  computeRollingCoefficient(12.0);
  EXPECT_EQ(g_allocations.load(), before);
}

}  // namespace
}  // namespace velkora
