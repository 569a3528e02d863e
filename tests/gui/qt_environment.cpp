// One application for the GUI test program, made before the first test and
// destroyed after the last one.

#include <gtest/gtest.h>

#include <QApplication>

namespace velkora {
namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance() == nullptr) owned_ = new QApplication(argc_, argv_);
  }
  void TearDown() override {
    delete owned_;
    owned_ = nullptr;
  }

 private:
  int argc_ = 1;
  char name_[18] = "velkora_tests_gui";
  char* argv_[2] = {name_, nullptr};
  QApplication* owned_ = nullptr;
};
::testing::Environment* const g_qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
}  // namespace velkora
