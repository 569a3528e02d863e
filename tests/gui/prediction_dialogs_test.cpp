// The dialogs of the prediction commands (2053, 2054, 2060) as the desktop
// program renders them: every control of the model on the form, the enable
// rules on screen, and a picture of each in build/.../artifacts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "activity/analysed_fit_commands.h"
#include "activity/prediction.h"
#include "base/settings.h"
#include "common/first_run.h"
#include "desktop/qt_platform.h"
#include "gui/artifacts_dir.h"
#include "views/test_application.h"

namespace velkora::platform::qt {
namespace {

class PredictionDialogs : public ::testing::Test, testing_support::WithApplication {
 protected:
  void SetUp() override {
    // Comes before any dialog is built, as the models take the initial and working settings in
    // their constructors.
    test_support::setFirstRunSettings();
    platform::install(&platform_);
  }
  void TearDown() override { platform::install(nullptr); }

  // Runs the dialog; while it is shown, `look` gets the form, then it is
  // cancelled. Returns the picture.
  QImage show(platform::DialogModel& model, const std::function<void(QDialog&)>& look) {
    QImage picture;
    // Armed before runModalDialog blocks, and fired from the event loop that runs during it.
    // Capturing by reference works because this function is still waiting there.
    QTimer::singleShot(50, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      // Grabbed before `look`, so the picture shows the form as it opened, whatever the checks do
      // to it.
      picture = dialog->grab().toImage();
      look(*dialog);
      // Reached even when an ASSERT in `look` fails, as that returns from `look` alone. Without it
      // runModalDialog would keep waiting.
      dialog->reject();
    });
    platform::runModalDialog(model);
    return picture;
  }

  QtPlatform platform_;
};

// Compares labels without the '&' that marks a shortcut key, so "&Create" would match "Create".
// The text is a copy, so the button itself keeps its mark. Gives null when no label matches.
QPushButton* button(QDialog& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text().remove('&') == text) return b;
  return nullptr;
}

TEST_F(PredictionDialogs, RenderWithTheirRules) {
  FieldFlags flags{};
  // 0x77 sets bits 0 to 2 and 4 to 6, and the 7 below sets bits 0 to 2. With these flags the
  // Analysis button has to be enabled.
  flags.positionFlags = 0x77;
  flags.altitudeFlags = 7;
  AnalyseAndPredictDialog analyse(initialSettings(), workingSettings(), flags, 0);
  QImage picture = show(analyse, [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "analyse and predict");
    ASSERT_NE(button(d, "Analysis"), nullptr);
    EXPECT_TRUE(button(d, "Analysis")->isEnabled());
    int boxes = 0;
    // Counts only boxes on screen, each adding 1. This works only while the dialog is open, since
    // children of a hidden window are not visible.
    for (QCheckBox* c : d.findChildren<QCheckBox*>()) boxes += c->isVisible();
    EXPECT_EQ(boxes, 5);
  });
  // The picture stays null if the timer found no dialog, in which case none of the checks in the
  // lambda ran.
  ASSERT_FALSE(picture.isNull());
  EXPECT_TRUE(picture.save(testing::artifactsDir() + "/dialog-analyse-and-predict.png"));

  CreateAnalysedFitDialog create(initialSettings(), workingSettings());
  picture = show(create, [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "create a FIT file analysed");
    EXPECT_NE(button(d, "Create"), nullptr);
    EXPECT_FALSE(d.findChildren<QLineEdit*>().isEmpty());
  });
  EXPECT_TRUE(picture.save(testing::artifactsDir() + "/dialog-create-fit-file-analysed.png"));

  AtOneStrokeDialog stroke(initialSettings(), workingSettings());
  picture = show(stroke, [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "load and analyse and create");
    EXPECT_NE(button(d, "settings for analysis"), nullptr);
    EXPECT_NE(button(d, "Execute"), nullptr);
  });
  EXPECT_TRUE(picture.save(testing::artifactsDir() + "/dialog-at-one-stroke.png"));
}

}  // namespace
}  // namespace velkora::platform::qt
